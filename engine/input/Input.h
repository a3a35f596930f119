#pragma once
// Cross-platform input: named buttons and axes, keys, the mouse, touches, the cursor,
// and the injection path every source of input goes through (the window backend, tests,
// the autoplay bot and input scripts).
//
// Injected events wait in a queue and apply, in order, at the start of the next frame
// (the input system's BeginFrame), so a whole frame sees one consistent state. Only the
// virtual buttons of on-screen controls, set from inside a frame, apply at once.
//
// Positions are pixels with the origin at the bottom left of the screen.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/input/KeyCode.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position{0, 0};       // pixels, origin bottom left
  Vector2 deltaPosition{0, 0};  // pixels moved since the last frame
  TouchPhase phase = TouchPhase::Began;
};

enum class CursorLockMode { None, Confined, Locked };

// A pointer event of this frame, for the UI: the mouse (pointerId -1 left, -2 right,
// -3 middle; moves use -1) and fingers (pointerId = fingerId >= 0).
enum class PointerAction { Down, Move, Up, Cancel };
struct PointerEvent {
  int pointerId = -1;
  PointerAction action = PointerAction::Move;
  Vector2 position{0, 0};
};
inline constexpr int kMouseLeftPointer = -1;

struct Input {
  // [SECTION] Named buttons and axes
  // Buttons: "Fire1" (left mouse button, left Ctrl, the on-screen fire button), "Fire2"
  // (right mouse button, left Alt), "Fire3" (middle mouse button, left Shift), "Jump"
  // (Space), "Submit" (Return, keypad Enter), "Cancel" (Escape). An unknown name logs
  // one error and reads as not pressed.
  static bool GetButton(std::string_view name);
  static bool GetButtonDown(std::string_view name);  // pressed this frame
  static bool GetButtonUp(std::string_view name);    // released this frame
  // Axes: "Horizontal" (A/D, arrows), "Vertical" (S/W, arrows), smoothed towards -1..1 at
  // 3 units a second; "Mouse X", "Mouse Y" (mouse motion this frame, 0.1 per pixel);
  // "Mouse ScrollWheel" (0.1 per wheel step). GetAxisRaw skips the smoothing.
  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name);

  // [SECTION] Keys and mouse
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool anyKey();      // a key or mouse button is held
  static bool anyKeyDown();  // a key or mouse button was pressed this frame
  // 0 left, 1 right, 2 middle.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector3 mousePosition();  // pixels, origin bottom left; z is 0
  static Vector2 mouseScrollDelta();
  // The first touch also moves the mouse and holds mouse button 0, as phones do (on by default).
  static inline bool simulateMouseWithTouches = true;

  // [SECTION] Touches
  static int touchCount();
  static Touch GetTouch(int index);  // index < touchCount(); a default touch otherwise
  static std::span<const Touch> touches();

  // [SECTION] On-screen controls
  // Holds or releases a virtual button (the UI's fire button holds "Fire1"). Called during
  // a frame it counts for that frame; between frames, for the next one.
  static void SetVirtualButton(std::string_view name, bool held);

  // [SECTION] For the UI
  static std::span<const PointerEvent> PointerEvents();
};

struct Cursor {
  static bool visible();
  static void SetVisible(bool visible);
  static CursorLockMode lockState();
  static void SetLockState(CursorLockMode mode);
};

// Feeds input into the current engine; applied at the start of the next frame, in order.
struct InputInjector {
  static void KeyDown(KeyCode key);
  static void KeyUp(KeyCode key);
  static void MouseMove(Vector2 position);
  static void MouseDown(int button);  // at the current mouse position
  static void MouseUp(int button);
  static void Scroll(Vector2 delta);
  static void TouchDown(int fingerId, Vector2 position);
  static void TouchMove(int fingerId, Vector2 position);
  static void TouchUp(int fingerId);
  static void TouchCancel(int fingerId);
  // Move to the point, press and release button 0 (one frame sees the whole click).
  static void Click(Vector2 position);
};

