/*
 * Runs an enemy gunman inside a complete unit and follows his firing cycle, his aim and his death.
 * Stepping the engine drives the cycle, while the tests read the outcome from his animator,
 * weapon, bones and boat. Death is triggered directly through Die, and the last test combines both
 * by killing him between the raise and the shot.
 */
#include "game/gameplay/AI_Controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/core/Time.h"
#include "tests/game/gameplay/EnemyFixture.h"

using engine::GameObject;
using engine::Vector3;
using enemytest::EnemyTest;

namespace {

using GunmanTest = EnemyTest;

}  // namespace

TEST_F(GunmanTest, RaisesFiresAndLowersOnHisCycle) {
  struct Case {
    bool smart;
    float period;   // seconds from the boat's start to the first raise
    float scatter;  // the weapon's shootOffset
  };
  for (const Case& c : {Case{false, 5, 0.3f}, Case{true, 4, 0.2f}}) {
    SCOPED_TRACE(c.smart ? "skilled" : "unskilled");
    // Both passes run in one fixture, so the first pass's bullet would otherwise be counted in the
    // second.
    bulletsBuilt = 0;
    MakeGunner({25, 1, -40});
    MakePlayerBoat({25, 0, -1000});
    Unit u = MakeUnit({20, 0, 0}, c.smart);
    engine::Animator* anim = u.gunman->GetComponent<engine::Animator>();
    h().Step();
    // The clock is read after the first step, which has already set the period and the scatter, so
    // the times below count from there.
    const double t0 = engine::Time::time;
    EXPECT_FLOAT_EQ(u.gunman->seconds, c.period);
    EXPECT_FLOAT_EQ(u.weapon->shootOffset, c.scatter);
    EXPECT_TRUE(anim->GetBool("Idle"));

    std::optional<double> raised, fired, lowered, raisedAgain;
    int shotsAtSecondRaise = 0;
    // Half a second beyond two periods includes the second raise but not its shot: for a period of
    // 5 the loop ends near 10.5, with the raise due at 10 and the shot at 10.75.
    while (engine::Time::time - t0 < 2 * c.period + 0.5) {
      // Taken before the step and compared after it, so that a raise, a shot or a lowering is
      // dated to the frame in which it happens.
      bool wasUp = anim->GetBool("Shoot");
      int shots = bulletsBuilt;
      h().Step();
      double t = engine::Time::time - t0;
      if (!wasUp && anim->GetBool("Shoot")) {
        if (!raised) {
          raised = t;
          EXPECT_EQ(u.gunman->Offset, AI_Controller::kRaisedOffset);
        } else if (!raisedAgain) {
          raisedAgain = t;
          // Latched here because the second raise will bring its own shot 0.75 s later; the count
          // up to now belongs to the first raise alone.
          shotsAtSecondRaise = bulletsBuilt;
        }
      }
      if (bulletsBuilt > shots && !fired) fired = t;
      if (wasUp && !anim->GetBool("Shoot") && !lowered) {
        lowered = t;
        EXPECT_EQ(u.gunman->Offset, AI_Controller::kLoweredOffset);
      }
    }
    ASSERT_TRUE(raised && fired && lowered && raisedAgain);
    // One 0.02 s frame plus a little for rounding. The second raise gets twice that, since two
    // periods can each end a frame late.
    const double frame = 0.021;
    EXPECT_NEAR(*raised, c.period, frame);
    EXPECT_NEAR(*fired, c.period + 0.75, frame);
    EXPECT_NEAR(*lowered, c.period + 1.4, frame);
    EXPECT_NEAR(*raisedAgain, 2 * c.period, 2 * frame);
    EXPECT_EQ(shotsAtSecondRaise, 1) << "one shot per raise";
    engine::DestroyImmediate(u.boat);
    // The player objects are looked up by tag, so the old ones must go before the next pass
    // creates another pair with the same tags.
    engine::DestroyImmediate(GameObject::FindWithTag("Player"));
    engine::DestroyImmediate(GameObject::FindWithTag("Player Boat"));
  }
}

