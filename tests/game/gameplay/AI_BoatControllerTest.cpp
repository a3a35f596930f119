/*
 * Runs an enemy boat and its gunman in the simulated engine and checks their course, their damage
 * and their death. The fixture builds the units, the player's boat and the spawner, and h()
 * advances the frames; fields set on a new unit before the first step act as its template values,
 * because its start logic runs in that step. The controller picks a side from the player's
 * position, crosses for a second, turns, and then holds its lane at a speed set by distance. Death
 * can come from the boat's health or from the gunman, and both ways lead to one count on the
 * spawner and one score in GameManager.
 */
#include "game/gameplay/AI_BoatController.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Time.h"
#include "game/gameplay/PlayerBullet.h"
#include "tests/game/gameplay/EnemyFixture.h"

using engine::GameObject;
using engine::Vector3;
using enemytest::EnemyTest;

namespace {

using BoatTest = EnemyTest;

// Compares by distance, so the tolerance applies to the whole vector and not to each axis.
bool Near(Vector3 a, Vector3 b, float eps = 1e-3f) { return glm::length(a - b) < eps; }

// A player bullet flying into the boat's hull from its side.
void FireAtHull(GameObject* boat) {
  Vector3 p = boat->transform()->position();
  GameObject* b = GameObject::Create("Player Bullet");
  // At 150 m/s the bullet covers these 3 m in a single 0.02 s step. With gravity off it stays
  // level with the hull.
  b->transform()->SetPosition(p + Vector3(-3, 0, 0));
  auto* rb = b->AddComponent<engine::Rigidbody>(engine::RigidbodyDef{.mass = 0.05f, .useGravity = false});
  b->AddComponent<engine::SphereCollider>(0.05f);
  b->AddComponent<PlayerBullet>();
  rb->SetVelocity({150, 0, 0});
}

}  // namespace

TEST_F(BoatTest, StartTagsTheBoatFillsItsHealthAndHeadsAcrossFromItsSide) {
  struct Case {
    float x;
    float templateHealth;
    bool right;
    Vector3 forward;  // world direction of the crossing
    float health;
  };
  // The player sits at x = 25. Only a boat with a larger x comes from the right and heads towards
  // -x; an equal x counts as left. A health of 0 is filled up to 100, while 60 is kept.
  const Case cases[] = {
      {30, 0, true, {-1, 0, 0}, 100},
      {25.5f, 60, true, {-1, 0, 0}, 60},
      {25, 0, false, {1, 0, 0}, 100},
      {10, 0, false, {1, 0, 0}, 100},
  };
  MakePlayerBoat({25, 0, -100});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    Unit u = MakeUnit({c.x, 0, 0});
    // Has to be set before the first step, since the start logic decides there whether to fill the
    // health.
    u.ctl->boatHealth = c.templateHealth;
    h().Step();
    EXPECT_EQ(u.boat->tag(), "Enemy Boat");
    EXPECT_FLOAT_EQ(u.ctl->boatHealth, c.health);
    EXPECT_EQ(u.ctl->approachRight, c.right);
    EXPECT_EQ(u.ctl->approachLeft, !c.right);
    EXPECT_TRUE(Near(u.boat->transform()->forward(), c.forward, 0.02f));
    EXPECT_TRUE(u.gunman->shootPlayer) << "the firing loop starts with the boat";
    EXPECT_TRUE(u.ctl->playerBoat);
    // Removed at once so that the next case runs with only its own unit in the scene.
    engine::DestroyImmediate(u.boat);
  }
}

