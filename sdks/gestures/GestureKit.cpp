/*
 * Follows fingers from press to release and raises a tap or swipe event according to distance and
 * duration. Each frame the recognizer's OnUpdate turns touches, or the mouse when there are none,
 * into Begin, Move and End; End does the classifying. The thresholds, event lists, UI switch and
 * call record are shared by the whole process, while the tracked fingers belong to the component.
 */
#include "sdks/gestures/GestureKit.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace gestures {

namespace {

struct KitState {
  bool uiCompatibility = false;
  std::function<bool(engine::Vector2)> uiHitTest;
  GestureSettings settings;
  engine::Event<const Gesture&> onTap;
  engine::Event<const Gesture&> onSwipe;
  sdks::CallRecord calls;
};

KitState& State() {
  static KitState state;
  return state;
}

constexpr int kMouseFinger = -1;

}  // namespace

// [SECTION] GestureKit

void GestureKit::SetUICompatibility(bool enabled) {
  State().uiCompatibility = enabled;
  State().calls.Add("SetUICompatibility", enabled);
}

bool GestureKit::IsUICompatibilityEnabled() { return State().uiCompatibility; }

void GestureKit::SetUiHitTest(std::function<bool(engine::Vector2)> test) { State().uiHitTest = std::move(test); }

bool GestureKit::IsOverUi(engine::Vector2 screenPoint) {
  const auto& test = State().uiHitTest;
  // An unset test counts as not over the UI and is not called.
  return test && test(screenPoint);
}

GestureSettings& GestureKit::Settings() { return State().settings; }
engine::Event<const Gesture&>& GestureKit::OnTap() { return State().onTap; }
engine::Event<const Gesture&>& GestureKit::OnSwipe() { return State().onSwipe; }
const sdks::CallRecord& GestureKit::Calls() { return State().calls; }

// This drops event subscribers and the hit test as well, so they must be registered again. Fingers
// already tracked by a recognizer are untouched.
void GestureKit::Reset() { State() = KitState{}; }

// [SECTION] GestureRecognizer

GestureRecognizer::Tracked* GestureRecognizer::FindFinger(int id) {
  for (Tracked& f : fingers_)
    if (f.id == id) return &f;
  return nullptr;
}

void GestureRecognizer::Begin(int id, engine::Vector2 position) {
  Tracked t;
  t.id = id;
  t.start = t.last = position;
  t.startTime = engine::Time::realtimeSinceStartup;
  // The switch is read when the finger goes down: a finger keeps its verdict.
  t.ignored = GestureKit::IsUICompatibilityEnabled() && GestureKit::IsOverUi(position);
  // A repeated press with the same id restarts its entry, which keeps one entry per id, as
  // FindFinger expects.
  if (Tracked* old = FindFinger(id))
    *old = t;
  else
    fingers_.push_back(t);
}

void GestureRecognizer::Move(int id, engine::Vector2 position) {
  if (Tracked* f = FindFinger(id)) f->last = position;
}

void GestureRecognizer::End(int id, engine::Vector2 position) {
  Tracked* f = FindFinger(id);
  if (!f) return;
  // Copied because the erase below invalidates the pointer into fingers_.
  Tracked t = *f;
  std::erase_if(fingers_, [id](const Tracked& x) { return x.id == id; });
  if (t.ignored) return;
  Gesture g;
  g.fingerId = id;
  g.startPosition = t.start;
  g.endPosition = position;
  g.seconds = float(engine::Time::realtimeSinceStartup - t.startTime);
  // With the default settings, 20 pixels in 0.2 s is a tap and 100 pixels in 0.5 s is a swipe. A
  // drag of 50 pixels, or a press held for 0.7 s, matches neither and raises nothing.
  const GestureSettings& s = GestureKit::Settings();
  float distance = glm::length(g.Delta());
  // Handlers run after the finger is forgotten, so they may disable the recognizer.
  if (distance <= s.tapMaxDistance && g.seconds <= s.tapMaxSeconds) {
    g.type = GestureType::Tap;
    GestureKit::OnTap().Invoke(g);
  } else if (distance >= s.swipeMinDistance && g.seconds <= s.swipeMaxSeconds) {
    g.type = GestureType::Swipe;
    GestureKit::OnSwipe().Invoke(g);
  }
}

void GestureRecognizer::OnUpdate() {
  using engine::Input;
  using engine::TouchPhase;
  for (const engine::Touch& t : Input::touches()) {
    switch (t.phase) {
      case TouchPhase::Began: Begin(t.fingerId, t.position); break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary: Move(t.fingerId, t.position); break;
      case TouchPhase::Ended: End(t.fingerId, t.position); break;
      // A cancelled touch is forgotten without being classified, so no event follows.
      case TouchPhase::Canceled: std::erase_if(fingers_, [&t](const Tracked& x) { return x.id == t.fingerId; }); break;
    }
  }
  // The mouse is a finger only when no real finger is down (touches also move the mouse).
  engine::Vector2 mouse(Input::mousePosition());
  if (Input::touchCount() == 0 && Input::GetMouseButtonDown(0)) Begin(kMouseFinger, mouse);
  // Runs after the press check, so a press and release within one frame still ends properly. A
  // mouse drag already begun is followed even if a touch appears meanwhile.
  if (FindFinger(kMouseFinger)) {
    if (Input::GetMouseButtonUp(0))
      End(kMouseFinger, mouse);
    else
      Move(kMouseFinger, mouse);
  }
}

}  // namespace gestures
