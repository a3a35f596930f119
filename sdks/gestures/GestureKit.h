#pragma once
// The touch-gesture kit: recognises taps and swipes of fingers (and of the mouse as
// finger -1 when no finger is down) and raises them as events. The game uses one of its
// switches, the compatibility with user-interface elements: while it is on, a finger
// that goes down over a UI element is left to the UI and yields no gesture.
//
// This is the local stand-in of the phone build's gesture SDK, with the same calls.
// What the game asked of the kit is recorded (GestureKit::Calls) for tests.
//
// Supports: tap, swipe (with direction), the UI-compatibility switch, a UI hit test
// supplied by the game. Does not support: pinch, twist, long press, multi-finger
// gestures (a second finger is tracked on its own).
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "sdks/common/CallRecord.h"

namespace gestures {

enum class GestureType { Tap, Swipe };

struct Gesture {
  GestureType type = GestureType::Tap;
  int fingerId = 0;                    // the engine's finger id; -1 for the mouse
  engine::Vector2 startPosition{0, 0}; // pixels, origin bottom left
  engine::Vector2 endPosition{0, 0};
  float seconds = 0;                   // real seconds from press to release
  engine::Vector2 Delta() const { return endPosition - startPosition; }
};

struct GestureSettings {
  float tapMaxSeconds = 0.3f;     // real seconds a tap may last
  float tapMaxDistance = 25.0f;   // pixels a tap may wander
  float swipeMinDistance = 80.0f; // pixels a swipe must cover
  float swipeMaxSeconds = 0.6f;   // real seconds a swipe may last
};

// The kit's process-wide settings, events and record of calls.
class GestureKit {
 public:
  // While on, fingers that go down over a UI element (by the hit test) make no gesture.
  static void SetUICompatibility(bool enabled);
  static bool IsUICompatibilityEnabled();
  // Whether a screen point lies over a UI element; the game supplies it (none: never).
  static void SetUiHitTest(std::function<bool(engine::Vector2)> test);
  static bool IsOverUi(engine::Vector2 screenPoint);

  static GestureSettings& Settings();
  static engine::Event<const Gesture&>& OnTap();
  static engine::Event<const Gesture&>& OnSwipe();

  // Every setting call the game made, in order (SetUICompatibility with its switch).
  static const sdks::CallRecord& Calls();
  // Back to the state of a fresh process (tests).
  static void Reset();
};

// The kit's scene driver: watches the fingers every frame and raises the gestures.
class GestureRecognizer final : public engine::Component {
 public:
  int TrackedFingerCount() const { return int(fingers_.size()); }

 protected:
  void OnUpdate() override;
  void OnDisable() override { fingers_.clear(); }

 private:
  struct Tracked {
    int id = 0;
    engine::Vector2 start{0, 0};
    engine::Vector2 last{0, 0};
    double startTime = 0;
    bool ignored = false;  // went down over the UI with compatibility on
  };
  void Begin(int id, engine::Vector2 position);
  void Move(int id, engine::Vector2 position);
  void End(int id, engine::Vector2 position);
  Tracked* FindFinger(int id);

  std::vector<Tracked> fingers_;
};

}  // namespace gestures
