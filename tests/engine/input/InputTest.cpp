// Input: named buttons, keys, the mouse, touches and their phases, axes, virtual buttons,
// and the rule that injected input applies at the start of the next frame.
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "engine/input/Input.h"

namespace engine {
namespace {

class InputTest : public ::testing::Test {
 protected:
  // Declared before input because members are initialised in order, and the engine has to exist
  // when InputSystem::Get is called.
  Harness h;
  // The input system takes part from the frame after it is added, as every engine system.
  InputSystem& input = InputSystem::Get();
};

// Puts three sources of one named button through the same press, hold and release, and checks that
// the down and up edges last a single frame.
TEST_F(InputTest, Fire1ComesFromTheMouseLeftCtrlAndTheOnScreenButton) {
  struct Case {
    const char* what;
    std::function<void()> press, release;
  };
  const Case cases[] = {
      {"left mouse button", [] { InputInjector::MouseDown(0); }, [] { InputInjector::MouseUp(0); }},
      {"left ctrl", [] { InputInjector::KeyDown(KeyCode::LeftControl); },
       [] { InputInjector::KeyUp(KeyCode::LeftControl); }},
      {"on-screen button", [] { Input::SetVirtualButton("Fire1", true); },
       [] { Input::SetVirtualButton("Fire1", false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts the round from a frame in which the button is neither held nor changing.
    h.Step();
    EXPECT_FALSE(Input::GetButton("Fire1"));
    c.press();
    EXPECT_FALSE(Input::GetButton("Fire1")) << "injected input waits for the next frame";
    h.Step();
    EXPECT_TRUE(Input::GetButton("Fire1"));
    EXPECT_TRUE(Input::GetButtonDown("Fire1"));
    EXPECT_FALSE(Input::GetButtonUp("Fire1"));
    h.Step();
    EXPECT_TRUE(Input::GetButton("Fire1"));
    EXPECT_FALSE(Input::GetButtonDown("Fire1")) << "down lasts one frame";
    c.release();
    h.Step();
    EXPECT_FALSE(Input::GetButton("Fire1"));
    EXPECT_TRUE(Input::GetButtonUp("Fire1"));
    h.Step();
    EXPECT_FALSE(Input::GetButtonUp("Fire1"));
  }
  EXPECT_FALSE(Input::GetButton("Fire2"));
}

TEST_F(InputTest, APressAndReleaseInOneFrameIsSeenAsBoth) {
  // Queues a move, a press and a release together, all applied by the next step.
  InputInjector::Click({100, 50});
  h.Step();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  // Both edges are kept for the frame, but the held state follows the last event, the release.
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::mousePosition(), Vector3(100, 50, 0));
  auto events = Input::PointerEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].action, PointerAction::Move);
  EXPECT_EQ(events[1].action, PointerAction::Down);
  EXPECT_EQ(events[2].action, PointerAction::Up);
  EXPECT_EQ(events[2].position, Vector2(100, 50));
}

TEST_F(InputTest, VirtualButtonSetDuringAFrameCountsForThatFrame) {
  struct Holder : Component {
    bool sawDown = false;
    void OnUpdate() override {
      // Called inside a frame, the button takes effect at once; the same call between two frames
      // waits for the next one.
      if (Time::frameCount == 3) Input::SetVirtualButton("Fire1", true);
    }
    void OnLateUpdate() override {
      // OnLateUpdate comes after OnUpdate in the frame, so the press must already be visible here.
      if (Time::frameCount == 3) sawDown = Input::GetButtonDown("Fire1");
    }
  };
  auto* holder = GameObject::Create("Holder")->AddComponent<Holder>();
  h.Step(3);
  EXPECT_TRUE(holder->sawDown);
  h.Step();
  EXPECT_TRUE(Input::GetButton("Fire1"));
  EXPECT_FALSE(Input::GetButtonDown("Fire1"));
}

TEST_F(InputTest, TouchesGoThroughTheirPhasesAndDriveTheMouse) {
  InputInjector::TouchDown(0, {10, 20});
  h.Step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(10, 20));
  EXPECT_TRUE(Input::GetMouseButtonDown(0)) << "the first touch presses the simulated mouse";
  EXPECT_EQ(Input::mousePosition(), Vector3(10, 20, 0));

