/*
 * Builds ready-styled widgets out of GameObjects and components, and holds two small components
 * that serve them at run time. The builders go through Make, which creates the object, parents it
 * and places its UiRect, and then add and style the components; only CreateCanvas makes its object
 * directly. They return the main component, or the object itself, so callers can go on adjusting
 * it. OrientationLayout places a widget again when the screen turns, and KeyShortcut lets keys
 * press buttons that a pointer could reach.
 */
#include "engine/ui/UiBuild.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

namespace {
// A null parent leaves the object at the root.
GameObject* Make(Transform* parent, std::string name, const RectDef& def) {
  GameObject* o = GameObject::Create(std::move(name));
  if (parent) o->transform()->SetParent(parent, false);
  Place(o, def);
  return o;
}

// Overwrites the whole label style, so the button builders can call it again after CreateText to
// swap in their own outline colour.
void StyleLabel(Text* t, Color outline) {
  t->fontStyle = FontStyle::Bold;
  t->outlineWidth = 4;
  t->outlineColor = outline;
  t->shadow = true;
  t->shadowColor = {0, 0, 0, 0.35f};
  t->shadowOffset = {0, -4};
}

void StyleButtonImage(Image* img, const ButtonLook& look) {
  // Image multiplies its colour into both gradient ends, so white leaves the look's colours
  // unchanged.
  img->color = Color::White();
  img->gradient = true;
  img->gradientTop = look.top;
  img->gradientBottom = look.bottom;
  img->cornerRadius = look.cornerRadius;
  img->outlineWidth = look.outlineWidth;
  img->outlineColor = look.outline;
  img->shadow = look.shadow;
  img->shadowOffset = {0, -10};
  img->shadowSoftness = 12;
  img->shadowColor = {0, 0, 0, 0.35f};
}
}  // namespace

// Sets every layout value of the rectangle, adding one if the widget has none, so nothing of an
// earlier placement survives.
void Place(GameObject* widget, const RectDef& def) {
  UiRect* r = GetOrAddRect(widget);
  r->SetAnchors(def.anchorMin, def.anchorMax);
  r->SetPivot(def.pivot);
  r->SetSizeDelta(def.size);
  r->SetAnchoredPosition(def.position);
}

void OrientationLayout::Apply() {
  const ScreenOrientation now = Screen::orientation();
  // Places only on a change of orientation, so adjustments made to the rectangle in between are
  // kept until the next turn.
  if (int(now) == applied_) return;
  applied_ = int(now);
  Place(gameObject(), now == ScreenOrientation::Portrait ? portrait : landscape);
}

void KeyShortcut::OnUpdate() {
  if (std::none_of(keys.begin(), keys.end(), [](KeyCode k) { return Input::GetKeyDown(k); })) return;
  UiSystem& ui = UiSystem::Get();
  // The hit test below needs current rectangles, including those of widgets created or moved since
  // the last layout.
  ui.Layout();
  for (const Ref<Button>& ref : buttons) {
    Button* button = ref.Get();
    UiRect* r = button ? button->GetComponent<UiRect>() : nullptr;
    if (!r || !button->isActiveAndEnabled() || !button->IsInteractable()) continue;
    const Rect& rr = r->rect();
    // Tests the button's centre as a pointer would, so a button covered there by another widget,
    // such as a modal panel, is passed over.
    if (ui.HandlerAt(r->LocalToScreen({rr.x + rr.width * 0.5f, rr.y + rr.height * 0.5f})) != button) continue;
    button->Press();
    // One key press works at most one button: the first usable one in list order.
    return;
  }
}

OrientationLayout* LayOutByOrientation(GameObject* widget, const RectDef& landscape, const RectDef& portrait) {
  auto* layout = widget->AddComponent<OrientationLayout>();
  layout->landscape = landscape;
  layout->portrait = portrait;
  // Places the widget at once instead of waiting for Apply. applied_ is left alone, so Apply still
  // makes its own first comparison.
  Place(widget, Screen::orientation() == ScreenOrientation::Portrait ? portrait : landscape);
  return layout;
}

GameObject* CreateCanvas(std::string name, int sortingOrder) {
  GameObject* o = GameObject::Create(std::move(name));
  GetOrAddRect(o);
  o->AddComponent<Canvas>()->sortingOrder = sortingOrder;
  return o;
}

GameObject* CreateObject(Transform* parent, std::string name, const RectDef& rect) {
  return Make(parent, std::move(name), rect);
}

Image* CreateImage(Transform* parent, std::string name, const RectDef& rect, Color color, float cornerRadius) {
  Image* img = Make(parent, std::move(name), rect)->AddComponent<Image>();
  img->color = color;
  img->cornerRadius = cornerRadius;
  return img;
}

// A plain image with a wide, soft shadow. Image multiplies the shadow's alpha by the panel's own,
// so a half-transparent panel casts it at 0.15 instead of 0.3.
Image* CreatePanel(Transform* parent, std::string name, const RectDef& rect, Color color, float cornerRadius) {
  Image* img = CreateImage(parent, std::move(name), rect, color, cornerRadius);
  img->shadow = true;
  img->shadowOffset = {0, -14};
  img->shadowSoftness = 28;
  img->shadowColor = {0, 0, 0, 0.3f};
  return img;
}