// [SECTION] The system behind the facades

struct RawInputEvent {
  enum class Kind { Key, MouseMove, Scroll, Touch, Virtual } kind = Kind::Key;
  KeyCode key = KeyCode::None;
  bool down = false;
  Vector2 position{0, 0};
  int fingerId = 0;  // the finger, or the index of a virtual button
  TouchPhase phase = TouchPhase::Began;
};

class InputSystem final : public EngineSystem {
 public:
  static constexpr SystemSlot kSlot = SystemSlot::Input;
  InputSystem();
  ~InputSystem() override;
  // The current engine's input system, added on first use.
  static InputSystem& Get() { return CurrentSystem<InputSystem>(); }
  // The current engine's input system if it has one.
  static InputSystem* Find() { return FindCurrentSystem<InputSystem>(); }

  // Called first in every BeginFrame; the window backend polls its events here.
  void SetEventSource(std::function<void()> pump) { pump_ = std::move(pump); }
  void Queue(const RawInputEvent& e) { queue_.push_back(e); }

  void BeginFrame() override;
  void EndFrame() override { inFrame_ = false; }

  // State read by the facades.
  struct KeyState {
    bool held = false;
    long downFrame = -1;
    long upFrame = -1;
  };
  const KeyState& Key(KeyCode k) const { return keys_[int(k)]; }
  long Frame() const { return frame_; }
  bool Held(KeyCode k) const { return keys_[int(k)].held; }
  bool Down(KeyCode k) const { return keys_[int(k)].downFrame == frame_; }
  bool Up(KeyCode k) const { return keys_[int(k)].upFrame == frame_; }
  Vector2 mousePosition() const { return mouse_; }
  Vector2 mouseDelta() const { return mouseDelta_; }
  Vector2 scroll() const { return scroll_; }
  const std::vector<Touch>& touches() const { return touches_; }
  const std::vector<PointerEvent>& pointerEvents() const { return pointerEvents_; }
  int AnyHeldCount() const { return heldCount_; }
  bool AnyDown() const { return anyDownFrame_ == frame_; }

  struct VirtualButton {
    std::string name;
    bool held = false;
    long downFrame = -1;
    long upFrame = -1;
  };
  void SetVirtualButton(std::string_view name, bool held);
  const VirtualButton* FindVirtual(std::string_view name) const;
  float SmoothedAxis(int axisIndex) const { return smoothed_[axisIndex]; }
  // True once per name: the caller logs the unknown name a single time.
  bool FirstUnknownName(std::string_view name);

  bool cursorVisible = true;
  CursorLockMode cursorLock = CursorLockMode::None;

 private:
  void Apply(const RawInputEvent& e);
  void SetKey(KeyCode k, bool down);
  void ApplyTouch(const RawInputEvent& e);
  void UpdateAxes();
  void SetVirtual(int index, bool held);

  std::function<void()> pump_;
  std::vector<RawInputEvent> queue_;
  std::vector<RawInputEvent> applying_;  // swapped with queue_ each frame (no allocation)
  std::vector<RawInputEvent> carry_;     // touch ends held back a frame (began and ended in one frame)
  std::vector<PointerEvent> pointerEvents_;
  std::vector<Touch> touches_;
  std::vector<VirtualButton> virtual_;
  KeyState keys_[kKeyCodeCount];
  std::vector<float> smoothed_;
  std::vector<std::string> unknownNames_;
  Vector2 mouse_{0, 0};
  Vector2 mouseDelta_{0, 0};
  Vector2 scroll_{0, 0};
  int primaryFinger_ = -1;  // the touch that drives the simulated mouse
  int heldCount_ = 0;
  long anyDownFrame_ = -1;
  long frame_ = 0;
  bool inFrame_ = false;
};

}  // namespace engine
