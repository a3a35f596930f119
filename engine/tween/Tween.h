#pragma once
// Tweens: one property of one target moved from a start value to an end value over a
// duration, with easing, in game time or real time (a fade during a pause, time scale
// 0.01, still runs in real time). A `Tween` describes the move and `Play()` starts it;
// the `TweenHandle` it returns stops or finishes it early. The tween system advances
// every running tween once a frame, in the engine's animation phase (after routines,
// before OnLateUpdate), and raises each one's end event there, once.
//
// A tween dies with its target: once the target object or component is destroyed the
// tween stops without its end event. A new tween of the same property of the same target
// replaces the running one (also without its end event). Running tweens live in a pool
// of reused slots: the steady state allocates nothing per frame.
//
// Supports: alpha and colour of a UI graphic, alpha of a canvas group, local and world
// position and local scale of a transform, the anchored position of a UI rectangle, the
// fill amount of an image. Does not support: rotation, loops, sequences of tweens (a
// `TweenSet` runs several at once; chain by the end event).
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {

class Graphic;
class Image;
class CanvasGroup;
class UiRect;

// One dispatch table (Tween.cpp) holds each easing's name and curve.
enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, OutBack };
// The eased progress at t (clamped to 0..1): 0 at 0 and 1 at 1; OutBack overshoots 1 on the way.
float Evaluate(Ease ease, float t);
std::string_view EaseName(Ease ease);

enum class TweenClock { Game, Real };

enum class TweenProperty { Alpha, Color, LocalPosition, Position, AnchoredPosition, LocalScale, FillAmount };

class TweenHandle {
 public:
  TweenHandle() = default;
  // Moving or waiting out its delay, with its target alive.
  bool IsActive() const;
  // Stops where it is; no end event.
  void Kill();
  // Jumps to the end value now; the end event follows in this frame's animation phase
  // (or the next frame's when that has passed).
  void Complete();

 private:
  friend class TweenSystem;
  TweenHandle(std::uint32_t system, std::uint32_t slot, std::uint32_t generation)
      : system_(system), slot_(slot), generation_(generation) {}
  std::uint32_t system_ = 0;  // 0: empty
  std::uint32_t slot_ = 0;
  std::uint32_t generation_ = 0;
};

class Tween {
 public:
  Tween() = default;  // empty: playing it does nothing

  // [SECTION] What moves (to the end value; from the value it has when the tween starts
  // moving unless From says otherwise)
  static Tween Alpha(Graphic* graphic, float to);
  static Tween Alpha(CanvasGroup* group, float to);
  static Tween ColorTo(Graphic* graphic, Color to);
  static Tween LocalPosition(Transform* transform, Vector3 to);
  static Tween Position(Transform* transform, Vector3 to);
  static Tween LocalScale(Transform* transform, Vector3 to);
  static Tween AnchoredPosition(UiRect* rect, Vector2 to);
  static Tween FillAmount(Image* image, float to);

  // [SECTION] How (each returns the tween, to chain). A From of the wrong kind for the
  // property (a colour for a scale) is a programming error: it asserts and is ignored.
  Tween& From(float value);
  Tween& From(Vector2 value);
  Tween& From(Vector3 value);
  Tween& From(Color value);
  Tween& Over(float seconds);  // default 0.3; 0 jumps to the end
  Tween& Delay(float seconds);  // before it starts moving; the start value is applied then
  Tween& Using(Ease ease);     // default OutQuad
  Tween& InRealTime();         // counts real seconds, untouched by the time scale
  Tween& InGameTime();         // the default
  // Once, when the end value is reached. The tween lives with its target, not with the
  // handler's owner: a handler that reaches another component holds it by Ref<T>.
  Tween& OnComplete(std::function<void()> handler);

  // Starts the tween (applying its start value at once when it has no delay).
  TweenHandle Play() const;

  TweenProperty property() const { return property_; }
  float duration() const { return duration_; }
  float delay() const { return delay_; }
  Ease ease() const { return ease_; }
  TweenClock clock() const { return clock_; }
  const std::function<void()>& onComplete() const { return onComplete_; }
  // Describes a move of a target that is still alive.
  bool HasTarget() const { return kind_ != Kind::None && bool(life_); }
  // The object the target sits on (null once it is gone).
  GameObject* gameObject() const;

 private:
  friend class TweenSystem;
  enum class Kind : std::uint8_t { None, Graphic, CanvasGroup, Image, UiRect, Transform };
  Tween(TweenProperty property, Kind kind, Object* life, GameObject* object, void* target, Vector4 to);
  Tween& SetFrom(Vector4 value, int components);
  bool SameTarget(const Tween& o) const { return target_ == o.target_ && kind_ == o.kind_ && property_ == o.property_; }

  TweenProperty property_ = TweenProperty::Alpha;
  Kind kind_ = Kind::None;
  Ref<Object> life_;          // the target's own life (component or object)
  Ref<GameObject> object_;
  void* target_ = nullptr;    // Graphic, CanvasGroup, Image, UiRect or Transform by property
  Vector4 to_{0};
  Vector4 from_{0};
  bool hasFrom_ = false;
  float duration_ = 0.3f;
  float delay_ = 0;
  Ease ease_ = Ease::OutQuad;
  TweenClock clock_ = TweenClock::Game;
  std::function<void()> onComplete_;
};

// The engine system that runs the tweens (added on first use).
class TweenSystem final : public EngineSystem {
 public:
  static constexpr SystemSlot kSlot = SystemSlot::Tween;
  TweenSystem();
  static TweenSystem& Get() { return CurrentSystem<TweenSystem>(); }
  static TweenSystem* Find() { return FindCurrentSystem<TweenSystem>(); }

  TweenHandle Play(Tween tween);
  // Stops every tween whose target sits on the object (its transform or one of its
  // components); with `complete`, each jumps to its end and raises its end event.
  void KillTweensOf(const GameObject* object, bool complete = false);
  void KillAll();
  int ActiveCount() const;
  // Slots in the pool, running or free (it grows only when more tweens run at once).
  int SlotCount() const { return int(slots_.size()); }

  void Animate(float gameDelta) override;

 private:
  friend class TweenHandle;
  struct Slot {
    Tween tween;
    Vector4 start{0};
    double elapsed = 0;       // seconds of its clock, delay included
    long startFrame = 0;      // the frame it was played in does not advance it
    std::uint32_t generation = 0;
    bool active = false;
    bool begun = false;       // the delay is over and the start value taken
    bool completing = false;  // Complete() asked for the end
  };
  Slot* Resolve(const TweenHandle& h);
  void CompleteSlot(Slot& s);
  void Begin(Slot& s);
  void Apply(Slot& s, float progress);
  void Free(Slot& s);
  void Finish(Slot& s);

  std::uint32_t serial_;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> freeSlots_;
  std::vector<std::function<void()>> finished_;  // end events of this frame, raised after the walk
};

}  // namespace engine