RawImage* CreateRawImage(Transform* parent, std::string name, const RectDef& rect, std::shared_ptr<Texture> texture) {
  RawImage* img = Make(parent, std::move(name), rect)->AddComponent<RawImage>();
  img->texture = std::move(texture);
  return img;
}

Text* CreateText(Transform* parent, std::string name, const RectDef& rect, std::string text, float size, Color color) {
  Text* t = Make(parent, std::move(name), rect)->AddComponent<Text>();
  t->SetText(std::move(text));
  t->fontSize = size;
  t->color = color;
  StyleLabel(t, Rgb(20, 30, 60, 220));
  return t;
}

Button* CreateButton(Transform* parent, std::string name, const RectDef& rect, std::string label, const ButtonLook& look) {
  GameObject* o = Make(parent, std::move(name), rect);
  // The image shares the button's object, so it catches the pointer and, with targetGraphic left
  // null, also takes the state tint.
  StyleButtonImage(o->AddComponent<Image>(), look);
  Button* b = o->AddComponent<Button>();
  // Text turns its raycastTarget off, so a press on the label reaches the image behind it.
  Text* t = CreateText(o->transform(), "Text", RectDef::Fill(8), std::move(label), look.labelSize, look.labelColor);
  StyleLabel(t, look.labelOutline);
  // A long label shrinks from look.labelSize towards minSize until it fits.
  t->bestFit = true;
  t->minSize = 16;
  return b;
}

HoldButton* CreateHoldButton(Transform* parent, std::string name, const RectDef& rect, std::string label,
                             std::string buttonName, const ButtonLook& look) {
  GameObject* o = Make(parent, std::move(name), rect);
  StyleButtonImage(o->AddComponent<Image>(), look);
  HoldButton* b = o->AddComponent<HoldButton>();
  // This is the virtual button's name in Input, separate from the object's name and the visible
  // label.
  b->buttonName = std::move(buttonName);
  Text* t = CreateText(o->transform(), "Text", RectDef::Fill(8), std::move(label), look.labelSize, look.labelColor);
  StyleLabel(t, look.labelOutline);
  t->bestFit = true;
  return b;
}

Slider* CreateSlider(Transform* parent, std::string name, const RectDef& rect, float minValue, float maxValue,
                     float value, Color fill) {
  GameObject* o = Make(parent, std::move(name), rect);
  // Track, fill and handle are all proportioned from this size delta, so the rectangle needs a
  // fixed height, not a vertical stretch. A height of 60 gives a track radius of 30 and a fill
  // radius of 21.
  float h = rect.size.y;
  Image* track = o->AddComponent<Image>();
  track->color = Rgb(30, 45, 80, 200);
  track->cornerRadius = h * 0.5f;
  Slider* s = o->AddComponent<Slider>();
  s->targetGraphic = nullptr;
  GameObject* fillArea = Make(o->transform(), "Fill Area", RectDef::Fill(h * 0.15f));
  Image* f = CreateImage(fillArea->transform(), "Fill", {{0, 0}, {1, 1}, {0, 0.5f}, {0, 0}, {0, 0}}, fill, h * 0.35f);
  f->gradient = true;
  f->gradientTop = Color::White();
  f->gradientBottom = {0.75f, 0.75f, 0.8f, 1};
  // The slide area is one track height shorter than the track, which keeps the handle's centre
  // half a height away from either end. On a 400 by 60 slider it travels from 30 to 370. Slider
  // also measures the pointer against this area, so handle and pointer agree.
  GameObject* slide = Make(o->transform(), "Handle Slide Area", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-h, 0}});
  Image* handle = CreateImage(slide->transform(), "Handle", {{0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {h * 0.4f, h * 0.4f}},
                              Color::White(), h * 0.7f);
  handle->gradient = true;
  handle->gradientBottom = Rgb(205, 215, 235);
  handle->outlineWidth = 4;
  handle->outlineColor = Rgb(40, 70, 130);
  handle->shadow = true;
  handle->shadowOffset = {0, -5};
  handle->shadowSoftness = 8;
  s->fillRect = f->rect();
  s->handleRect = handle->rect();
  // Tint and press scale go to the handle; with null they would fall on the track, the graphic on
  // the slider's own object.
  s->targetGraphic = handle;
  s->minValue = minValue;
  s->maxValue = maxValue;
  // Comes after the limits and the rectangles: against the default 0..1 range a value of 50 would
  // be stored as 1, and the fill and handle would not be moved here.
  s->SetValueWithoutNotify(value);
  return s;
}

PointerArea* CreatePointerArea(Transform* parent, std::string name, const RectDef& rect) {
  GameObject* o = Make(parent, std::move(name), rect);
  // A clear image draws nothing but still takes pointers, which the area needs to receive events.
  o->AddComponent<Image>()->color = Color::Clear();
  return o->AddComponent<PointerArea>();
}

Image* CreateModalPanel(Transform* parent, std::string name, Color dim) {
  // The dimming image is a raycast target by default, so it keeps pointers from what it covers.
  Image* img = CreateImage(parent, std::move(name), RectDef::Fill(), dim);
  img->gameObject()->AddComponent<Modal>();
  return img;
}

}  // namespace engine::ui