TEST_F(BoatTest, CrossesForASecondThenTurnsToTheTravelHeadingAndHoldsItsLane) {
  MakePlayerBoat({25, 0, -200});  // far off: pushed with 300 all along
  Unit u = MakeUnit({30, 0, 0});
  // 0.9 s and then 1.1 s lie on either side of the one-second mark at which the turn begins.
  h().RunSeconds(0.9);
  EXPECT_FALSE(u.ctl->rotate);
  float xBeforeTurn = u.boat->transform()->position().x;
  EXPECT_LT(xBeforeTurn, 29.5f) << "the first second crosses towards -x";
  h().RunSeconds(0.2);
  EXPECT_TRUE(u.ctl->rotate);
  // 6.1 s have now passed: one second of crossing, five of turning, and a small margin.
  h().RunSeconds(5.0);
  EXPECT_FALSE(u.ctl->rotate) << "five seconds of turning, then the lane is held";
  EXPECT_TRUE(Near(u.boat->transform()->forward(), {0, 0, -1}, 0.02f));
  float laneX = u.boat->transform()->position().x;
  float z = u.boat->transform()->position().z;
  h().RunSeconds(3.0);
  EXPECT_NEAR(u.boat->transform()->position().x, laneX, 1e-3f);
  EXPECT_LT(u.boat->transform()->position().z, z - 3.0f) << "runs on along world -z";
}

TEST_F(BoatTest, SpeedFollowsTheDistanceBands) {
  struct Case {
    float dist;
    float speed;      // expected after one frame, starting from 123
    bool mayFire;     // shootPlayer set by the band
    Vector3 from = {0, 0, 1};  // direction from the player's boat: astern (+z), ahead (-z), beside (x)
  };
  const Vector3 ahead{0, 0, -1}, beside{1, 0, 0};
  // Distances from 3 to 4 give 80, and from 5 to 6 give 200 with permission to fire, limits
  // included. Beyond 6 it is 300, or 80 when the boat is ahead of the player. Below 3 and between
  // 4 and 5 no band applies, so the previous speed of 123 stays.
  const Case cases[] = {
      {2.0f, 123, false}, {3.0f, 80, false}, {3.5f, 80, false}, {4.0f, 80, false},  {4.5f, 123, false},
      {5.0f, 200, true},  {5.5f, 200, true}, {6.0f, 200, true}, {6.5f, 300, false}, {10.0f, 300, false},
      // Beside, the same bands; ahead, the near bands hold, and far ahead the boat falls
      // back instead of racing on.
      {10.0f, 300, false, beside}, {3.5f, 80, false, ahead}, {4.5f, 123, false, ahead},
      {5.5f, 200, true, ahead}, {6.5f, 80, false, ahead}, {48.0f, 80, false, ahead},
  };
  GameObject* player = MakePlayerBoat({0, 0, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dist << " m towards " << c.from.x << ", " << c.from.z);
    Unit u = MakeUnit(c.from * c.dist);
    u.boat->GetComponent<engine::Rigidbody>()->SetIsKinematic(true);  // stays where it is put
    u.ctl->playerBoat = player;
    h().Step();  // start
    // 123 is not the speed of any band, so finding it afterwards proves that the speed was left
    // alone. The firing flag is cleared as well, because starting the boat has already set it.
    u.ctl->speed = 123;
    u.gunman->shootPlayer = false;
    h().Step();
    EXPECT_NEAR(u.ctl->dist, c.dist, 0.05f);
    EXPECT_FLOAT_EQ(u.ctl->speed, c.speed);
    EXPECT_EQ(u.gunman->shootPlayer, c.mayFire);
    engine::DestroyImmediate(u.boat);
  }
}

TEST_F(BoatTest, ThePushIsTheSpeedAlongTheBoatsForward) {
  // At this distance the boat is in the farthest band, which gives the push of 300 used in the
  // calculation below.
  MakePlayerBoat({0, 0, -1000});
  Unit u = MakeUnit({0, 0, 0});
  h().Step();
  // Clears the speed gained in the starting step, so the difference measured is the effect of one
  // push.
  u.boat->GetComponent<engine::Rigidbody>()->SetVelocity({0, 0, 0});
  Vector3 v0 = u.boat->GetComponent<engine::Rigidbody>()->velocity();
  h().Step();
  Vector3 v1 = u.boat->GetComponent<engine::Rigidbody>()->velocity();
  // 300 N on 30 kg for one 0.02 s step, less the drag: about 0.2 m/s along +x (heading +90).
  EXPECT_NEAR(v1.x - v0.x, 300.0f / 30.0f * 0.02f, 0.03f);
  EXPECT_NEAR(v1.z - v0.z, 0.0f, 0.01f);
}

