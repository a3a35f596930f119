/*
 * Checks how a hand target travels between a rest point and a destination, and when the animator's
 * right-hand IK weights follow it. Setting Activate starts the way out and clearing it starts the
 * way back, while ikActive stays true until the hand is home. The tests step the engine for
 * worked-out times and compare the hand's position with its speed.
 */
#include "game/gameplay/IKControl.h"

#include <gtest/gtest.h>

#include "tests/game/gameplay/EnemyFixture.h"

using engine::AvatarIKGoal;
using engine::GameObject;
using engine::Vector3;
using enemytest::EnemyTest;

namespace {

class IKControlTest : public EnemyTest {
 protected:
  IKControlTest() {
    harness->engine().BeginBuild();
    character = GameObject::Create("Character");
    enemytest::AddSkeleton(character, false);
    anim = character->AddComponent<engine::Animator>(enemytest::HumanoidController());
    ik = character->AddComponent<IKControl>();
    hand = GameObject::Create("Hand Target");
    rest = GameObject::Create("Rest");
    dest = GameObject::Create("Dest");
    rest->transform()->SetPosition({0, 1, 0});
    dest->transform()->SetPosition({3, 1, 0});
    // A yaw of 90 degrees turns forward from +z to +x, the direction the tests expect of the hand.
    // The path also runs along x, so the hand's x is the distance covered.
    dest->transform()->SetRotation(engine::QuaternionFromEuler({0, 90, 0}));
    hand->transform()->SetPosition({0, 1, 0});
    ik->rightHandObj = hand;
    ik->RestR = rest;
    ik->destR = dest;
    harness->engine().EndBuild();
  }
  GameObject* character = nullptr;
  GameObject* hand = nullptr;
  GameObject* rest = nullptr;
  GameObject* dest = nullptr;
  engine::Animator* anim = nullptr;
  IKControl* ik = nullptr;
};

}  // namespace

TEST_F(IKControlTest, ReachesAtItsSpeedWithTheDestinationsRotationAndFullWeights) {
  ik->Activate = true;
  h().RunSeconds(1.0);  // 50 steps of 0.02 s at 1 unit per second
  EXPECT_NEAR(hand->transform()->position().x, 1.0f, 0.021f);
  // The hand has covered only one of its three units here, so it takes on the rotation on the way
  // and not on arrival.
  EXPECT_GT(glm::dot(hand->transform()->forward(), Vector3(1, 0, 0)), 0.9999f);
  EXPECT_TRUE(ik->ikActive);
  EXPECT_FLOAT_EQ(anim->GetIKPositionWeight(AvatarIKGoal::RightHand), 1);
  EXPECT_FLOAT_EQ(anim->GetIKRotationWeight(AvatarIKGoal::RightHand), 1);
  EXPECT_LT(glm::length(anim->GetIKPosition(AvatarIKGoal::RightHand) - hand->transform()->position()), 1e-4f);
  // 3.5 s in all at 1 unit per second would overshoot the 3 units if the movement weren't stopped
  // at the destination.
  h().RunSeconds(2.5);
  EXPECT_LT(glm::length(hand->transform()->position() - dest->transform()->position()), 1e-4f) << "stops at destR";
}

TEST_F(IKControlTest, ReturnsHalfAUnitPerSecondFasterAndOnlyThenLetsTheAnimationPlaceTheHand) {
  ik->Activate = true;
  h().RunSeconds(3.5);
  ASSERT_LT(glm::length(hand->transform()->position() - dest->transform()->position()), 1e-4f);
  ik->Activate = false;
  // 3 units at 1.5 per second: 2 seconds, 100 steps.
  h().RunSeconds(1.96);
  // After 98 steps of 0.03 units the hand has covered 2.94, so 0.06 is left. The next four steps
  // take it past the 100 needed.
  EXPECT_TRUE(ik->ikActive) << "still on the way back";
  EXPECT_FLOAT_EQ(anim->GetIKPositionWeight(AvatarIKGoal::RightHand), 1);
  EXPECT_GT(hand->transform()->position().x, 0.0f);
  h().RunSeconds(0.08);
  EXPECT_FALSE(ik->ikActive);
  // Exact equality holds because the last step ends on the rest point itself instead of stopping
  // near it.
  EXPECT_EQ(hand->transform()->position(), rest->transform()->position());
  EXPECT_FLOAT_EQ(anim->GetIKPositionWeight(AvatarIKGoal::RightHand), 0);
  EXPECT_FLOAT_EQ(anim->GetIKRotationWeight(AvatarIKGoal::RightHand), 0);
  EXPECT_GT(glm::dot(hand->transform()->forward(), Vector3(1, 0, 0)), 0.9999f) << "the way back keeps the rotation";
}

TEST_F(IKControlTest, WithoutAHandTargetTheWeightsAreLeftAlone) {
  ik->rightHandObj = nullptr;
  // 0.5 is neither the 1 of a reaching hand nor the 0 of a released one, so a write of either
  // would show.
  anim->SetIKPositionWeight(AvatarIKGoal::RightHand, 0.5f);
  ik->Activate = true;
  h().Step(3);
  EXPECT_FLOAT_EQ(anim->GetIKPositionWeight(AvatarIKGoal::RightHand), 0.5f);
}
