/*
 * Feeds synthetic touches and mouse presses through the engine's input, frame by frame, and checks
 * which gestures GestureKit reports. A recognizer component on a game object turns the input into
 * taps and swipes, and the fixture's handlers collect both in one list. A UI hit test decides
 * where a press counts as UI, which matters only while compatibility is on. The kit's state is
 * static, so it is reset around each test.
 */
#include "sdks/gestures/GestureKit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/headless/Harness.h"
#include "engine/input/Input.h"
#include "tests/support/CallMatchers.h"

using engine::InputInjector;
using engine::Vector2;
using gestures::Gesture;
using gestures::GestureKit;
using gestures::GestureType;

namespace {

class GestureKitTest : public ::testing::Test {
 protected:
  // The handlers capture this fixture. Members go in reverse order, so the list is destroyed
  // before the harness; the Reset in the destructor body runs while both still exist.
  GestureKitTest() {
    GestureKit::Reset();
    auto* o = engine::GameObject::Create("Gestures");
    recognizer = o->AddComponent<gestures::GestureRecognizer>();
    GestureKit::OnTap().Add(engine::Delegate<const Gesture&>(this, [this](const Gesture& g) { seen.push_back(g); }));
    GestureKit::OnSwipe().Add(engine::Delegate<const Gesture&>(this, [this](const Gesture& g) { seen.push_back(g); }));
    // The lower-left 200 x 200 pixels are a UI button.
    GestureKit::SetUiHitTest([](Vector2 p) { return p.x < 200 && p.y < 200; });
  }
  ~GestureKitTest() override { GestureKit::Reset(); }

  // A finger goes down at `from`, moves to `to` over `frames` frames and lifts.
  void Stroke(Vector2 from, Vector2 to, int frames) {
    // The press gets a frame of its own, so it is seen at its starting point before any movement.
    InputInjector::TouchDown(0, from);
    h.Step();
    for (int i = 1; i <= frames; ++i) {
      // The last step has i equal to frames, so the finger lands exactly on the target. From x 600
      // to 900 over 12 frames it moves 25 pixels a frame. The float casts matter: integer division
      // would give 0 until the last step.
      InputInjector::TouchMove(0, from + (to - from) * (float(i) / float(frames)));
      h.Step();
    }
    InputInjector::TouchUp(0);
    h.Step(2);
  }

  engine::Harness h;
  gestures::GestureRecognizer* recognizer = nullptr;
  std::vector<Gesture> seen;
};

}  // namespace

TEST_F(GestureKitTest, RecognisesTapsAndSwipesAndLeavesUiFingersAloneWhenCompatible) {
  struct Case {
    const char* name;
    bool compatibility;
    Vector2 from, to;
    int frames;  // 60 frames a second
    std::optional<GestureType> expected;
  };
  // At 60 frames a second, 12 frames of movement take 0.2 seconds and 90 take 1.5, so the same 300
  // pixel stroke is a swipe in one case and nothing in the other. The swipe from (100, 100) to
  // (600, 100) ends outside the button, yet is ignored because it began on it.
  const Case cases[] = {
      {"short tap in the open", false, {600, 400}, {605, 400}, 3, GestureType::Tap},
      {"quick long stroke is a swipe", false, {600, 400}, {900, 400}, 12, GestureType::Swipe},
      {"slow stroke is nothing", false, {600, 400}, {900, 400}, 90, std::nullopt},
      {"tap on the UI without compatibility", false, {100, 100}, {100, 100}, 3, GestureType::Tap},
      {"tap on the UI with compatibility", true, {100, 100}, {100, 100}, 3, std::nullopt},
      {"swipe starting on the UI with compatibility", true, {100, 100}, {600, 100}, 12, std::nullopt},
      {"tap in the open with compatibility", true, {600, 400}, {600, 400}, 3, GestureType::Tap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    GestureKit::SetUICompatibility(c.compatibility);
    Stroke(c.from, c.to, c.frames);
    if (!c.expected) {
      EXPECT_TRUE(seen.empty());
    } else {
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].type, *c.expected);
      EXPECT_EQ(seen[0].fingerId, 0);
      EXPECT_FLOAT_EQ(seen[0].startPosition.x, c.from.x);
      EXPECT_FLOAT_EQ(seen[0].endPosition.x, c.to.x);
    }
    // Ignored and unrecognised fingers must be forgotten too, or they would leak into the next
    // case.
    EXPECT_EQ(recognizer->TrackedFingerCount(), 0);
  }
}

TEST_F(GestureKitTest, AFingerKeepsTheVerdictOfItsPress) {
  // Compatibility switched on while a UI finger is already down does not drop it.
  InputInjector::TouchDown(0, {100, 100});
  // This frame processes the press while compatibility is still off; without it the setting would
  // change before the recognizer saw the finger.
  h.Step();
  GestureKit::SetUICompatibility(true);
  InputInjector::TouchUp(0);
  h.Step(2);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].type, GestureType::Tap);
}

TEST_F(GestureKitTest, TheMouseIsAFingerWhenNoFingerIsDown) {
  InputInjector::MouseMove({700, 300});
  InputInjector::MouseDown(0);
  h.Step();
  InputInjector::MouseUp(0);
  h.Step();
  ASSERT_EQ(seen.size(), 1u);
  // The mouse reports finger id -1, which keeps it apart from touch ids such as 0.
  EXPECT_EQ(seen[0].fingerId, -1);
  EXPECT_EQ(seen[0].type, GestureType::Tap);
}

TEST_F(GestureKitTest, RecordsEverySettingCallInOrder) {
  GestureKit::SetUICompatibility(true);
  GestureKit::SetUICompatibility(false);
  // Setting the same value again changes nothing but is still recorded, hence three entries.
  GestureKit::SetUICompatibility(false);
  EXPECT_TRUE(testsupport::CallsAre(GestureKit::Calls(), {{"SetUICompatibility", {"true"}},
                                                          {"SetUICompatibility", {"false"}},
                                                          {"SetUICompatibility", {"false"}}}));
  EXPECT_FALSE(GestureKit::IsUICompatibilityEnabled());
  GestureKit::Reset();
  EXPECT_TRUE(GestureKit::Calls().empty());
}
