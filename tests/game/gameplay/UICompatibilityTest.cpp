/*
 * Switches the gesture kit's UI compatibility on and off through the component and taps a spot
 * that counts as UI: with it on the tap must be swallowed, with it off it must be reported.
 */
#include "game/gameplay/UICompatibility.h"

#include <gtest/gtest.h>

#include "engine/headless/Harness.h"
#include "engine/input/Input.h"
#include "sdks/gestures/GestureKit.h"

using engine::GameObject;
using gestures::GestureKit;

TEST(UICompatibility, HandsTheValueToTheGestureKit) {
  // The kit's state is static and outlives a test, so it is reset before and after; the call list
  // compared below must hold only this test's two calls.
  GestureKit::Reset();
  engine::Harness h;
  GameObject* o = GameObject::Create("Gestures");
  o->AddComponent<gestures::GestureRecognizer>();
  auto* compat = o->AddComponent<UICompatibility>();
  GestureKit::SetUiHitTest([](engine::Vector2 p) { return p.y > 600; });  // a top bar of buttons
  int taps = 0;
  GestureKit::OnTap().Add(engine::Delegate<const gestures::Gesture&>(&taps, [&taps](const gestures::Gesture&) { ++taps; }));

  for (bool value : {true, false}) {
    SCOPED_TRACE(value);
    compat->SetCompatibility(value);
    EXPECT_EQ(GestureKit::IsUICompatibilityEnabled(), value);
    taps = 0;
    engine::InputInjector::TouchDown(0, {640, 650});  // on the bar
    h.Step();
    engine::InputInjector::TouchUp(0);
    h.Step(2);
    EXPECT_EQ(taps, value ? 0 : 1);
  }
  EXPECT_EQ(GestureKit::Calls().Lines(), (std::vector<std::string>{"SetUICompatibility(true)", "SetUICompatibility(false)"}));
  GestureKit::Reset();
}
