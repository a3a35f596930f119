#pragma once
// Widgets that take pointers: buttons, sliders and plain pointer areas (an aim area that
// reports press, drag start and release). The UiSystem finds the topmost graphic under a
// pointer and hands the event to the nearest of these on it or above it.
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class UiRect;

struct PointerEventData {
  int pointerId = -1;            // -1 the mouse, >= 0 a finger
  Vector2 position{0, 0};        // screen pixels, origin bottom left
  Vector2 pressPosition{0, 0};   // where the press began
  Vector2 delta{0, 0};           // since the last event of this pointer
};

class PointerHandler : public Component {
 public:
  // Does it take drags (then a press that moves starts one)?
  virtual bool WantsDrag() const { return false; }
  // Can it be used now (its own switch and the canvas groups above it)?
  bool IsInteractable() const;

  // Called by the UiSystem for one pointer in this order: down, begin drag, drag...,
  // then on release up, end drag (if a drag began) and click (if released over it).
  virtual void OnPointerDown(const PointerEventData&) {}
  virtual void OnBeginDrag(const PointerEventData&) {}
  virtual void OnDrag(const PointerEventData&) {}
  virtual void OnPointerUp(const PointerEventData&) {}
  virtual void OnEndDrag(const PointerEventData&) {}
  virtual void OnPointerClick(const PointerEventData&) {}  // released over it

  UiRect* rect() const;
  bool isPressed() const { return pressCount_ > 0; }
  bool interactable = true;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class UiSystem;
  int pressCount_ = 0;
};

// Colours multiplied into the target graphic by state; pressed widgets also shrink a little.
struct ColorBlock {
  Color normalColor = Color::White();
  Color pressedColor{0.82f, 0.82f, 0.82f, 1};
  Color disabledColor{0.7f, 0.7f, 0.7f, 0.55f};
  float pressedScale = 0.95f;  // drawing only; layout and hit tests keep the full size
};

class Selectable : public PointerHandler {
 public:
  ColorBlock colors;
  Ref<Graphic> targetGraphic;  // null: the graphic on the same object
  // The tint and the drawing scale of the current state.
  Color CurrentTint() const;
  float CurrentScale() const;
};

class Button : public Selectable {
 public:
  UiEvent<> onClick;
  void OnPointerClick(const PointerEventData&) override;
  // Runs onClick as a click would, if the button can be used now.
  void Press();
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable {
 public:
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  SliderDirection direction = SliderDirection::LeftToRight;
  Ref<UiRect> fillRect;    // stretched from the start to the value
  Ref<UiRect> handleRect;  // placed at the value; its parent is the sliding area
  UiEvent<float> onValueChanged;

  float value() const;
  // Clamped to [minValue, maxValue] (and rounded with wholeNumbers); listeners run when it changes.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void SetNormalizedValue(float t);

  bool WantsDrag() const override { return true; }
  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  // Moves the fill and the handle to the value (the UiSystem calls it before layout).
  void UpdateVisuals();

 private:
  float Clamped(float v) const;
  void SetFromPointer(Vector2 screen);
  float value_ = 0;
};

// Reports presses, drag starts and releases on its rectangle (it needs a graphic that
// takes pointers, e.g. a transparent Image): what an aim area wires to the crosshair.
class PointerArea : public PointerHandler {
 public:
  UiEvent<> onPointerDown;
  UiEvent<> onBeginDrag;
  UiEvent<> onDrag;
  UiEvent<> onEndDrag;
  UiEvent<> onPointerUp;
  UiEvent<> onClick;
  PointerEventData last;  // the event being reported

  bool WantsDrag() const override { return true; }
  void OnPointerDown(const PointerEventData& e) override;
  void OnBeginDrag(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void OnEndDrag(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  void OnPointerClick(const PointerEventData& e) override;
};

// Holds a virtual input button while pressed: an on-screen fire button holds "Fire1".
class HoldButton : public Selectable {
 public:
  std::string buttonName = "Fire1";
  void OnPointerDown(const PointerEventData&) override;
  void OnPointerUp(const PointerEventData&) override;

 protected:
  void OnDisable() override;

 private:
  bool holding_ = false;
};

}  // namespace engine