TEST_F(BoatTest, FourPlayerBulletsTakeTheHealthDownInQuartersAndDestroyTheBoat) {
  GamePlay* spawner = MakeSpawner();
  MakePlayerBoat({25, 0, -1000});
  Unit u = MakeUnit({0, 0, 0});
  // The unit reports its death to the spawner through this reference, which the count checked
  // below depends on.
  u.ctl->GamePlayRef = spawner->gameObject();
  // The boat is kept from driving so that it stays in the bullet's path.
  u.ctl->move = false;
  h().Step();
  const float expected[] = {75, 50, 25, 0};
  for (float health : expected) {
    FireAtHull(u.boat);
    ASSERT_TRUE(h().StepUntil([&] { return u.ctl->boatHealth <= health; }, 50));
    // The extra steps give a bullet time to count twice. After the first hit that would show as 50
    // instead of 75.
    h().Step(3);
    EXPECT_FLOAT_EQ(u.ctl->boatHealth, health) << "one bullet takes 25, once";
  }
  EXPECT_TRUE(u.ctl->health);
  EXPECT_FALSE(u.ctl->enabled());
  EXPECT_EQ(spawner->deadCount, 1);
  EXPECT_EQ(GameManager::Instance().Score, 100);
  // The target loses its tag when the unit dies, so a search by tag no longer finds it.
  EXPECT_EQ(u.target->tag(), "Untagged");
  EXPECT_FALSE(u.gunman->enabled()) << "the gunman goes down with his boat";
  EXPECT_FALSE(u.gunman->GetComponent<engine::Animator>()->enabled());
}

// Frames of 0.1 s: five physics steps each, so a contact can last several steps of one
// frame before the bullet's destruction at the frame's end.
class LongFrameBoatTest : public EnemyTest {
 protected:
  LongFrameBoatTest() : EnemyTest(0.1) {}
};

TEST_F(LongFrameBoatTest, ABulletTouchingTheHullForAWholeFrameTakesItsQuarterOnce) {
  GamePlay* spawner = MakeSpawner();
  MakePlayerBoat({25, 0, -1000});
  Unit u = MakeUnit({0, 0, 0});
  u.ctl->GamePlayRef = spawner->gameObject();
  u.ctl->move = false;
  h().Step();
  // A bullet pressed against the hull's side that stays there: it touches in every
  // step of the frame.
  GameObject* b = GameObject::Create("Player Bullet");
  // With a radius of 0.05 the sphere reaches to 0.47 from the boat's centre line, which puts it in
  // contact with the hull from the start.
  b->transform()->SetPosition(u.boat->transform()->position() + Vector3(-0.52f, 0, 0));
  // A kinematic body is not pushed away by the contact, so the touch lasts through all the steps.
  b->AddComponent<engine::Rigidbody>(engine::RigidbodyDef{.useGravity = false, .isKinematic = true});
  b->AddComponent<engine::SphereCollider>(0.05f);
  b->AddComponent<PlayerBullet>();
  // The reference turns false once the object is destroyed, whereas the raw pointer could no
  // longer be used.
  engine::Ref<GameObject> bullet = b;
  h().Step();
  EXPECT_FALSE(bullet) << "spent at the end of the frame of its first contact";
  h().Step(3);
  // If every one of the five steps counted, the damage would be 125 and the boat would be dead.
  EXPECT_FLOAT_EQ(u.ctl->boatHealth, 75) << "one bullet takes 25, whatever the steps of its frame";
  EXPECT_TRUE(u.ctl->enabled());
  EXPECT_EQ(spawner->deadCount, 0);
}

