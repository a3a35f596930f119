#pragma once
// Builders for UI widgets with a phone-game look: canvases, panels, images, texts,
// buttons (rounded, gradient, shadow, outlined label), sliders, pointer areas, hold
// buttons and modal panels. Each object gets a UiRect placed by a RectDef and is
// parented without moving (its local placement is kept).
#include <string>
#include <vector>

#include "engine/input/KeyCode.h"
#include "engine/render/Material.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"

namespace engine::ui {

// Where a widget goes in its parent, in canvas units.
struct RectDef {
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 position{0, 0};  // anchored position
  Vector2 size{200, 80};   // size delta: the size itself when the anchors meet

  // Anchored and pivoted at one point of the parent ({0, 1} top left, {0.5, 0.5} centre...).
  static RectDef At(Vector2 anchor, Vector2 size, Vector2 position = {0, 0}) {
    return {anchor, anchor, anchor, position, size};
  }
  // Filling the parent, `margin` units in from every edge.
  static RectDef Fill(float margin = 0) { return {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-2 * margin, -2 * margin}}; }
};

struct ButtonLook {
  Color top = Rgb(120, 220, 80);     // gradient, top to bottom
  Color bottom = Rgb(50, 165, 45);
  Color outline = Rgb(25, 95, 30);
  float outlineWidth = 5;
  float cornerRadius = 28;
  bool shadow = true;
  Color labelColor = Color::White();
  float labelSize = 52;
  Color labelOutline = Rgb(20, 60, 20, 230);

  static ButtonLook Green() { return {}; }
  static ButtonLook Blue() { return {Rgb(95, 185, 255), Rgb(40, 115, 230), Rgb(20, 60, 140), 5, 28, true, Color::White(), 52, Rgb(15, 40, 100, 230)}; }
  static ButtonLook Orange() { return {Rgb(255, 205, 80), Rgb(245, 135, 30), Rgb(150, 70, 10), 5, 28, true, Color::White(), 52, Rgb(110, 50, 10, 230)}; }
  static ButtonLook Red() { return {Rgb(255, 120, 110), Rgb(215, 50, 50), Rgb(120, 20, 20), 5, 28, true, Color::White(), 52, Rgb(90, 15, 15, 230)}; }
};

// Moves an existing widget to `rect`.
void Place(GameObject* widget, const RectDef& rect);

// Places its widget by the screen's shape: `landscape` on a screen at least as wide as
// tall, `portrait` on a taller one; at enable and whenever the shape flips.
class OrientationLayout final : public Component {
 public:
  RectDef landscape, portrait;

 protected:
  void OnEnable() override { Apply(); }
  void OnUpdate() override { Apply(); }

 private:
  void Apply();
  int applied_ = -1;  // the ScreenOrientation last applied
};
// Adds an OrientationLayout to `widget`, placed at once.
OrientationLayout* LayOutByOrientation(GameObject* widget, const RectDef& landscape, const RectDef& portrait);

// Keyboard shortcuts for buttons: when one of `keys` goes down, presses the first of
// `buttons` that a click at its centre would reach now (shown, interactable, not under a
// modal panel). A key does what a click could, and one key press presses one button.
class KeyShortcut final : public Component {
 public:
  std::vector<KeyCode> keys;
  std::vector<Ref<Button>> buttons;  // in order of preference

 protected:
  void OnUpdate() override;
};

GameObject* CreateCanvas(std::string name = "Canvas", int sortingOrder = 0);
// An empty rectangle (a group for layout).
GameObject* CreateObject(Transform* parent, std::string name, const RectDef& rect);
Image* CreateImage(Transform* parent, std::string name, const RectDef& rect, Color color, float cornerRadius = 0);
// A rounded panel with a soft shadow.
Image* CreatePanel(Transform* parent, std::string name, const RectDef& rect, Color color = Rgb(255, 255, 255, 240),
                   float cornerRadius = 36);
RawImage* CreateRawImage(Transform* parent, std::string name, const RectDef& rect, std::shared_ptr<Texture> texture);
// Bold white text with a dark outline and shadow unless changed afterwards.
Text* CreateText(Transform* parent, std::string name, const RectDef& rect, std::string text, float size,
                 Color color = Color::White());
// The label is a child named "Text".
Button* CreateButton(Transform* parent, std::string name, const RectDef& rect, std::string label,
                     const ButtonLook& look = {});
HoldButton* CreateHoldButton(Transform* parent, std::string name, const RectDef& rect, std::string label,
                             std::string buttonName = "Fire1", const ButtonLook& look = ButtonLook::Red());
// A track with a fill ("Fill Area/Fill") and a round handle ("Handle Slide Area/Handle").
Slider* CreateSlider(Transform* parent, std::string name, const RectDef& rect, float minValue, float maxValue,
                     float value, Color fill = Rgb(80, 190, 255));
// A transparent area that takes pointers (press, drag start, release).
PointerArea* CreatePointerArea(Transform* parent, std::string name, const RectDef& rect);
// A full-screen dimmer that blocks everything under it, with Modal on it; add the dialog as a child.
Image* CreateModalPanel(Transform* parent, std::string name, Color dim = Rgb(10, 20, 40, 150));

}  // namespace engine::ui
