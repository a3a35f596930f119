/*
 * Turns pointer events into button presses, slider values, reported drags and held virtual
 * buttons. A widget is its UiRect's handler while enabled, and pointer input reaches listeners
 * only while IsInteractable() holds. A slider maps the pointer to a fraction, then to a clamped
 * value, and writes that value back as the anchors of its fill and handle.
 */
#include "engine/ui/Selectable.h"

#include <cmath>

#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

namespace engine {

// [SECTION] PointerHandler

UiRect* PointerHandler::rect() const { return GetComponent<UiRect>(); }

// Walks from the widget's own object up to the root. One enabled CanvasGroup with interactable off
// is enough to block it, and a disabled group is ignored.
bool PointerHandler::IsInteractable() const {
  if (!interactable || !isActiveAndEnabled()) return false;
  for (const Transform* t = transform(); t; t = t->parent())
    for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>())
      if (g->isActiveAndEnabled() && !g->interactable) return false;
  return true;
}

void PointerHandler::OnEnable() {
  GetOrAddRect(gameObject())->SetHandler(this);
  if (UiSystem* ui = UiSystem::Find()) ui->MarkDirty();
}

void PointerHandler::OnDisable() {
  // A widget disabled in mid-press must not come back still counted as pressed.
  pressCount_ = 0;
  // Another handler may have taken over this rectangle since, and its registration must stay.
  if (UiRect* r = GetComponent<UiRect>(); r && r->handler_ == this) r->SetHandler(nullptr);
  if (UiSystem* ui = UiSystem::Find()) ui->MarkDirty();
}

// [SECTION] Selectable

Color Selectable::CurrentTint() const {
  if (!IsInteractable()) return colors.disabledColor;
  return isPressed() ? colors.pressedColor : colors.normalColor;
}

float Selectable::CurrentScale() const { return isPressed() && IsInteractable() ? colors.pressedScale : 1.0f; }

// [SECTION] Button

void Button::OnPointerClick(const PointerEventData&) { Press(); }

void Button::Press() {
  if (!IsInteractable()) return;
  onClick.Invoke();
}

// [SECTION] Slider

float Slider::Clamped(float v) const {
  // Sorting the limits lets minValue exceed maxValue, which gives a slider that runs backwards.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = Clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

// Clamps again on reading, because the limits and wholeNumbers are public and may have changed
// since value_ was stored.
float Slider::value() const { return Clamped(value_); }

void Slider::SetValueWithoutNotify(float v) {
  value_ = Clamped(v);
  UpdateVisuals();
}

void Slider::SetValue(float v) {
  float before = value();
  SetValueWithoutNotify(v);
  // Compares clamped values, so asking for 5 on a 0..1 slider already at 1 notifies nobody.
  if (value() != before) onValueChanged.Invoke(value());
}

float Slider::normalizedValue() const {
  // Equal limits would divide by zero. Inverted ones work: with limits 10 and 0, a value of 7.5
  // gives -2.5 / -10 = 0.25.
  if (maxValue == minValue) return 0;
  return Clamp01((value() - minValue) / (maxValue - minValue));
}

void Slider::SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * Clamp01(t)); }

void Slider::OnPointerDown(const PointerEventData& e) {
  if (IsInteractable()) SetFromPointer(e.position);
}
void Slider::OnDrag(const PointerEventData& e) {
  if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::SetFromPointer(Vector2 screen) {
  // The sliding area: the handle's parent, else the fill's parent, else the slider itself.
  UiRect* area = nullptr;
  for (UiRect* r : {handleRect.Get(), fillRect.Get()})
    if (r && r->transform()->parent())
      if ((area = r->transform()->parent()->gameObject()->GetComponent<UiRect>())) break;
  if (!area) area = rect();
  if (!area) return;
  Vector2 local = area->ScreenToLocal(screen);
  const Rect& r = area->rect();
  bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
  // With r.x = -200 and a width of 400, local.x = -100 gives 0.25, or 0.75 once reversed. A
  // pointer outside the area gives a t beyond 0..1, which SetNormalizedValue clamps.
  float t = horizontal ? (r.width > 0 ? (local.x - r.x) / r.width : 0) : (r.height > 0 ? (local.y - r.y) / r.height : 0);
  if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1 - t;
  SetNormalizedValue(t);
}

void Slider::UpdateVisuals() {
  float t = normalizedValue();
  bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
  bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  int axis = horizontal ? 0 : 1;
  if (UiRect* f = fillRect.Get()) {
    // At t = 0.25 the fill spans 0..0.25 of its parent along the axis, or 0.75..1 when reversed.
    // The other axis stays fully stretched.
    Vector2 mn{0, 0}, mx{1, 1};
    if (reversed)
      mn[axis] = 1 - t;
    else
      mx[axis] = t;
    f->SetAnchors(mn, mx);
  }
  if (UiRect* h = handleRect.Get()) {
    Vector2 mn{0, 0}, mx{1, 1};
    // Equal anchors on the axis pin the handle to one point, so its length there comes from its
    // size delta alone.
    mn[axis] = mx[axis] = reversed ? 1 - t : t;
    h->SetAnchors(mn, mx);
  }
}

// [SECTION] PointerArea

void PointerArea::OnPointerDown(const PointerEventData& e) {
  // Stored before the check and the call, because listeners get no argument and read the event
  // from here.
  last = e;
  if (IsInteractable()) onPointerDown.Invoke();
}
void PointerArea::OnBeginDrag(const PointerEventData& e) {
  last = e;
  if (IsInteractable()) onBeginDrag.Invoke();
}
void PointerArea::OnDrag(const PointerEventData& e) {
  last = e;
  if (IsInteractable()) onDrag.Invoke();
}
void PointerArea::OnEndDrag(const PointerEventData& e) {
  last = e;
  if (IsInteractable()) onEndDrag.Invoke();
}
void PointerArea::OnPointerUp(const PointerEventData& e) {
  last = e;
  if (IsInteractable()) onPointerUp.Invoke();
}
void PointerArea::OnPointerClick(const PointerEventData& e) {
  last = e;
  if (IsInteractable()) onClick.Invoke();
}

// [SECTION] HoldButton

void HoldButton::OnPointerDown(const PointerEventData&) {
  if (!IsInteractable() || holding_) return;
  holding_ = true;
  Input::SetVirtualButton(buttonName, true);
}

void HoldButton::OnPointerUp(const PointerEventData&) {
  // Needs pressCount_ to have dropped the lifted finger already. Interactability is not asked, so
  // a button switched off while held is still released.
  if (!holding_ || isPressed()) return;  // another finger still holds it
  holding_ = false;
  Input::SetVirtualButton(buttonName, false);
}

void HoldButton::OnDisable() {
  // No release may follow once the widget is disabled, so the virtual button is let go here or it
  // would stay down.
  if (holding_) Input::SetVirtualButton(buttonName, false);
  holding_ = false;
  PointerHandler::OnDisable();
}

}  // namespace engine