TEST_F(GunmanTest, TurnsHisChestToTheGunnersChestThenLeansByTheOffset) {
  GameObject* gunner = MakeGunner({26, 1, -6});
  MakePlayerBoat({25, 0, -1000});
  Unit u = MakeUnit({20, 0, 0});
  h().Step(3);
  engine::Transform* chest = u.gunman->chest->transform();
  engine::Transform* target = gunner->GetComponent<engine::Animator>()->GetBoneTransform(engine::HumanBone::Chest);
  ASSERT_EQ(u.gunman->playerChest.Get(), target->gameObject());
  // Undo the lean: what is left is the look at the gunner's chest.
  engine::Quaternion look = chest->rotation() * glm::inverse(engine::QuaternionFromEuler(u.gunman->Offset));
  // The chest's rotation is the look multiplied by the lean, so the inverse lean on the right
  // leaves the look alone. The last check then shows that the lean was really there; with a zero
  // offset the first comparison would pass as well.
  Vector3 expected = glm::normalize(target->position() - chest->position());
  EXPECT_NEAR(glm::dot(look * engine::kForward, expected), 1.0f, 1e-4f);
  EXPECT_GT(glm::length(chest->forward() - expected), 0.2f) << "the offset leans the chest";
}

TEST_F(GunmanTest, DyingTellsTheBoatAndFallsAsARagDoll) {
  MakeGunner({25, 1, -40});
  MakePlayerBoat({25, 0, -1000});
  Unit u = MakeUnit({20, 0, 0});
  h().RunSeconds(1);
  GameObject* gunman = u.gunman->gameObject();
  auto bodies = gunman->GetComponentsInChildren<engine::Rigidbody>(true);
  auto colliders = gunman->GetComponentsInChildren<engine::Collider>(true);
  // Hips, chest and head carry one body each. The collider list has one more entry, the gunman's
  // own capsule, which is the only one enabled while he lives; death swaps the two sets.
  ASSERT_EQ(bodies.size(), 3u);
  for (auto* b : bodies) EXPECT_TRUE(b->isKinematic()) << "animated while alive";
  for (auto* c : colliders) EXPECT_EQ(c->enabled(), c == gunman->GetComponent<engine::Collider>());

  engine::Ref<GameObject> alive = gunman;
  float hipsY = gunman->transform()->Find("Hips")->position().y;
  u.gunman->Die();
  // No step runs between Die and these checks, so everything down to the collider swap has to
  // happen within the call itself.
  EXPECT_TRUE(u.ctl->destroy);
  EXPECT_FALSE(u.gunman->shootPlayer);
  EXPECT_FALSE(gunman->GetComponent<engine::Animator>()->enabled());
  EXPECT_TRUE(gunman->GetComponent<engine::AudioSource>()->isPlaying()) << "the death sound";
  EXPECT_FALSE(u.gunman->enabled());
  for (auto* b : bodies) EXPECT_FALSE(b->isKinematic()) << "rag-doll";
  for (auto* c : colliders) EXPECT_EQ(c->enabled(), c != gunman->GetComponent<engine::Collider>());
  h().RunSeconds(1.0);
  EXPECT_LT(gunman->transform()->Find("Hips")->position().y, hipsY - 0.1f) << "the body falls";
  // Together with the second above this makes 2.05 s, just past the removal.
  h().RunSeconds(1.05);
  EXPECT_FALSE(alive) << "removed 2 seconds after his death";
}

TEST_F(GunmanTest, ADeadGunmanNoLongerFires) {
  MakeGunner({25, 1, -40});
  MakePlayerBoat({25, 0, -1000});
  Unit u = MakeUnit({20, 0, 0});
  h().RunSeconds(5.2);  // raised, the shot is due at 5.75
  ASSERT_TRUE(u.gunman->GetComponent<engine::Animator>()->GetBool("Shoot"));
  u.gunman->Die();
  // Ends at about 6.7 s, well after the shot was due and before a second raise at 10 s could
  // confuse the result.
  h().RunSeconds(1.5);
  EXPECT_EQ(bulletsBuilt, 0);
}
