/*
 * Turns an object's name into injected pointer input: lay out, find the rectangle, then press,
 * move and release at screen pixels. Layout comes before the lookup because the coordinates and
 * the hit check read the rectangles it places. A true result says that the gesture was injected,
 * not that a widget reacted.
 */
#include "engine/ui/UiTesting.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

namespace {
UiRect* FindRect(std::string_view name) {
  GameObject* o = GameObject::Find(name);
  if (!o) {
    Log::Warning("UI: no active object named " + std::string(name));
    return nullptr;
  }
  UiRect* r = o->GetComponent<UiRect>();
  if (!r) Log::Warning("UI: object " + std::string(name) + " is not a UI object");
  return r;
}
}  // namespace

std::optional<Vector2> ScreenCenter(std::string_view name) {
  UiSystem::Get().Layout();
  UiRect* r = FindRect(name);
  if (!r) return std::nullopt;
  const Rect& rr = r->rect();
  return r->LocalToScreen({rr.x + rr.width * 0.5f, rr.y + rr.height * 0.5f});
}

bool ClickButton(std::string_view name) {
  auto c = ScreenCenter(name);
  if (!c) return false;
  InputInjector::Click(*c);
  return true;
}

bool Drag(std::string_view name, Vector2 from, Vector2 to, int steps) {
  UiSystem::Get().Layout();
  UiRect* r = FindRect(name);
  if (!r || !r->ContainsScreenPoint(from)) return false;
  InputInjector::TouchDown(0, from);
  steps = std::max(1, steps);
  // With 4 steps from x 100 to 200 the moves land on 125, 150, 175 and 200; the last fraction is
  // 1, so the release happens at `to`.
  for (int i = 1; i <= steps; ++i) InputInjector::TouchMove(0, from + (to - from) * (float(i) / steps));
  InputInjector::TouchUp(0);
  return true;
}

bool DragOverFrames(Engine& engine, std::string_view name, Vector2 from, Vector2 to, int frames) {
  UiSystem::Get().Layout();
  UiRect* r = FindRect(name);
  if (!r || !r->ContainsScreenPoint(from)) return false;
  frames = std::max(1, frames);
  InputInjector::TouchDown(0, from);
  // Running a frame after each injection keeps press, moves and release in separate frames,
  // `frames` + 2 in total.
  engine.RunFrame();
  for (int i = 1; i <= frames; ++i) {
    InputInjector::TouchMove(0, from + (to - from) * (float(i) / frames));
    engine.RunFrame();
  }
  InputInjector::TouchUp(0);
  engine.RunFrame();
  return true;
}

}  // namespace engine::ui
