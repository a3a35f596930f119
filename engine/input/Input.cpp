/*
 * Turns queued raw input into per-frame state that game code polls. Injected events and those of
 * the pump wait in a queue; BeginFrame takes the whole batch, applies it in order and then moves
 * the keyboard axes. Presses and releases are stamped with the frame number, which tells a change
 * made this frame from an older one. Time::frameCount and Time::unscaledDeltaTime must therefore
 * be up to date before BeginFrame runs. The Input and Cursor functions read and write the one
 * InputSystem and hold no state of their own here.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

namespace {

// [SECTION] Button and axis tables

struct ButtonDef {
  std::string_view name;
  // Either key works the button; None marks an unused second key.
  KeyCode a, b;
};
constexpr std::array<ButtonDef, 6> kButtons{{
    {"Fire1", KeyCode::Mouse0, KeyCode::LeftControl},
    {"Fire2", KeyCode::Mouse1, KeyCode::LeftAlt},
    {"Fire3", KeyCode::Mouse2, KeyCode::LeftShift},
    {"Jump", KeyCode::Space, KeyCode::None},
    {"Submit", KeyCode::Return, KeyCode::KeypadEnter},
    {"Cancel", KeyCode::Escape, KeyCode::None},
}};

enum class AxisSource { Keys, MouseX, MouseY, Wheel };
struct AxisDef {
  std::string_view name;
  AxisSource source;
  // Either key of a pair is enough. Mouse and wheel axes leave all four at None.
  KeyCode neg1, neg2, pos1, pos2;
};
constexpr float kAxisSensitivity = 3.0f;  // units per second towards a held direction
constexpr float kAxisGravity = 3.0f;      // units per second back to rest
constexpr float kMouseAxisScale = 0.1f;   // per pixel, per wheel step
constexpr std::array<AxisDef, 5> kAxes{{
    {"Horizontal", AxisSource::Keys, KeyCode::A, KeyCode::LeftArrow, KeyCode::D, KeyCode::RightArrow},
    {"Vertical", AxisSource::Keys, KeyCode::S, KeyCode::DownArrow, KeyCode::W, KeyCode::UpArrow},
    {"Mouse X", AxisSource::MouseX, KeyCode::None, KeyCode::None, KeyCode::None, KeyCode::None},
    {"Mouse Y", AxisSource::MouseY, KeyCode::None, KeyCode::None, KeyCode::None, KeyCode::None},
    {"Mouse ScrollWheel", AxisSource::Wheel, KeyCode::None, KeyCode::None, KeyCode::None, KeyCode::None},
}};

const ButtonDef* FindButton(std::string_view name) {
  for (const ButtonDef& b : kButtons)
    if (b.name == name) return &b;
  return nullptr;
}
// The index is also the axis's slot in smoothed_, which has one entry per row of kAxes.
int FindAxis(std::string_view name) {
  for (size_t i = 0; i < kAxes.size(); ++i)
    if (kAxes[i].name == name) return int(i);
  return -1;
}

// Other numbers give None, which SetKey ignores and the injector does not queue.
KeyCode MouseKey(int button) {
  switch (button) {
    case 0: return KeyCode::Mouse0;
    case 1: return KeyCode::Mouse1;
    case 2: return KeyCode::Mouse2;
    default: return KeyCode::None;
  }
}

// Injected input changes nothing at once; it takes effect in the next BeginFrame.
void QueueEvent(const RawInputEvent& e) { InputSystem::Get().Queue(e); }

}  // namespace

// [SECTION] InputSystem

InputSystem::InputSystem() : smoothed_(kAxes.size(), 0.0f) {
  // Both queues reserve the same room because BeginFrame swaps their buffers; ordinary frames then
  // need no allocation.
  queue_.reserve(64);
  applying_.reserve(64);
  pointerEvents_.reserve(32);
  touches_.reserve(10);
}

InputSystem::~InputSystem() = default;

void InputSystem::BeginFrame() {
  // Taken before any event is applied, since SetKey and SetVirtual stamp changes with it.
  frame_ = Time::frameCount;
  inFrame_ = true;
  // Touches that ended last frame go; the others rest until they move.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {0, 0};
  }
  // Touch ends held back by ApplyTouch go in after the reset above, which would otherwise turn
  // them into Stationary. The touch shows its end for this frame and is erased at the start of the
  // next.
  for (const RawInputEvent& c : carry_)
    for (Touch& t : touches_)
      if (t.fingerId == c.fingerId) {
        t.phase = c.phase;
        t.position = c.position;
      }
  carry_.clear();
  pointerEvents_.clear();
  mouseDelta_ = {0, 0};
  scroll_ = {0, 0};

  // Runs before the swap, so events the pump queues still count in this frame.
  if (pump_) pump_();
  // Anything queued while the batch is applied lands in the other buffer and waits for the next
  // frame, so the list being walked does not change.
  applying_.swap(queue_);
  for (const RawInputEvent& e : applying_) Apply(e);
  applying_.clear();
  // Comes after the events, so a key pressed in this batch already moves its axis.
  UpdateAxes();
}

void InputSystem::Apply(const RawInputEvent& e) {
  switch (e.kind) {
    case RawInputEvent::Kind::Key: {
      SetKey(e.key, e.down);
      // Mouse buttons also become pointer events, with the ids -1, -2 and -3 for buttons 0, 1 and
      // 2, at the last known mouse position.
      int button = e.key == KeyCode::Mouse0 ? 0 : e.key == KeyCode::Mouse1 ? 1 : e.key == KeyCode::Mouse2 ? 2 : -1;
      if (button >= 0)
        pointerEvents_.push_back({-1 - button, e.down ? PointerAction::Down : PointerAction::Up, mouse_});
      break;
    }
    case RawInputEvent::Kind::MouseMove:
      // Must come before mouse_ is overwritten. Several moves in a frame add up: x from 10 to 15
      // to 12 gives 5 - 3 = 2.
      mouseDelta_ += e.position - mouse_;
      mouse_ = e.position;
      pointerEvents_.push_back({kMouseLeftPointer, PointerAction::Move, mouse_});
      break;
    case RawInputEvent::Kind::Scroll:
      scroll_ += e.position;
      break;
    case RawInputEvent::Kind::Touch:
      ApplyTouch(e);
      break;
    case RawInputEvent::Kind::Virtual:
      // For virtual buttons the fingerId field carries the index into virtual_.
      SetVirtual(e.fingerId, e.down);
      break;
  }
}

void InputSystem::SetKey(KeyCode k, bool down) {
  if (k == KeyCode::None || int(k) >= kKeyCodeCount) return;
  KeyState& s = keys_[int(k)];
  // Only real changes count: a repeated down neither renews downFrame nor raises heldCount_, which
  // stays the number of held keys. A press and release in one batch both get this frame's stamp,
  // so a quick tap leaves its mark although held is false again.
  if (down && !s.held) {
    s.held = true;
    s.downFrame = frame_;
    anyDownFrame_ = frame_;
    ++heldCount_;
  } else if (!down && s.held) {
    s.held = false;
    s.upFrame = frame_;
    --heldCount_;
  }
}

void InputSystem::ApplyTouch(const RawInputEvent& e) {
  // Looked up once for all phases; only Began accepts a finger that is not in the list.
  auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == e.fingerId; });
  bool primary = e.fingerId == primaryFinger_;
  switch (e.phase) {
    case TouchPhase::Began:
      if (it != touches_.end()) touches_.erase(it);  // a stale finger: start over
      touches_.push_back({e.fingerId, e.position, {0, 0}, TouchPhase::Began});
      pointerEvents_.push_back({e.fingerId, PointerAction::Down, e.position});
      // The first finger down while there is no primary one becomes primary and, if simulation is
      // on, acts as the left mouse button. Later fingers do not move the mouse.
      if (primaryFinger_ < 0) {
        primaryFinger_ = e.fingerId;
        if (Input::simulateMouseWithTouches) {
          // The jump to the finger counts as mouse movement: from x 100 to a touch at 300 adds
          // 200.
          mouseDelta_ += e.position - mouse_;
          mouse_ = e.position;
          SetKey(KeyCode::Mouse0, true);
        }
      }
      break;
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
      if (it == touches_.end()) return;
      // Adds up over the frame's moves; BeginFrame sets it back to zero.
      it->deltaPosition += e.position - it->position;
      it->position = e.position;
      // A touch that moves in the frame it began keeps reporting Began, so a script does not miss
      // the start.
      if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
      pointerEvents_.push_back({e.fingerId, PointerAction::Move, e.position});
      if (primary && Input::simulateMouseWithTouches) {
        mouseDelta_ += e.position - mouse_;
        mouse_ = e.position;
      }
      break;
    case TouchPhase::Ended:
    case TouchPhase::Canceled: {
      if (it == touches_.end()) return;
      // The last stored position is used, not the event's: TouchUp and TouchCancel send {0, 0}.
      Vector2 at = it->position;
      // A touch that began this frame reports Began now and its end next frame, so a
      // script polling phases sees both; the UI gets the release at once.
      if (it->phase == TouchPhase::Began)
        carry_.push_back({RawInputEvent::Kind::Touch, KeyCode::None, false, at, e.fingerId, e.phase});
      else
        it->phase = e.phase;
      pointerEvents_.push_back(
          {e.fingerId, e.phase == TouchPhase::Ended ? PointerAction::Up : PointerAction::Cancel, at});
      if (primary) {
        // No finger still down is promoted; the next touch to begin becomes primary.
        primaryFinger_ = -1;
        if (Input::simulateMouseWithTouches) SetKey(KeyCode::Mouse0, false);
      }
      break;
    }
  }
}

void InputSystem::UpdateAxes() {
  // Real time, so the axes keep moving while timeScale is 0.
  float dt = Time::unscaledDeltaTime;
  for (size_t i = 0; i < kAxes.size(); ++i) {
    const AxisDef& a = kAxes[i];
    // Mouse and wheel slots stay at 0; QueryAxis computes those axes directly.
    if (a.source != AxisSource::Keys) continue;
    // The difference of two bools: 1, -1, or 0 when both directions are held. Both keys of one
    // direction still give 1.
    float raw = float((Held(a.pos1) || Held(a.pos2)) - (Held(a.neg1) || Held(a.neg2)));
    float& v = smoothed_[i];
    if (raw != 0) {
      if (v != 0 && (raw > 0) != (v > 0)) v = 0;  // snap through zero on a reversal
      // With a dt of 0.02 a held key moves the axis by 0.06 a frame, so going from 0 to 1 takes 17
      // frames. A reversal at -0.5 goes to 0 above and ends this frame at 0.06.
      v = MoveTowards(v, raw, kAxisSensitivity * dt);
    } else {
      v = MoveTowards(v, 0.0f, kAxisGravity * dt);
    }
  }
}

void InputSystem::SetVirtualButton(std::string_view name, bool held) {
  int index = -1;
  for (size_t i = 0; i < virtual_.size(); ++i)
    if (virtual_[i].name == name) index = int(i);
  // The first use of a name creates its button, even when called with held false, and from then on
  // QueryButton knows the name.
  if (index < 0) {
    virtual_.push_back({std::string(name)});
    index = int(virtual_.size()) - 1;
  }
  // Once frames have begun the change applies at once, so code that runs later in the same frame
  // sees it. Before that frame_ is not a valid stamp, so the change waits in the queue. The queue
  // holds an index, which stays right when virtual_ grows.
  if (inFrame_)
    SetVirtual(index, held);
  else
    queue_.push_back({RawInputEvent::Kind::Virtual, KeyCode::None, held, {0, 0}, index});
}

void InputSystem::SetVirtual(int index, bool held) {
  VirtualButton& v = virtual_[index];
  // Same rule as in SetKey: repeating the current state does not renew the stamp, so calling this
  // every frame with held true gives a single press.
  if (held && !v.held) {
    v.held = true;
    v.downFrame = frame_;
  } else if (!held && v.held) {
    v.held = false;
    v.upFrame = frame_;
  }
}

const InputSystem::VirtualButton* InputSystem::FindVirtual(std::string_view name) const {
  for (const VirtualButton& v : virtual_)
    if (v.name == name) return &v;
  return nullptr;
}

// Also records the name, so a script polling a wrong name every frame logs one error. Buttons and
// axes share the list.
bool InputSystem::FirstUnknownName(std::string_view name) {
  for (const std::string& n : unknownNames_)
    if (n == name) return false;
  unknownNames_.emplace_back(name);
  return true;
}

// [SECTION] Input facade

namespace {
enum class Query { Held, Down, Up };

bool QueryButton(std::string_view name, Query q) {
  InputSystem& in = InputSystem::Get();
  const ButtonDef* def = FindButton(name);
  const InputSystem::VirtualButton* v = in.FindVirtual(name);
  // A virtual button is enough by itself; its name need not be in kButtons.
  if (!def && !v) {
    if (in.FirstUnknownName(name)) Log::Error("Input button " + std::string(name) + " is not set up");
    return false;
  }
  auto key = [&](KeyCode k) {
    if (k == KeyCode::None) return false;
    return q == Query::Held ? in.Held(k) : q == Query::Down ? in.Down(k) : in.Up(k);
  };
  // Keys and the virtual button of the same name are alternatives: either one can answer the query
  // with true.
  if (def && (key(def->a) || key(def->b))) return true;
  if (!v) return false;
  // Down and Up hold only in the frame whose number was stamped.
  return q == Query::Held ? v->held : (q == Query::Down ? v->downFrame : v->upFrame) == in.Frame();
}

float QueryAxis(std::string_view name, bool raw) {
  InputSystem& in = InputSystem::Get();
  int i = FindAxis(name);
  if (i < 0) {
    if (in.FirstUnknownName(name)) Log::Error("Input axis " + std::string(name) + " is not set up");
    return 0;
  }
  const AxisDef& a = kAxes[i];
  switch (a.source) {
    case AxisSource::Keys:
      // The smoothed value was fixed in BeginFrame; the raw one below is worked out from the keys
      // on each call.
      if (!raw) return in.SmoothedAxis(i);
      return float((in.Held(a.pos1) || in.Held(a.pos2)) - (in.Held(a.neg1) || in.Held(a.neg2)));
    // Mouse and wheel axes ignore the raw flag. They are movement per frame, so 30 pixels give
    // 3.0, and must not be multiplied by the frame time again.
    case AxisSource::MouseX: return in.mouseDelta().x * kMouseAxisScale;
    case AxisSource::MouseY: return in.mouseDelta().y * kMouseAxisScale;
    case AxisSource::Wheel: return in.scroll().y * kMouseAxisScale;
  }
  return 0;
}
}  // namespace

bool Input::GetButton(std::string_view name) { return QueryButton(name, Query::Held); }
bool Input::GetButtonDown(std::string_view name) { return QueryButton(name, Query::Down); }
bool Input::GetButtonUp(std::string_view name) { return QueryButton(name, Query::Up); }
float Input::GetAxis(std::string_view name) { return QueryAxis(name, false); }
float Input::GetAxisRaw(std::string_view name) { return QueryAxis(name, true); }

bool Input::GetKey(KeyCode key) { return InputSystem::Get().Held(key); }
bool Input::GetKeyDown(KeyCode key) { return InputSystem::Get().Down(key); }
bool Input::GetKeyUp(KeyCode key) { return InputSystem::Get().Up(key); }
bool Input::anyKey() { return InputSystem::Get().AnyHeldCount() > 0; }
bool Input::anyKeyDown() { return InputSystem::Get().AnyDown(); }
bool Input::GetMouseButton(int button) { return GetKey(MouseKey(button)); }
bool Input::GetMouseButtonDown(int button) { return GetKeyDown(MouseKey(button)); }
bool Input::GetMouseButtonUp(int button) { return GetKeyUp(MouseKey(button)); }
Vector3 Input::mousePosition() {
  Vector2 m = InputSystem::Get().mousePosition();
  return {m.x, m.y, 0};
}
Vector2 Input::mouseScrollDelta() { return InputSystem::Get().scroll(); }

int Input::touchCount() { return int(InputSystem::Get().touches().size()); }
Touch Input::GetTouch(int index) {
  const auto& t = InputSystem::Get().touches();
  // An index out of range gives a default Touch, so a loop running past touchCount reads no
  // foreign memory.
  if (index < 0 || index >= int(t.size())) return {};
  return t[index];
}
// The span looks into the live list, which BeginFrame edits, so it must not be kept beyond the
// frame.
std::span<const Touch> Input::touches() { return InputSystem::Get().touches(); }
void Input::SetVirtualButton(std::string_view name, bool held) { InputSystem::Get().SetVirtualButton(name, held); }
// BeginFrame empties this list before it applies new events, so read it within the frame.
std::span<const PointerEvent> Input::PointerEvents() { return InputSystem::Get().pointerEvents(); }

bool Cursor::visible() { return InputSystem::Get().cursorVisible; }
void Cursor::SetVisible(bool visible) { InputSystem::Get().cursorVisible = visible; }
CursorLockMode Cursor::lockState() { return InputSystem::Get().cursorLock; }
void Cursor::SetLockState(CursorLockMode mode) { InputSystem::Get().cursorLock = mode; }

// [SECTION] Injection

void InputInjector::KeyDown(KeyCode key) { QueueEvent({RawInputEvent::Kind::Key, key, true}); }
void InputInjector::KeyUp(KeyCode key) { QueueEvent({RawInputEvent::Kind::Key, key, false}); }
void InputInjector::MouseMove(Vector2 position) {
  QueueEvent({RawInputEvent::Kind::MouseMove, KeyCode::None, false, position});
}
void InputInjector::MouseDown(int button) {
  // A button outside 0 to 2 queues nothing.
  if (KeyCode k = MouseKey(button); k != KeyCode::None) KeyDown(k);
}
void InputInjector::MouseUp(int button) {
  if (KeyCode k = MouseKey(button); k != KeyCode::None) KeyUp(k);
}
void InputInjector::Scroll(Vector2 delta) { QueueEvent({RawInputEvent::Kind::Scroll, KeyCode::None, false, delta}); }
void InputInjector::TouchDown(int fingerId, Vector2 position) {
  QueueEvent({RawInputEvent::Kind::Touch, KeyCode::None, true, position, fingerId, TouchPhase::Began});
}
void InputInjector::TouchMove(int fingerId, Vector2 position) {
  QueueEvent({RawInputEvent::Kind::Touch, KeyCode::None, true, position, fingerId, TouchPhase::Moved});
}
void InputInjector::TouchUp(int fingerId) {
  QueueEvent({RawInputEvent::Kind::Touch, KeyCode::None, false, {0, 0}, fingerId, TouchPhase::Ended});
}
void InputInjector::TouchCancel(int fingerId) {
  QueueEvent({RawInputEvent::Kind::Touch, KeyCode::None, false, {0, 0}, fingerId, TouchPhase::Canceled});
}
// The move is queued first so that the press lands at the new position. All three normally fall
// into one batch, so press and release carry the same frame and the button is no longer held when
// scripts look.
void InputInjector::Click(Vector2 position) {
  MouseMove(position);
  MouseDown(0);
  MouseUp(0);
}

}  // namespace engine