TEST_F(BoatTest, AUnitDiesOnceHoweverItsDeathsCoincide) {
  struct Case {
    const char* name;
    void (*hit)(Unit&);
  };
  // The boat has 25 health here, so one hit of 25 brings it to exactly 0 and one of 50 to -25.
  // Either order of boat and gunman dying must give the same single death.
  const Case cases[] = {
      {"gunman shot, boat at 0 in the same step",
       [](Unit& u) {
         u.gunman->Die();
         u.ctl->boatHealth -= 25;
       }},
      {"boat at 0, then the gunman shot in the same step",
       [](Unit& u) {
         u.ctl->boatHealth -= 25;
         u.gunman->Die();
       }},
      {"gunman shot twice", [](Unit& u) {
         u.gunman->Die();
         u.gunman->Die();
       }},
      {"boat shot below 0 twice", [](Unit& u) { u.ctl->boatHealth -= 50; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The score sits in a shared instance and would otherwise add up from case to case.
    GameManager::Instance().Score = 0;
    GamePlay* spawner = MakeSpawner();
    MakePlayerBoat({25, 0, -1000});
    Unit u = MakeUnit({0, 0, 0});
    u.ctl->GamePlayRef = spawner->gameObject();
    u.ctl->boatHealth = 25;
    h().Step();
    c.hit(u);
    // Several steps, so that a second report of the same death would have time to arrive.
    h().Step(5);
    EXPECT_EQ(spawner->deadCount, 1);
    EXPECT_EQ(GameManager::Instance().Score, 100);
    EXPECT_FALSE(u.ctl->enabled());
    EXPECT_FALSE(u.ctl->move);
    engine::DestroyImmediate(u.boat);
    engine::DestroyImmediate(spawner->gameObject());
  }
}

TEST_F(BoatTest, ADeadUnitHidesFromTheAimAssistSinksAndIsRemoved) {
  GamePlay* spawner = MakeSpawner();
  MakePlayerBoat({25, 0, -1000});
  Unit u = MakeUnit({0, 0, 0});
  u.ctl->GamePlayRef = spawner->gameObject();
  // Two seconds let the boat settle on the water before its resting height is measured.
  h().RunSeconds(2);
  ASSERT_EQ(GameObject::FindGameObjectsWithTag("Aim Target").size(), 1u);
  float floating = u.boat->transform()->position().y;
  u.gunman->Die();
  h().Step(2);
  EXPECT_TRUE(GameObject::FindGameObjectsWithTag("Aim Target").empty());
  EXPECT_FALSE(u.ctl->move);
  engine::Ref<GameObject> boat = u.boat;
  // Together with the two steps before it, this ends just short of 3 seconds after the death; the
  // next 0.2 s passes that mark.
  h().RunSeconds(2.9);
  EXPECT_TRUE(u.boat->GetComponent<engine::Buoyancy>()->enabled()) << "afloat for 3 seconds";
  EXPECT_NEAR(u.boat->transform()->position().y, floating, 0.15f);
  h().RunSeconds(0.2);
  EXPECT_FALSE(u.boat->GetComponent<engine::Buoyancy>()->enabled());
  h().RunSeconds(1.7);
  // Checked first because the next line still uses the plain pointer, which is valid only while
  // the boat exists.
  ASSERT_TRUE(boat);
  EXPECT_LT(u.boat->transform()->position().y, floating - 1.0f) << "sinking";
  h().RunSeconds(0.4);
  EXPECT_FALSE(boat) << "removed 2 seconds after it started sinking";
  EXPECT_EQ(spawner->deadCount, 1);
  EXPECT_EQ(GameManager::Instance().Score, 100);
}

TEST_F(BoatTest, TheBoatsDestructionThrowsItUp) {
  MakePlayerBoat({25, 0, -1000});
  Unit u = MakeUnit({0, 0, 0});
  u.ctl->move = false;
  // The boat has to lie still first, or bobbing on the water could be taken for the throw.
  h().RunSeconds(2);
  float floating = u.boat->transform()->position().y;
  // Sets the health directly, so the upward speed cannot come from a bullet's impact.
  u.ctl->boatHealth = 0;
  h().Step(2);
  // 100..180 N·s on 30 kg: 3.3..6 m/s straight up, off-centre.
  EXPECT_GT(u.boat->GetComponent<engine::Rigidbody>()->velocity().y, 2.5f);
  EXPECT_GT(glm::length(u.boat->GetComponent<engine::Rigidbody>()->angularVelocity()), 0.01f) << "it tumbles";
  float highest = floating;
  // The boat falls back again, so the highest point over 50 frames is kept instead of the final
  // height.
  for (int i = 0; i < 50; ++i, h().Step()) highest = std::max(highest, u.boat->transform()->position().y);
  EXPECT_GT(highest, floating + 0.3f);
}
