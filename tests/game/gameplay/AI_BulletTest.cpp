/*
 * Checks what happens when a bullet touches the gunner and when it touches a plain wall. One test
 * fires a real weapon at a gunner held in a chosen pose, the other launches a bullet by hand. Both
 * then step the engine until a reference to the bullet reads false.
 */
#include "game/gameplay/AI_Bullet.h"

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "tests/game/gameplay/EnemyFixture.h"

using engine::GameObject;
using engine::Vector3;
using enemytest::EnemyTest;

namespace {

using BulletTest = EnemyTest;

}  // namespace

TEST_F(BulletTest, AHitKillsTheGunnerOnlyInItsShootingPose) {
  struct Case {
    const char* name;
    const char* state;  // the gunner's animator state when the bullet arrives
    bool dies;
  };
  const Case cases[] = {{"exposed", "Shoot", true}, {"idle", "Idle", false}, {"in cover", "Cover", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* gunner = MakeGunner({25, 0, 0}, true);
    auto* pc = gunner->GetComponent<PlayerController>();
    auto* anim = gunner->GetComponent<engine::Animator>();
    // Holding fire keeps the gunner's own frame from clearing "Shoot".
    engine::Input::SetVirtualButton("Fire1", true);
    h().Step();
    // The bools must agree with the state being played: "Shoot" left true would pull Idle or Cover
    // into Shoot, and left false would drop Shoot back to Idle.
    anim->SetBool("Shoot", std::string(c.state) == "Shoot");
    anim->SetBool("Cover", std::string(c.state) == "Cover");
    anim->Play(c.state);
    h().Step(2);
    ASSERT_TRUE(anim->IsInState(0, c.state));

    AI_Weapon* weapon = MakeUnit({19, 0, 0}).weapon;
    weapon->shootOffset = 0;
    h().Step();
    weapon->Shoot();
    engine::Ref<AI_Bullet> bullet = engine::FindObjectOfType<AI_Bullet>();
    ASSERT_TRUE(bullet);
    ASSERT_TRUE(h().StepUntil([&] { return !bullet; }, 20)) << "the bullet is gone after its hit";
    EXPECT_EQ(!pc->enabled(), c.dies);
    EXPECT_EQ(anim->GetBool("Death"), c.dies);
    engine::Input::SetVirtualButton("Fire1", false);
    // The weapon hangs below the gunman, who hangs below the boat, so destroying the root clears
    // the whole unit before the next case.
    engine::DestroyImmediate(weapon->transform()->root()->gameObject());
    engine::DestroyImmediate(gunner);
    h().Step();
  }
}

TEST_F(BulletTest, AnyOtherContactOnlyRemovesTheBullet) {
  GameObject* wall = GameObject::Create("Island");
  wall->transform()->SetPosition({0, 0, 5});
  wall->AddComponent<engine::BoxCollider>(Vector3(4, 4, 0.5f));
  GameObject* b = BulletTemplate().build();
  // At 300 units per second a 0.02 s step covers 6 units, enough to carry the bullet past the thin
  // wall at z 5 unless the contact is found along the way.
  b->GetComponent<engine::Rigidbody>()->SetVelocity({0, 0, 300});
  engine::Ref<GameObject> bullet = b;
  ASSERT_TRUE(h().StepUntil([&] { return !bullet; }, 10));
  EXPECT_TRUE(wall->IsAlive());
}
