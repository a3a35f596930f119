/*
 * Fires a weapon directly, without a boat or a gunman, and checks where its shots point, how often
 * they are perfect, and how the bullet starts and ends. A step comes before the first shot so that
 * the weapon can find the gunner's head. Shoot turns the muzzle, which is why the tests can read
 * the aim from it afterwards. The fixture seeds the random numbers, and the counts of perfect
 * shots are held to wide bounds around their mean.
 */
#include "game/gameplay/AI_Weapon.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "tests/game/gameplay/EnemyFixture.h"

using engine::GameObject;
using engine::Vector3;
using enemytest::EnemyTest;

namespace {

class WeaponTest : public EnemyTest {
 protected:
  // A weapon on its own, 6 units from the gunner's head along x and 3 along z.
  AI_Weapon* MakeWeapon(float shootOffset) {
    GameObject* w = GameObject::Create("Weapon");
    w->transform()->SetPosition({19, 1.6f, 3});
    GameObject* muzzle = GameObject::Create("Muzzle");
    // The muzzle keeps a zero local offset, so it shares the weapon's position, level with the
    // head of a gunner standing at height 0.
    muzzle->transform()->SetParent(w->transform(), false);
    w->AddComponent<engine::AudioSource>();
    auto* weapon = w->AddComponent<AI_Weapon>();
    weapon->BulletEmitter = muzzle;
    weapon->Bullet = BulletTemplate();
    weapon->Force = 0.2f;
    weapon->shootOffset = shootOffset;
    return weapon;
  }
  GameObject* head = nullptr;
};

}  // namespace

TEST_F(WeaponTest, ShotsGoAtTheHeadOrWithinTheScatterInXAndYAndExactlyAtItsZ) {
  GameObject* gunner = MakeGunner({25, 0, 0});
  AI_Weapon* weapon = MakeWeapon(0.3f);
  h().Step();
  ASSERT_TRUE(weapon->head);
  // Read once for all shots: the loop never steps the engine, so the head can't move in the
  // meantime.
  Vector3 head = weapon->head->transform()->position();
  ASSERT_EQ(weapon->head.Get(), gunner->GetComponent<engine::Animator>()->GetBoneTransform(engine::HumanBone::Head)->gameObject());
  const int kShots = 400;
  int perfect = 0;
  float largest = 0;
  for (int i = 0; i < kShots; ++i) {
    weapon->Shoot();
    engine::Transform* muzzle = weapon->BulletEmitter->transform();
    Vector3 from = muzzle->position(), dir = muzzle->forward();
    // Where the shot's line crosses the plane of the head's z (the muzzle is 3 units off it).
    float t = (head.z - from.z) / dir.z;
    // For a perfect shot from (19, 1.6, 3) to a head at (25, 1.6, 0) the direction is about
    // (0.894, 0, -0.447), so t is about 6.71 and the line meets the plane at x 25.
    Vector3 aim = from + dir * t;
    float dx = aim.x - head.x, dy = aim.y - head.y;
    ASSERT_LE(std::abs(dx), 0.3f + 1e-3f);
    ASSERT_LE(std::abs(dy), 0.3f + 1e-3f);
    largest = std::max({largest, std::abs(dx), std::abs(dy)});
    // Both axes must be on the head at once; a scattered shot has next to no chance of coming this
    // close on both.
    if (std::abs(dx) < 1e-4f && std::abs(dy) < 1e-4f) ++perfect;
  }
  EXPECT_GT(largest, 0.2f) << "the scatter is used";
  // One in five on average: 80 of 400, binomial sigma 8.
  EXPECT_GT(perfect, 50);
  // The bounds lie 30 from the mean on both sides, nearly four sigma.
  EXPECT_LT(perfect, 110);
}

TEST_F(WeaponTest, PerfectShotIsAFreshDrawWithOneChanceInFive) {
  MakeGunner({25, 0, 0});
  AI_Weapon* weapon = MakeWeapon(0.3f);
  h().Step();
  int perfect = 0;
  for (int i = 0; i < 1000; ++i) perfect += weapon->PerfectShot();
  // The mean is 200 and sigma about 12.6, so the bounds of 160 and 240 leave roughly three sigma
  // on each side.
  EXPECT_GT(perfect, 160);
  EXPECT_LT(perfect, 240);
}

TEST_F(WeaponTest, TheBulletLeavesTheMuzzleWithTheImpulseAndTheSoundPlays) {
  MakeGunner({25, 0, 0});
  AI_Weapon* weapon = MakeWeapon(0);
  weapon->Force = 0.01f;  // 1 N·s on 0.05 kg: 20 m/s, still in the air after a step
  weapon->shootSound = engine::Synth::Gunshot("Test Shot");
  weapon->volume = 0.5f;
  h().Step();
  weapon->Shoot();
  AI_Bullet* bullet = engine::FindObjectOfType<AI_Bullet>();
  ASSERT_TRUE(bullet);
  engine::Transform* muzzle = weapon->BulletEmitter->transform();
  // Compared before any step, while the bullet is still where Shoot placed it.
  EXPECT_LT(glm::length(bullet->transform()->position() - muzzle->position()), 1e-4f);
  EXPECT_GT(glm::dot(bullet->transform()->forward(), muzzle->forward()), 0.9999f);
  EXPECT_TRUE(weapon->GetComponent<engine::AudioSource>()->isPlaying());
  engine::Rigidbody* rb = bullet->GetComponent<engine::Rigidbody>();
  engine::Vector3 start = bullet->transform()->position();
  h().Step();
  EXPECT_NEAR(glm::length(rb->velocity()), 20.0f, 0.01f);
  EXPECT_GT(glm::dot(glm::normalize(rb->velocity()), muzzle->forward()), 0.9999f);
  // One step at 20 m/s is 0.4 units, far short of the roughly 6.7 to the head, so no hit disturbs
  // the measurement.
  EXPECT_NEAR(glm::length(bullet->transform()->position() - start), 20.0f * 0.02f, 1e-3f);
}

TEST_F(WeaponTest, AMissIsRemovedAfterThreeSecondsAndAMissingSoundIsSkipped) {
  AI_Weapon* weapon = MakeWeapon(0.3f);  // no gunner: the muzzle keeps its direction
  weapon->Force = 0.001f;                // drifts slowly, hits nothing
  h().Step();
  weapon->Shoot();
  engine::Ref<AI_Bullet> bullet = engine::FindObjectOfType<AI_Bullet>();
  ASSERT_TRUE(bullet);
  // No clip was assigned, yet the bullet above was still fired.
  EXPECT_FALSE(weapon->GetComponent<engine::AudioSource>()->isPlaying());
  // The two runs bracket the lifetime: still there at 2.95 s, gone by 3.05 s.
  h().RunSeconds(2.95);
  EXPECT_TRUE(bullet);
  h().RunSeconds(0.1);
  EXPECT_FALSE(bullet);
}
