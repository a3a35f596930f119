/*
 * Tween is a description built by chained calls; Play copies it into a slot of TweenSystem, and
 * Animate advances the slots once a frame. A slot first reads its start value in Begin, then Apply
 * blends from there to the target value and writes it to the object. Finished slots are reused,
 * and a TweenHandle finds its own by system serial, index and generation. End events are gathered
 * in finished_ and raised after the walk over the slots.
 */
#include "engine/tween/Tween.h"

#include <atomic>
#include <cassert>

#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"

namespace engine {

namespace {

// On the virtual clock 60 steps of 1/60 s may add up to a hair under a second.
constexpr double kEpsilon = 1e-6;

// [SECTION] Easing

float EaseLinear(float t) { return t; }
float EaseInQuad(float t) { return t * t; }
float EaseOutQuad(float t) { return 1 - (1 - t) * (1 - t); }
// The halves meet at t = 0.5, where both give 0.5.
float EaseInOutQuad(float t) {
  float u = -2 * t + 2;
  return t < 0.5f ? 2 * t * t : 1 - u * u / 2;
}
float EaseInCubic(float t) { return t * t * t; }
float EaseOutCubic(float t) {
  float u = 1 - t;
  return 1 - u * u * u;
}
float EaseInOutCubic(float t) {
  float u = -2 * t + 2;
  return t < 0.5f ? 4 * t * t * t : 1 - u * u * u / 2;
}
// Passes 1 before settling back: t = 0.6 gives about 1.099.
float EaseOutBack(float t) {
  constexpr float c1 = 1.70158f, c3 = c1 + 1;  // the customary overshoot, about 10 %
  float u = t - 1;
  return 1 + c3 * u * u * u + c1 * u * u;
}

struct EaseEntry {
  Ease ease;
  std::string_view name;
  float (*curve)(float);
};
constexpr EaseEntry kEases[] = {
    {Ease::Linear, "Linear", EaseLinear},       {Ease::InQuad, "InQuad", EaseInQuad},
    {Ease::OutQuad, "OutQuad", EaseOutQuad},    {Ease::InOutQuad, "InOutQuad", EaseInOutQuad},
    {Ease::InCubic, "InCubic", EaseInCubic},    {Ease::OutCubic, "OutCubic", EaseOutCubic},
    {Ease::InOutCubic, "InOutCubic", EaseInOutCubic}, {Ease::OutBack, "OutBack", EaseOutBack},
};

// A value that is not in the table gets the first entry, Linear.
const EaseEntry& EntryOf(Ease ease) {
  for (const EaseEntry& e : kEases)
    if (e.ease == ease) return e;
  return kEases[0];
}

// Each system takes its own number, so a handle from one engine's system does not resolve in
// another's.
std::atomic<std::uint32_t> nextSerial{1};

}  // namespace

// Progress is clamped, but the result may leave 0 to 1 on the way, as OutBack does.
float Evaluate(Ease ease, float t) {
  t = Clamp01(t);
  // The ends are exact whatever the curve's rounding.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return EntryOf(ease).curve(t);
}

std::string_view EaseName(Ease ease) { return EntryOf(ease).name; }

// [SECTION] Tween

Tween::Tween(TweenProperty property, Kind kind, Object* life, GameObject* object, void* target, Vector4 to)
    : property_(property), kind_(kind), life_(life), object_(object), target_(target), to_(to) {}

// As in the other factories, a null target gives an empty tween, so a chain of calls on it still
// works. The first object passed is the one whose death ends the tween.
Tween Tween::Alpha(Graphic* g, float to) {
  if (!g) return {};
  return Tween(TweenProperty::Alpha, Kind::Graphic, g, g->gameObject(), g, Vector4(to, 0, 0, 0));
}
Tween Tween::Alpha(CanvasGroup* group, float to) {
  if (!group) return {};
  return Tween(TweenProperty::Alpha, Kind::CanvasGroup, group, group->gameObject(), group, Vector4(to, 0, 0, 0));
}
Tween Tween::ColorTo(Graphic* g, Color to) {
  if (!g) return {};
  return Tween(TweenProperty::Color, Kind::Graphic, g, g->gameObject(), g, Vector4(to.r, to.g, to.b, to.a));
}
// Transform tweens watch the game object for life and keep the Transform as the target to write
// to.
Tween Tween::LocalPosition(Transform* t, Vector3 to) {
  if (!t) return {};
  return Tween(TweenProperty::LocalPosition, Kind::Transform, t->gameObject(), t->gameObject(), t, Vector4(to, 0));
}
Tween Tween::Position(Transform* t, Vector3 to) {
  if (!t) return {};
  return Tween(TweenProperty::Position, Kind::Transform, t->gameObject(), t->gameObject(), t, Vector4(to, 0));
}
Tween Tween::LocalScale(Transform* t, Vector3 to) {
  if (!t) return {};
  return Tween(TweenProperty::LocalScale, Kind::Transform, t->gameObject(), t->gameObject(), t, Vector4(to, 0));
}
Tween Tween::AnchoredPosition(UiRect* rect, Vector2 to) {
  if (!rect) return {};
  return Tween(TweenProperty::AnchoredPosition, Kind::UiRect, rect, rect->gameObject(), rect, Vector4(to, 0, 0));
}
Tween Tween::FillAmount(Image* image, float to) {
  if (!image) return {};
  return Tween(TweenProperty::FillAmount, Kind::Image, image, image->gameObject(), image, Vector4(to, 0, 0, 0));
}

namespace {
// The number of vector components a property uses, against which SetFrom checks the type of a
// start value.
int ComponentsOf(TweenProperty p) {
  switch (p) {
    case TweenProperty::Alpha:
    case TweenProperty::FillAmount: return 1;
    case TweenProperty::AnchoredPosition: return 2;
    case TweenProperty::LocalPosition:
    case TweenProperty::Position:
    case TweenProperty::LocalScale: return 3;
    case TweenProperty::Color: return 4;
  }
  return 0;
}
}  // namespace

// A value of the wrong kind trips the assert; where asserts are off it is ignored, and the tween
// starts from the target's current value. An empty tween takes any kind.
Tween& Tween::SetFrom(Vector4 value, int components) {
  bool fits = kind_ == Kind::None || ComponentsOf(property_) == components;
  assert(fits && "Tween::From takes a value of the property's kind (float, Vector2, Vector3 or Color)");
  if (fits) {
    from_ = value;
    hasFrom_ = true;
  }
  return *this;
}
Tween& Tween::From(float v) { return SetFrom(Vector4(v, 0, 0, 0), 1); }
Tween& Tween::From(Vector2 v) { return SetFrom(Vector4(v, 0, 0), 2); }
Tween& Tween::From(Vector3 v) { return SetFrom(Vector4(v, 0), 3); }
Tween& Tween::From(Color c) { return SetFrom(Vector4(c.r, c.g, c.b, c.a), 4); }
Tween& Tween::Over(float seconds) {
  // Negative times count as 0, which makes the tween jump to its end.
  duration_ = seconds > 0 ? seconds : 0;
  return *this;
}
Tween& Tween::Delay(float seconds) {
  delay_ = seconds > 0 ? seconds : 0;
  return *this;
}
Tween& Tween::Using(Ease ease) {
  ease_ = ease;
  return *this;
}
Tween& Tween::InRealTime() {
  clock_ = TweenClock::Real;
  return *this;
}
Tween& Tween::InGameTime() {
  clock_ = TweenClock::Game;
  return *this;
}
Tween& Tween::OnComplete(std::function<void()> handler) {
  onComplete_ = std::move(handler);
  return *this;
}

// Passes a copy, so one description can be played several times.
TweenHandle Tween::Play() const { return TweenSystem::Get().Play(*this); }

GameObject* Tween::gameObject() const { return life_ ? object_.Get() : nullptr; }

// [SECTION] TweenHandle

bool TweenHandle::IsActive() const {
  // Find, not Get: asking about a handle should not create a system. The target is checked as
  // well, because a slot whose target died stays in use until the next Animate.
  TweenSystem* system = TweenSystem::Find();
  auto* s = system ? system->Resolve(*this) : nullptr;
  return s && s->tween.HasTarget();
}

void TweenHandle::Kill() {
  // Frees the slot at once; the value stays where it is and no end event follows.
  if (TweenSystem* system = TweenSystem::Find())
    if (auto* s = system->Resolve(*this)) system->Free(*s);
}

void TweenHandle::Complete() {
  // The end value is written now, and the end event comes with the next Animate.
  if (TweenSystem* system = TweenSystem::Find())
    if (auto* s = system->Resolve(*this)) system->CompleteSlot(*s);
}

// [SECTION] TweenSystem

TweenSystem::TweenSystem() : serial_(nextSerial++) {}

TweenSystem::Slot* TweenSystem::Resolve(const TweenHandle& h) {
  // The generation catches reuse: a handle with generation 5 stops resolving once Free has moved
  // its slot to 6.
  if (h.system_ != serial_ || h.slot_ >= slots_.size()) return nullptr;
  Slot& s = slots_[h.slot_];
  return s.active && s.generation == h.generation_ ? &s : nullptr;
}

TweenHandle TweenSystem::Play(Tween tween) {
  if (!tween.HasTarget()) return {};
  // A new tween replaces those that SameTarget matches, without their end events. Doing this first
  // lets it take over a slot just freed.
  for (Slot& s : slots_)
    if (s.active && s.tween.SameTarget(tween)) Free(s);
  std::uint32_t index;
  if (freeSlots_.empty()) {
    index = std::uint32_t(slots_.size());
    slots_.emplace_back();
  } else {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  }
  // Fetched by index only after the slots may have grown, since growth can move them.
  Slot& s = slots_[index];
  s.tween = std::move(tween);
  s.elapsed = 0;
  s.startFrame = Time::frameCount;
  s.active = true;
  s.begun = s.completing = false;
  // Without a delay the start value is read and written at once, so a From value shows in this
  // same frame. A zero duration writes the end value instead, though its end event still waits for
  // Animate. With a delay, the target is first read when the delay is over.
  if (s.tween.delay_ <= 0) {
    Begin(s);
    Apply(s, s.tween.duration_ <= 0 ? 1.0f : 0.0f);
  }
  return TweenHandle(serial_, index, s.generation);
}

// Neither branch changes the size of slots_, so the walk stays valid. Completed tweens remain
// active until Animate raises their end events.
void TweenSystem::KillTweensOf(const GameObject* object, bool complete) {
  if (!object) return;
  for (Slot& s : slots_) {
    if (!s.active || s.tween.object_.Get() != object) continue;
    if (complete)
      CompleteSlot(s);
    else
      Free(s);
  }
}

void TweenSystem::KillAll() {
  for (Slot& s : slots_)
    if (s.active) Free(s);
}

int TweenSystem::ActiveCount() const {
  int n = 0;
  for (const Slot& s : slots_)
    if (s.active && s.tween.life_) ++n;
  return n;
}

void TweenSystem::CompleteSlot(Slot& s) {
  if (!s.tween.life_) return;
  // Completed during its delay, a tween has no start value yet, and a reused slot may still hold
  // an earlier one.
  if (!s.begun) Begin(s);
  Apply(s, 1);
  // Animate sees this flag and finishes the slot, so the handler does not run inside the caller's
  // code.
  s.completing = true;
}

void TweenSystem::Begin(Slot& s) {
  s.begun = true;
  const Tween& t = s.tween;
  // An explicit start value wins, and the target is not read.
  if (t.hasFrom_) {
    s.start = t.from_;
    return;
  }
  switch (t.kind_) {
    case Tween::Kind::Graphic: {
      Color c = static_cast<Graphic*>(t.target_)->color;
      s.start = t.property_ == TweenProperty::Alpha ? Vector4(c.a, 0, 0, 0) : Vector4(c.r, c.g, c.b, c.a);
      break;
    }
    case Tween::Kind::CanvasGroup: s.start = Vector4(static_cast<CanvasGroup*>(t.target_)->alpha, 0, 0, 0); break;
    case Tween::Kind::Image: s.start = Vector4(static_cast<Image*>(t.target_)->fillAmount(), 0, 0, 0); break;
    case Tween::Kind::UiRect: s.start = Vector4(static_cast<UiRect*>(t.target_)->anchoredPosition(), 0, 0); break;
    case Tween::Kind::Transform: {
      auto* tr = static_cast<Transform*>(t.target_);
      Vector3 v = t.property_ == TweenProperty::Position     ? tr->position()
                  : t.property_ == TweenProperty::LocalScale ? tr->localScale()
                                                             : tr->localPosition();
      s.start = Vector4(v, 0);
      break;
    }
    case Tween::Kind::None: break;
  }
}

void TweenSystem::Apply(Slot& s, float progress) {
  const Tween& t = s.tween;
  // A curve above 1 carries the value past its goal: OutBack from 0 to 10 reaches about 11.
  // Colours and group alpha are therefore clamped below, while positions and scales keep the
  // overshoot.
  Vector4 v = s.start + (t.to_ - s.start) * Evaluate(t.ease_, progress);
  switch (t.kind_) {
    case Tween::Kind::Graphic: {
      Color& c = static_cast<Graphic*>(t.target_)->color;
      // Writes alpha alone, so red, green and blue can be changed elsewhere meanwhile.
      if (t.property_ == TweenProperty::Alpha)
        c.a = Clamp01(v.x);
      else
        c = Color{Clamp01(v.x), Clamp01(v.y), Clamp01(v.z), Clamp01(v.w)};
      break;
    }
    case Tween::Kind::CanvasGroup: static_cast<CanvasGroup*>(t.target_)->alpha = Clamp01(v.x); break;
    case Tween::Kind::Image: static_cast<Image*>(t.target_)->SetFillAmount(v.x); break;
    case Tween::Kind::UiRect: static_cast<UiRect*>(t.target_)->SetAnchoredPosition(Vector2(v)); break;
    case Tween::Kind::Transform: {
      auto* tr = static_cast<Transform*>(t.target_);
      if (t.property_ == TweenProperty::Position)
        tr->SetPosition(Vector3(v));
      else if (t.property_ == TweenProperty::LocalScale)
        tr->SetLocalScale(Vector3(v));
      else
        tr->SetLocalPosition(Vector3(v));
      break;
    }
    case Tween::Kind::None: break;
  }
}

// The slot must be active and an element of slots_: its index comes from its address, and freeing
// it twice would list it twice.
void TweenSystem::Free(Slot& s) {
  s.active = false;
  ++s.generation;
  s.tween = Tween();  // lets go of the end event and the target
  freeSlots_.push_back(std::uint32_t(&s - slots_.data()));
}

void TweenSystem::Finish(Slot& s) {
  // Moved out first, because Free resets the tween and the handler with it.
  if (s.tween.onComplete_) finished_.push_back(std::move(s.tween.onComplete_));
  Free(s);
}

// The frame's animation phase: advance, apply, then raise the end events of the tweens that
// ended, after the walk, so a handler may play or kill tweens.
void TweenSystem::Animate(float gameDelta) {
  const long frame = Time::frameCount;
  for (Slot& s : slots_) {
    if (!s.active) continue;
    if (!s.tween.life_) {
      Free(s);  // the target died: no end event
      continue;
    }
    // Tested before the start frame, so a tween played and completed before this phase still ends
    // in the same frame.
    if (s.completing) {
      Finish(s);
      continue;
    }
    if (s.startFrame == frame) continue;  // played this frame, after its time was measured
    const Tween& t = s.tween;
    // Summed as double, so many small steps lose little.
    s.elapsed += t.clock_ == TweenClock::Real ? double(Time::unscaledDeltaTime) : double(gameDelta);
    if (!s.begun) {
      if (s.elapsed + kEpsilon < t.delay_) continue;
      Begin(s);
    }
    // Time beyond the delay counts towards the motion: a delay of 0.5 s with 0.52 s elapsed starts
    // 0.02 s in.
    double moving = s.elapsed - t.delay_;
    // A zero duration is done here, so the division below is not reached with it.
    bool done = moving >= t.duration_ - kEpsilon;
    Apply(s, done ? 1.0f : float(moving / t.duration_));
    // Comes last, since it empties the tween that t refers to.
    if (done) Finish(s);
  }
  // Handlers that play or complete tweens change the slots but do not add to finished_, so this
  // loop is not disturbed.
  for (auto& handler : finished_) handler();
  finished_.clear();
}

}  // namespace engine
