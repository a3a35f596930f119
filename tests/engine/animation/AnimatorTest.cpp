/*
 * Drives the animator frame by frame on a small rig in a headless engine and reads the result back
 * from the bones. The tests share one pattern: build a controller of states and transitions, give
 * it to an Animator on the rig, step the harness, then check the current state, the events
 * received or the bone rotations. Still clips that pitch only the chest make the pose tell which
 * state, or which blend of two, is showing. A harness must exist before the rig is made, and tests
 * that loop over cases start a new one for each, while a controller can serve several.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Time.h"
#include "engine/headless/Harness.h"

using namespace engine;

namespace {

// A partial rig: hips, spine, chest and the right arm, arm hanging down along -y.
GameObject* Rig() {
  // No bone is given a rotation, so the bind rotations are the identity and a bone's local
  // rotation can be compared directly with its pose.
  GameObject* root = GameObject::Create("Character");
  auto bone = [](const char* name, Transform* parent, Vector3 at) {
    GameObject* o = GameObject::Create(name);
    // Parented without keeping the world position, then placed, so every offset below is relative
    // to the parent bone.
    o->transform()->SetParent(parent, false);
    o->transform()->SetLocalPosition(at);
    return o->transform();
  };
  Transform* hips = bone("Hips", root->transform(), {0, 1, 0});
  Transform* spine = bone("Spine", hips, {0, 0.15f, 0});
  Transform* chest = bone("Chest", spine, {0, 0.2f, 0});
  Transform* upper = bone("RightUpperArm", chest, {0.2f, 0.15f, 0});
  // This offset and the next are the arm's segment lengths, 0.3 and 0.28. The hand IK test counts
  // on them and on their sum of 0.58.
  Transform* lower = bone("RightLowerArm", upper, {0, -0.3f, 0});
  bone("RightHand", lower, {0, -0.28f, 0});
  return root;
}

// One pose held for the whole length, so time never changes the pitch; the length matters only for
// exit times and event markers.
std::shared_ptr<AnimationClip> ChestClip(const char* name, float chestPitch, float length = 1, bool loop = true) {
  auto clip = AnimationClip::Still(name, Pose().Set(HumanBone::Chest, {chestPitch, 0, 0}), length);
  clip->loop = loop;
  return clip;
}

// The size of the chest's whole turn, without a sign: pitches of -25 and 25 both read 25, and a
// turn about another axis adds to it.
float ChestPitch(const Animator* a) {
  return glm::degrees(glm::angle(a->GetBoneTransform(HumanBone::Chest)->localRotation()));
}

// Writes the hooks it gets, in order, with the frame number.
class Probe : public Component {
 public:
  // Every hook in the order it came, for checking the phases of a frame.
  std::vector<std::string> calls;
  std::vector<std::pair<long, std::string>> events;

 protected:
  void OnUpdate() override { calls.push_back("Update"); }
  void OnAnimationEvent(std::string_view name) override {
    calls.push_back("Event:" + std::string(name));
    // The frame number lets a test tell two events of one frame from events of successive frames.
    events.push_back({Time::frameCount, std::string(name)});
  }
  void OnAnimatorIK(int layer) override { calls.push_back("IK" + std::to_string(layer)); }
  void OnLateUpdate() override { calls.push_back("LateUpdate"); }
};

}  // namespace

TEST(Animator, TransitionKeepsTheSourceStateUntilItCompletesAndBlendsThePose) {
  Harness h;  // 60 frames a second
  auto controller = std::make_shared<AnimatorController>();
  controller->AddBool("Shoot")
      .AddState({"Cover", ChestClip("Cover", 40)})
      .AddState({"Shoot", ChestClip("Shoot", 0)})
      .AddTransition({.from = "Cover", .to = "Shoot", .conditions = {{"Shoot"}}, .duration = 0.3f});
  // The rig's bones are in place before the animator is added, which looks them up by name.
  GameObject* rig = Rig();
  auto* anim = rig->AddComponent<Animator>(controller);
  h.Step(3);
  EXPECT_TRUE(anim->IsInState(0, "Cover"));
  EXPECT_NEAR(ChestPitch(anim), 40, 0.01f);

  anim->SetBool("Shoot", true);
  const double start = Time::time;
  double reached = -1;
  float midPitch = -1;
  // Gives up after a second, so a transition that never completes fails the checks below instead
  // of hanging.
  while (reached < 0 && Time::time - start < 1.0) {
    h.Step();
    double elapsed = Time::time - start;
    if (anim->IsInState(0, "Shoot")) {
      reached = elapsed;
      break;
    }
    // While blending, the source still counts as the current state and the target is reported only
    // as the next one.
    EXPECT_TRUE(anim->IsInState(0, "Cover")) << elapsed;
    EXPECT_TRUE(anim->IsInTransition(0));
    EXPECT_TRUE(anim->GetNextAnimatorStateInfo(0).IsName("Shoot"));
    // Frames are about 0.0167 s apart and the window is 0.01 s wide, so just the ninth frame falls
    // in it. If none did, midPitch would stay -1 and fail below.
    if (std::abs(elapsed - 0.15) < 0.005) midPitch = ChestPitch(anim);
  }
  // 0.3 s is 18 frames, so the switch may come at frame 18 or 19. The small slack covers rounding
  // in the summed time.
  EXPECT_GE(reached, 0.3 - 1e-4) << "not before the transition's duration";
  EXPECT_LE(reached, 0.3 + 1.0 / 60 + 1e-4) << "and within a frame of it";
  // Half of the way from 40 to 0 degrees.
  EXPECT_NEAR(midPitch, 20, 1.5f) << "half-way through, half the pose";
  EXPECT_FALSE(anim->IsInTransition(0));
  EXPECT_NEAR(ChestPitch(anim), 0, 0.01f);
}

// "Up" counts for 0.3 s after it was last true, so a press during a busy state that
// cannot be left is taken once it ends; "Up" is left 0.5 s after the bool fell.
TEST(Animator, TimedConditionsLatchAPressAndHoldAState) {
  // Busy has no condition on its exit, only the end of its clip, so nothing can leave it before
  // 0.5 s.
  auto controller = std::make_shared<AnimatorController>();
  controller->AddBool("Raise")
      .AddState({"Busy", ChestClip("Busy", 10, 0.5f, false)})
      .AddState({"Down", ChestClip("Down", 20)})
      .AddState({"Up", ChestClip("Up", 30)})
      .AddTransition({.from = "Busy", .to = "Down", .duration = 0, .exitTime = 1.0f})
      .AddTransition({.from = "Down", .to = "Up", .conditions = {{"Raise", AnimatorConditionMode::If, 0.3f}}, .duration = 0})
      .AddTransition({.from = "Up", .to = "Down", .conditions = {{"Raise", AnimatorConditionMode::IfNot, 0.5f}}, .duration = 0});
  struct Case {
    double pressAt, pressFor;  // seconds from the start; "Busy" ends at 0.5
    bool raised;
  };
  // A press at 0.3 for one frame counts until about 0.62, past the end of Busy, and is taken. The
  // same press at 0.1 runs out near 0.42 and is lost. Held for 0.2 s from 0.1 it counts until
  // about 0.6 and is taken. At 0.6 the state is already Down, so it acts at once.
  const Case cases[] = {{0.3, 1.0 / 60, true}, {0.1, 1.0 / 60, false}, {0.1, 0.2, true}, {0.6, 1.0 / 60, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "press at " << c.pressAt << " for " << c.pressFor);
    Harness h;
    auto* anim = Rig()->AddComponent<Animator>(controller);
    const double start = Time::time;
    double lastTrue = -1, raisedAt = -1, loweredAt = -1;
    while (Time::time - start < 2.5) {
      double t = Time::time - start;
      // The tiny slack makes a summed time that falls just short of a limit count as having
      // reached it, so a press of 1/60 s covers one frame.
      bool pressed = t + 1e-9 >= c.pressAt && t + 1e-9 < c.pressAt + c.pressFor;
      anim->SetBool("Raise", pressed);
      h.Step();
      // Noted after the step, as that is the time of the frame in which the animator saw the bool.
      if (pressed) lastTrue = Time::time - start;
      if (raisedAt < 0 && anim->IsInState(0, "Up")) raisedAt = Time::time - start;
      // Down is also the state before the raise, so it counts as lowered only once Up was seen.
      if (raisedAt >= 0 && loweredAt < 0 && anim->IsInState(0, "Down")) loweredAt = Time::time - start;
    }
    EXPECT_EQ(raisedAt >= 0, c.raised);
    if (!c.raised) continue;
    // Counted from the press or from the end of Busy, whichever is later; the last case presses
    // after Busy is over.
    EXPECT_LE(raisedAt, std::max(c.pressAt, 0.5) + 2.0 / 60) << "as soon as the busy state ends";
    EXPECT_NEAR(loweredAt - lastTrue, 0.5, 1.5 / 60) << "held 0.5 s after the last press";
  }

  // A time needs a bool and a positive number of seconds.
  Harness h;
  // Both transitions below are refused, one for putting a time on a trigger and one for negative
  // seconds. The count stays as it was and each leaves a message in the log.
  const size_t before = controller->transitions().size();
  controller->AddTrigger("Go").AddTransition(
      {.from = "Down", .to = "Up", .conditions = {{"Go", AnimatorConditionMode::If, 0.3f}}});
  controller->AddTransition({.from = "Down", .to = "Up", .conditions = {{"Raise", AnimatorConditionMode::If, -1.0f}}});
  EXPECT_EQ(controller->transitions().size(), before);
  EXPECT_EQ(h.log().Count("needs a bool parameter and a positive number of seconds"), 2);
}

TEST(Animator, TriggerIsConsumedOnce) {
  Harness h;
  auto controller = std::make_shared<AnimatorController>();
  controller->AddTrigger("Jump")
      .AddState({"Idle", ChestClip("Idle", 0)})
      .AddState({"Jump", ChestClip("Jump", 30, 0.5f, false)})
      .AddTransition({.from = "Idle", .to = "Jump", .conditions = {{"Jump"}}, .duration = 0})
      .AddTransition({.from = "Jump", .to = "Idle", .duration = 0, .exitTime = 1.0f});
  auto* anim = Rig()->AddComponent<Animator>(controller);
  anim->SetTrigger("Jump");
  int entries = 0;
  bool wasJumping = false;
  // Three seconds, while a jump takes half of one. A trigger that stayed set would start about six
  // jumps.
  for (int i = 0; i < 180; ++i) {
    h.Step();
    bool jumping = anim->IsInState(0, "Jump");
    // Adds one only on the frame where Jump begins, however long it lasts.
    entries += jumping && !wasJumping;
    wasJumping = jumping;
  }
  EXPECT_EQ(entries, 1);
  EXPECT_TRUE(anim->IsInState(0, "Idle"));

  // Both calls come before the next frame, so the trigger is gone before any transition could look
  // at it.
  anim->SetTrigger("Jump");
  anim->ResetTrigger("Jump");
  h.Step(30);
  EXPECT_TRUE(anim->IsInState(0, "Idle")) << "a reset trigger is gone";
}

TEST(Animator, EventsFireOncePerPass) {
  auto controller = std::make_shared<AnimatorController>();
  // Each state lists its clip, its speed and its event markers. The clips last 1 s, so at speed 1
  // a marker's number is also its time in seconds.
  controller->AddState({"Loop", ChestClip("Loop", 0, 1.0f, true), 1.0f, {{0.0f, "Start"}, {0.5f, "Mid"}}})
      .AddState({"Once", ChestClip("Once", 0, 1.0f, false), 1.0f, {{0.5f, "OnceMid"}}})
      .AddState({"Fast", ChestClip("Fast", 0, 1.0f, true), 4.0f, {{0.25f, "Quarter"}}});
  struct Case {
    const char* state;
    const char* event;
    int expected;  // in 3.25 s
  };
  const Case cases[] = {
      {"Loop", "Start", 4},    // at 0, 1, 2, 3 s
      {"Loop", "Mid", 3},      // at 0.5, 1.5, 2.5 s
      {"Once", "OnceMid", 1},  // a clip that does not loop passes once
      {"Fast", "Quarter", 13}, // 4 passes a second
  };
  for (const Case& c : cases) {
    Harness h;
    GameObject* rig = Rig();
    auto* probe = rig->AddComponent<Probe>();
    auto* anim = rig->AddComponent<Animator>(controller);
    anim->Play(c.state);
    // The end lies clear of every marker: the next ones would come at 3.3125, 3.5 and 4 s, so a
    // frame more or less changes no count.
    h.RunSeconds(3.25);
    int n = 0;
    long lastFrame = -1;
    for (const auto& [frame, name] : probe->events)
      if (name == c.event) {
        ++n;
        // Even the fast state's passes are 15 frames apart, so two in one frame would mean a
        // marker fired twice.
        EXPECT_NE(frame, lastFrame) << "two of one marker in a frame";
        lastFrame = frame;
      }
    EXPECT_EQ(n, c.expected) << c.state << " " << c.event;
  }
}

TEST(AnimationClip, SamplingAnyTimeGivesAKeyedOrBlendedPose) {
  // Keys at 0.2, 0.5 and 0.8 s of a 1 s pass: chest pitch 10, 20, 30 degrees.
  const float pitches[] = {10, 20, 30};
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (bool loop : {true, false}) {
    AnimationClip clip;
    clip.loop = loop;
    for (int i = 0; i < 3; ++i) clip.keys.push_back({0.2f + 0.3f * i, Pose().Set(HumanBone::Chest, {pitches[i], 0, 0})});
    // Undefined, infinite, negative and huge times stand beside ordinary ones. At the size of the
    // last value a float has no fraction left, so wrapping it into a pass cannot rely on one.
    for (float t : {nan, inf, -inf, -1.0f, -1e30f, 1e30f, 3.4e38f, 0.0f, 0.35f, 0.9f, 16777217.0f}) {
      SCOPED_TRACE(std::string(loop ? "looping at " : "once at ") + std::to_string(t));
      Quaternion q = clip.Sample(t)[HumanBone::Chest];
      // Fatal and first, because an angle taken from a broken rotation would say nothing useful.
      ASSERT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
      float pitch = glm::degrees(glm::angle(q));
      // Outside the keys as well as between them, the pitch must stay within the keyed 10 to 30
      // degrees, with no extrapolation.
      EXPECT_GE(pitch, 10 - 0.01f);
      EXPECT_LE(pitch, 30 + 0.01f);
    }
    // The start lies before the first key at 0.2 s, and that key's 10 degrees are expected there
    // even when looping, not a mix with the last key.
    EXPECT_NEAR(glm::degrees(glm::angle(clip.Sample(nan)[HumanBone::Chest])), 10, 0.01f) << "an undefined time is the start";
    // Midway between the keys at 0.2 and 0.5 s, so midway between 10 and 20 degrees.
    EXPECT_NEAR(glm::degrees(glm::angle(clip.Sample(0.35f)[HumanBone::Chest])), 15, 0.01f);
  }
}

// Bones two poses agree on keep their rotation at any blend; the others go the short way
// from one to the other.
TEST(AnimationClip, BlendingKeepsTheBonesBothPosesAgreeOn) {
  const Pose a = Pose().Set(HumanBone::RightUpperArm, {-25, 0, 10}).Set(HumanBone::Chest, {10, 0, 0});
  // A copy, so the two poses differ only in the bones set next.
  Pose b = a;
  b.Set(HumanBone::Chest, {30, 0, 0});
  // A quaternion and its negation are the same rotation, but a plain blend of the two would pass
  // through zero.
  b[HumanBone::Head] = -Quaternion(1, 0, 0, 0);  // the identity the long way round
  for (float t : {0.0f, 0.25f, 0.6f, 1.0f}) {
    SCOPED_TRACE(t);
    const Pose out = BlendPoses(a, b, t);
    // Exact equality, not closeness: blending two equal rotations must not add rounding. The hips,
    // set in neither pose, are held to the same.
    EXPECT_EQ(out[HumanBone::RightUpperArm], a[HumanBone::RightUpperArm]);
    EXPECT_EQ(out[HumanBone::Hips], a[HumanBone::Hips]);
    // From 10 to 30 degrees: 15 at a quarter, 22 at 0.6.
    EXPECT_NEAR(glm::degrees(glm::angle(out[HumanBone::Chest])), 10 + 20 * t, 0.01f);
    EXPECT_NEAR(std::abs(out[HumanBone::Head].w), 1, 1e-6f) << "no turn between a rotation and its negation";
  }
}

TEST(Animator, AHugeSpeedNeitherHangsNorBreaksThePose) {
  auto controller = std::make_shared<AnimatorController>();
  controller->AddState({"Loop", ChestClip("Loop", 20, 1.0f, true), 1.0f, {{0.5f, "Mid"}}});
  // Times one frame's step, these speeds give clip times that are huge, infinite or far below
  // zero.
  for (float speed : {3.4e38f, 1e20f, std::numeric_limits<float>::infinity(), -3.4e38f}) {
    SCOPED_TRACE(speed);
    Harness h;
    GameObject* rig = Rig();
    auto* probe = rig->AddComponent<Probe>();
    auto* anim = rig->AddComponent<Animator>(controller);
    anim->Play("Loop");
    anim->speed = speed;
    h.Step(10);  // must return
    EXPECT_NEAR(ChestPitch(anim), 20, 0.01f);
    // The marker is passed an enormous number of times per frame at such speeds. Ten frames may
    // deliver at most 1024 events each.
    EXPECT_LE(probe->events.size(), 10u * 1024) << "the events of one frame are capped";
  }
}

TEST(Animator, FramePhasesEventsThenIKThenLateUpdateEditsStand) {
  Harness h;
  auto controller = std::make_shared<AnimatorController>();
  controller->AddState({"Idle", ChestClip("Idle", 10), 1.0f, {{0.0f, "Begin"}}});
  GameObject* rig = Rig();
  auto* probe = rig->AddComponent<Probe>();
  auto* anim = rig->AddComponent<Animator>(controller);

  // Aims the chest after the animation, as the gunners do.
  class ChestAim : public Component {
   public:
    // Set right after the component is added and before the first step, since the hook uses it
    // without a check.
    Animator* anim = nullptr;
    float seen = 0;

   protected:
    void OnLateUpdate() override {
      Transform* chest = anim->GetBoneTransform(HumanBone::Chest);
      // Read before the edit, so it shows what the animator wrote in this frame.
      seen = glm::degrees(glm::angle(chest->localRotation()));
      // Multiplied onto the current rotation. If the animator skipped a frame, the 30 degrees
      // would build up and the next value seen would be well above 10.
      chest->SetLocalRotation(chest->localRotation() * QuaternionAngleAxis(30, kUp));
    }
  };
  auto* aim = rig->AddComponent<ChestAim>();
  aim->anim = anim;

  h.Step();
  // Events and IK come after the updates even though the probe was added before the animator. The
  // marker at 0 fires on the very first frame.
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"Update", "Event:Begin", "IK0", "LateUpdate"}));
  for (int i = 0; i < 5; ++i) {
    h.Step();
    EXPECT_NEAR(aim->seen, 10, 0.01f) << "the animator wrote its pose again; the edit did not pile up";
    float now = glm::degrees(glm::angle(anim->GetBoneTransform(HumanBone::Chest)->localRotation()));
    // 10 degrees of pitch and 30 about the up axis make a turn of about 31.6.
    EXPECT_GT(now, 25) << "the late-update edit stands after the frame";
  }
}

// A still pose is written once; bones are written again whenever anything else placed
// them since, or the pose or the bone itself changed.
TEST(Animator, EveryBoneIsBackInItsPoseAfterAnyEditBetweenFrames) {
  const Pose still = Pose().Set(HumanBone::Chest, {10, 0, 0}).Set(HumanBone::RightLowerArm, {-40, 0, 0});
  // Leaves the lower arm unset, so switching to this pose must also bring the arm back from -40
  // degrees to the identity.
  const Pose other = Pose().Set(HumanBone::Chest, {-25, 5, 0});
  auto controller = std::make_shared<AnimatorController>();
  controller->AddState({"Still", AnimationClip::Still("Still", still)})
      .AddState({"Other", AnimationClip::Still("Other", other)});
  struct Case {
    const char* name;
    // Runs between two frames, after the still pose has been on the bones for a while.
    std::function<void(Animator*, GameObject* rig)> edit;
    const Pose* pose;  // what every bone should hold after the next frame
  };
  auto bone = [](Animator* a, HumanBone b) { return a->GetBoneTransform(b); };
  const Case cases[] = {
      {"nothing", [](Animator*, GameObject*) {}, &still},
      {"chest turned", [&](Animator* a, GameObject*) { bone(a, HumanBone::Chest)->SetLocalRotation(QuaternionAngleAxis(30, kUp)); }, &still},
      {"lower arm turned by a world rotation",
       [&](Animator* a, GameObject*) { bone(a, HumanBone::RightLowerArm)->SetRotation(QuaternionAngleAxis(70, kRight)); }, &still},
      {"hand moved", [&](Animator* a, GameObject*) { bone(a, HumanBone::RightHand)->SetLocalPosition({0.3f, 0, 0}); }, &still},
      {"hips moved and turned",
       [&](Animator* a, GameObject*) {
         // The position has to come back too: the check below compares it with the bind position
         // of every bone.
         bone(a, HumanBone::Hips)->SetLocalPositionAndRotation({1, 2, 3}, QuaternionAngleAxis(45, kForward));
       },
       &still},
      {"another state", [](Animator* a, GameObject*) { a->Play("Other"); }, &other},
      {"chest turned and another state",
       [&](Animator* a, GameObject*) {
         bone(a, HumanBone::Chest)->SetLocalRotation(QuaternionAngleAxis(30, kUp));
         a->Play("Other");
       },
       &other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    GameObject* rig = Rig();
    auto* anim = rig->AddComponent<Animator>(controller);
    std::array<Vector3, kHumanBoneCount> bind{};
    // Taken before the first step, while the bones stand as the rig placed them. Bones this
    // partial rig lacks give null and are skipped here and below.
    for (const HumanBoneInfo& info : kHumanBones)
      if (Transform* t = bone(anim, info.bone)) bind[size_t(info.bone)] = t->localPosition();
    // Enough frames for the unchanged pose to have been written already, so the next frame has to
    // notice the edit.
    h.Step(3);
    c.edit(anim, rig);
    h.Step();
    for (const HumanBoneInfo& info : kHumanBones) {
      Transform* t = bone(anim, info.bone);
      if (!t) continue;
      SCOPED_TRACE(std::string(info.name));
      // The rig's bind rotations are the identity: a bone holds its pose's rotation.
      EXPECT_EQ(t->localRotation(), glm::normalize((*c.pose)[info.bone]));
      EXPECT_EQ(t->localPosition(), bind[size_t(info.bone)]);
    }
  }
}

// A bone mapped anew takes the pose at the next frame, and the bone it replaced is left
// where it was; mapping a bone again takes its placement as the bind pose.
TEST(Animator, ABoneMappedAnewTakesThePose) {
  Harness h;
  auto controller = std::make_shared<AnimatorController>();
  controller->AddState({"Still", ChestClip("Still", 20)});
  GameObject* rig = Rig();
  auto* anim = rig->AddComponent<Animator>(controller);
  h.Step(2);
  Transform* oldChest = anim->GetBoneTransform(HumanBone::Chest);
  GameObject* spare = GameObject::Create("SpareChest");
  // A sibling of the old chest with the identity as its rotation, so the pose alone decides what
  // it shows next.
  spare->transform()->SetParent(oldChest->parent(), false);
  anim->SetBone(HumanBone::Chest, spare->transform());
  // If the animator still wrote to the old chest, these 50 degrees would be back at 20 after the
  // step.
  oldChest->SetLocalRotation(QuaternionAngleAxis(50, kUp));
  h.Step();
  EXPECT_NEAR(glm::degrees(glm::angle(spare->transform()->localRotation())), 20, 0.01f);
  EXPECT_NEAR(glm::degrees(glm::angle(oldChest->localRotation())), 50, 0.01f) << "no longer a bone of the animator";
  // Mapped again, a bone's placement then is its bind pose: the same pose rotation on it
  // is written again, on top of the pose it holds.
  Transform* chest = spare->transform();
  const Quaternion posed = chest->localRotation();
  anim->SetBone(HumanBone::Chest, chest);
  h.Step();
  // The bind rotation comes first and the pose after it: 20 degrees held and 20 from the pose make
  // 40.
  EXPECT_EQ(chest->localRotation(), glm::normalize(posed * QuaternionFromEuler({20, 0, 0})));
}

TEST(Animator, BonesAndUnknownParameters) {
  Harness h;
  auto controller = std::make_shared<AnimatorController>();
  // A state may have no clip at all, and a parameter can share its name.
  controller->AddBool("Idle", true).AddState({"Idle", nullptr});
  GameObject* rig = Rig();
  auto* anim = rig->AddComponent<Animator>(controller);
  // The chest lies below the hips and the spine, so the search by name goes down through all
  // descendants.
  EXPECT_EQ(anim->GetBoneTransform(HumanBone::Chest), rig->transform()->Find("Chest"));
  EXPECT_EQ(anim->GetBoneTransform(HumanBone::RightHand), rig->transform()->Find("RightHand"));
  EXPECT_EQ(anim->GetBoneTransform(HumanBone::Head), nullptr) << "this rig has no head";
  EXPECT_TRUE(anim->GetBool("Idle"));

  // Asked for four times in all, counting the read below, yet the missing name is logged once, so
  // a call in every frame would not flood the log.
  for (int i = 0; i < 3; ++i) anim->SetBool("Missing", true);
  EXPECT_FALSE(anim->GetBool("Missing"));
  EXPECT_EQ(h.log().Count("no bool parameter named 'Missing'"), 1);
  // Setting a trigger by a bool's name leaves the bool as it was, here true.
  anim->SetTrigger("Idle");  // a bool, not a trigger
  EXPECT_TRUE(anim->GetBool("Idle"));
  EXPECT_FALSE(anim->IsInState(1, "Idle")) << "only layer 0 exists";
}

// [SECTION] Hand IK

TEST(AnimatorIK, RightHandReachesItsGoal) {
  struct Case {
    Vector3 offset;  // from the shoulder
    bool reachable;
  };
  // The straight arm measures 0.58. The reachable goals lie between about 0.30 and 0.45 from the
  // shoulder, the last one at 2.
  const Case cases[] = {
      {{0, -0.1f, 0.4f}, true},   // in front, low
      {{0.1f, 0.3f, 0.2f}, true}, // above
      {{0.45f, 0, 0}, true},      // to the side, nearly straight
      {{0, -0.3f, 0.05f}, true},  // folded close to the body
      {{0, 0, 2.0f}, false},      // out of reach
  };
  for (const Case& c : cases) {
    Harness h;
    GameObject* rig = Rig();
    auto* anim = rig->AddComponent<Animator>(std::make_shared<AnimatorController>(
        AnimatorController().AddState({"Idle", ChestClip("Idle", 0)})));
    Transform* shoulder = anim->GetBoneTransform(HumanBone::RightUpperArm);
    // Taken before any frame has run. The idle pose keeps the chest at 0 degrees, so the shoulder
    // is still at this place when the IK is solved.
    const Vector3 goal = shoulder->position() + c.offset;
    const Quaternion goalRotation = QuaternionFromEuler({10, 70, -20});

    // Asks for the goal from within the IK hook, so it is set again in each frame, after the
    // animation has posed the arm.
    class Reach : public Component {
     public:
      Animator* anim = nullptr;
      Vector3 goal{0};
      Quaternion rotation{1, 0, 0, 0};

     protected:
      void OnAnimatorIK(int) override {
        anim->SetIKPositionWeight(AvatarIKGoal::RightHand, 1);
        anim->SetIKRotationWeight(AvatarIKGoal::RightHand, 1);
        anim->SetIKPosition(AvatarIKGoal::RightHand, goal);
        anim->SetIKRotation(AvatarIKGoal::RightHand, rotation);
      }
    };
    auto* reach = rig->AddComponent<Reach>();
    reach->anim = anim;
    reach->goal = goal;
    reach->rotation = goalRotation;
    h.Step();

    Transform* elbow = anim->GetBoneTransform(HumanBone::RightLowerArm);
    Transform* hand = anim->GetBoneTransform(HumanBone::RightHand);
    // The solver may only turn the joints: a stretched segment would reach the far goal but fail
    // here.
    EXPECT_NEAR(Distance(shoulder->position(), elbow->position()), 0.3f, 1e-4f) << "bones keep their length";
    EXPECT_NEAR(Distance(elbow->position(), hand->position()), 0.28f, 1e-4f);
    if (c.reachable) {
      EXPECT_LT(Distance(hand->position(), goal), 0.002f) << c.offset.x << " " << c.offset.y << " " << c.offset.z;
    } else {
      Vector3 dir = glm::normalize(goal - shoulder->position());
      // Out of reach, the hand ends on the line to the goal at the arm's full length.
      EXPECT_LT(Distance(hand->position(), shoulder->position() + dir * 0.58f), 0.01f) << "stretched towards it";
    }
    // The absolute value accepts a rotation and its negation alike. The limit allows about half a
    // degree of error, and it holds for the unreachable goal as well.
    EXPECT_GT(std::abs(glm::dot(hand->rotation(), goalRotation)), 0.99999f);

    // Weight 0: the animation alone places the hand.
    reach->SetEnabled(false);
    anim->SetIKPositionWeight(AvatarIKGoal::RightHand, 0);
    anim->SetIKRotationWeight(AvatarIKGoal::RightHand, 0);
    h.Step();
    // With the idle pose the arm hangs straight down, 0.3 + 0.28 below the shoulder, so nothing of
    // the former reach may remain.
    EXPECT_LT(Distance(hand->position(), shoulder->position() + Vector3(0, -0.58f, 0)), 1e-4f);
  }
}