  h.Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);

  InputInjector::TouchDown(1, {300, 300});
  // From (10, 20) to (15, 28) gives the delta (5, 8) checked below.
  InputInjector::TouchMove(0, {15, 28});
  h.Step();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(5, 8));
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
  EXPECT_EQ(Input::mousePosition(), Vector3(15, 28, 0)) << "only the first touch moves the mouse";

  InputInjector::TouchUp(0);
  // A lifted touch stays in the list for one frame so that its Ended phase can be read.
  h.Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  h.Step();
  ASSERT_EQ(Input::touchCount(), 1);
  // GetTouch takes a position in the list, not a finger id: with finger 0 gone, finger 1 has moved
  // up to position 0.
  EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
}

// A touch has one phase per frame, so Ended is put off to the following frame, while the pointer
// events deliver press and release together.
TEST_F(InputTest, ATouchThatBeganAndEndedInOneFrameReportsBothPhases) {
  InputInjector::TouchDown(3, {40, 40});
  InputInjector::TouchUp(3);
  h.Step();
  // The list holds one touch, so finger 3 is read at position 0.
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  auto events = Input::PointerEvents();
  ASSERT_EQ(events.size(), 2u) << "the UI sees the release at once";
  EXPECT_EQ(events[1].action, PointerAction::Up);
  h.Step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  h.Step();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, AxesSmoothKeysAndScaleMouseMotion) {
  InputInjector::KeyDown(KeyCode::D);
  h.Step(10);  // 10 frames of 1/60 s at 3 units a second
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.5f, 1e-4f);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
  // Forty frames at 3 units a second would add up to 2, so the exact 1 shows the axis is clamped.
  h.Step(30);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 1.0f);
  InputInjector::KeyUp(KeyCode::D);
  InputInjector::KeyDown(KeyCode::LeftArrow);
  // The axis drops from 1 to 0 and then moves one frame the other way, 3 / 60 = 0.05. Without the
  // snap it would read 0.95.
  h.Step();
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.05f, 1e-4f) << "a reversal snaps through zero";
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);

  // Sets a known starting point, so that the next move is exactly (30, -20). The axes then read 3
  // and -2, a tenth of the motion.
  InputInjector::MouseMove({100, 100});
  h.Step();
  InputInjector::MouseMove({130, 80});
  h.Step();
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -2.0f);
  // Without new motion the mouse axes fall straight to zero; they are not eased like the key axes.
  h.Step();
  EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
}

TEST_F(InputTest, AnUnknownNameLogsOneErrorAndReadsAsNothing) {
  EXPECT_FALSE(Input::GetButton("Fire9"));
  EXPECT_FALSE(Input::GetButtonDown("Fire9"));
  EXPECT_EQ(Input::GetAxis("Sideways"), 0.0f);
  // Two different queries used the unknown button, yet one line is logged: the error is reported
  // once per name, not per call.
  EXPECT_EQ(h.log().Count("Input button Fire9 is not set up"), 1);
  EXPECT_EQ(h.log().Count("Input axis Sideways is not set up"), 1);
}

TEST_F(InputTest, CursorStateIsKeptForTheWindow) {
  EXPECT_TRUE(Cursor::visible());
  Cursor::SetVisible(false);
  Cursor::SetLockState(CursorLockMode::Confined);
  EXPECT_FALSE(Cursor::visible());
  EXPECT_EQ(Cursor::lockState(), CursorLockMode::Confined);
}

TEST(KeyCodeNames, EveryCodeHasANameThatMapsBack) {
  // Starts at 1, leaving code 0 out of the round trip.
  for (int i = 1; i < kKeyCodeCount; ++i) {
    auto name = KeyCodeName(KeyCode(i));
    ASSERT_FALSE(name.empty()) << i;
    EXPECT_EQ(KeyCodeFromName(name), KeyCode(i)) << name;
  }
  // Upper case is accepted, and an unknown name gives an empty optional instead of some default
  // key.
  EXPECT_EQ(KeyCodeFromName("LEFT CTRL"), KeyCode::LeftControl);
  EXPECT_EQ(KeyCodeFromName("nope"), std::nullopt);
}

}  // namespace
}  // namespace engine
