/*
 * Moves the crosshair every frame, either by a drag on the aim area or by gliding towards the
 * nearest marker. OnUpdate chooses the path: a drag beats the assist, and with the assist off any
 * leftover markers are removed. The assist pairs WorldTargets and ScreenTargets by index, so the
 * markers are rebuilt when the number of targets changes. A drag relies on beginTouch being set
 * first, because the offset measured then carries the crosshair along from where it stood.
 */
#include "game/gameplay/CrossHair.h"

#include <string>

#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "game/core/GameManager.h"
#include "game/gameplay/Names.h"

// [SECTION] Start and switches

void CrossHair::OnEnable() { CheckAutoAim(); }

void CrossHair::OnStart() {
  crossHair = gameObject();
  // Start-up display: only the debug text of a touch build shows the slider's value.
  if (mobileControl && DebugSensitivity && SmoothnessCurrentVal && AimSmoothness)
    SmoothnessCurrentVal->SetText(std::to_string(AimSmoothness->value()));
  manualPos = transform()->position();
  if (!cam) cam = engine::Camera::FindWithTag(names::kPlayerCamera);
  HideCursor();
  UpdateDimension();
}

// Runs on each enabling, so a change of the shared setting made while this component was disabled
// is picked up.
void CrossHair::CheckAutoAim() {
  autoAim = GameManager::Instance().AutoAim;
  SetOnImage(autoAim);
}

void CrossHair::AutoAimToggle() {
  GameManager& gm = GameManager::Instance();
  gm.AutoAim = !gm.AutoAim;
  SetOnImage(gm.AutoAim);
  autoAim = gm.AutoAim;
}

void CrossHair::SetOnImage(bool on) {
  if (engine::Image* image = OnBtn.Get()) image->SetEnabled(on);
}

void CrossHair::DefaultSizedButton() { Toggle = true; }

void CrossHair::HideCursor() {
  engine::Cursor::SetVisible(false);
  engine::Cursor::SetLockState(engine::CursorLockMode::Confined);
  if (engine::Image* image = GetComponent<engine::Image>()) image->SetEnabled(true);
}

void CrossHair::ShowCursor() {
  engine::Cursor::SetVisible(true);
  engine::Cursor::SetLockState(engine::CursorLockMode::None);
  if (engine::Image* image = GetComponent<engine::Image>()) image->SetEnabled(false);
}

// At a screen height of 1000 the default band is 200 to 800, while x spans the full width. The
// bounds are cached, so a new screen size takes effect only after another call, which Toggle
// requests.
void CrossHair::UpdateDimension() {
  minX = 0;
  minY = min * float(engine::Screen::height());
  maxX = float(engine::Screen::width());
  maxY = max * float(engine::Screen::height());
}

// [SECTION] Every frame

void CrossHair::OnUpdate() {
  if (Toggle) {
    UpdateDimension();
    Toggle = false;
  }
  if (autoAim) {
    if (beginDrag)
      ManualAim();
    else
      AutoAim();
  } else {
    // Both tests are needed: when marker creation fails at once, count is above zero while the
    // list is empty.
    if (count > 0 || !ScreenTargets.empty()) {
      DestroyMarkers();
      autoAimTarget.Reset();
      WorldTargets.clear();
    }
    if (beginDrag) ManualAim();
  }
}

engine::Vector3 CrossHair::InputPoint() const {
  // A touch takes precedence over the mouse. Sensitivity scales the absolute position, not the
  // movement: a touch at x 100 with sensitivity 2 reads as 200.
  if (engine::Input::touchCount() >= 1) {
    engine::Vector2 p = engine::Input::GetTouch(0).position * sensitivity;
    return {p.x, p.y, 0};
  }
  return engine::Input::mousePosition() * sensitivity;
}

// [SECTION] Manual aim

void CrossHair::ManualAim() {
  engine::Camera* camera = cam.Get();
  if (!camera) return;  // no player camera: nothing maps the input point
  // Measured once per touch. If the crosshair is at x 500 and the input maps to 300, the offset is
  // 200, and the first drag step gives 500 again instead of a jump.
  if (beginTouch) {
    beginTouch = false;
    manualPos = InputPoint();
    CrosshairOffset =
        transform()->position() - camera->ScreenToWorldPoint({-manualPos.x, -manualPos.y, ScreenPoint.z});
  }
  if (beginDrag) {
    manualPos = InputPoint();
    // The signs and depth have to match those used for CrosshairOffset, or the two mappings would
    // no longer cancel out at the start of a drag.
    CurScreenPoint = {-manualPos.x, -manualPos.y, ScreenPoint.z};
    TempCrossHairPosition = camera->ScreenToWorldPoint(CurScreenPoint) + CrosshairOffset;
    TempCrossHairPosition.x = engine::Clamp(TempCrossHairPosition.x, minX, maxX);
    TempCrossHairPosition.y = engine::Clamp(TempCrossHairPosition.y, minY, maxY);
    transform()->SetPosition({TempCrossHairPosition.x, TempCrossHairPosition.y, 0});
  }
}

// [SECTION] Aim assist

void CrossHair::AutoAim() {
  engine::GameObject::FindGameObjectsWithTag(names::kAimTarget, found_);
  WorldTargets.assign(found_.begin(), found_.end());
  if (WorldTargets.empty()) {
    if (count > 0 || !ScreenTargets.empty()) DestroyMarkers();
    ManualAim();
    return;
  }
  // Only the number is compared. If one target is replaced by another, the markers stay and
  // UpdatePosition moves them to the new list's positions.
  if (count == 0) {
    count = int(WorldTargets.size());
    CreateMarkers();
  } else if (int(WorldTargets.size()) != count) {
    // DestroyMarkers sets count to zero, so the new size is stored after it and before
    // CreateMarkers, which loops up to count.
    DestroyMarkers();
    count = int(WorldTargets.size());
    CreateMarkers();
  }
  UpdatePosition();

  // The nearest marker by screen x and y; a later one wins only when strictly nearer.
  engine::GameObject* best = nullptr;
  float bestDistance = 0;
  engine::Vector3 here = transform()->position();
  for (const engine::Ref<engine::GameObject>& marker : ScreenTargets) {
    engine::GameObject* m = marker.Get();
    if (!m) continue;
    engine::Vector3 p = m->transform()->position();
    float d = glm::length(engine::Vector2(p.x - here.x, p.y - here.y));
    if (!best || d < bestDistance) {
      best = m;
      bestDistance = d;
    }
  }
  autoAimTarget = best;
  if (!best) return;

  float shake = engine::Random::Range(-3.0f, 0.0f);
  autoPos = best->transform()->position() + aimOffset + engine::Vector3(0, shake, 0);
  // At aimSpeed 3 a 0.02 s frame covers 6% of the gap. A 0.5 s frame would give 1.5, and the clamp
  // makes it land on the aim point instead of overshooting.
  float t = engine::Clamp01(aimSpeed * engine::Time::deltaTime);
  transform()->SetPosition(here + (autoPos - here) * t);
}

void CrossHair::UpdatePosition() {
  engine::Camera* camera = cam.Get();
  if (!camera) return;
  // ScreenTargets can be shorter than count when CreateMarkers stopped early, so the list sizes
  // bound the loop too.
  for (int i = 0; i < count && i < int(ScreenTargets.size()) && i < int(WorldTargets.size()); ++i) {
    engine::GameObject* marker = ScreenTargets[std::size_t(i)].Get();
    engine::GameObject* target = WorldTargets[std::size_t(i)].Get();
    if (marker && target) marker->transform()->SetPosition(camera->WorldToScreenPoint(target->transform()->position()));
  }
}

void CrossHair::CreateMarkers() {
  ScreenTargets.clear();
  engine::Transform* parent = transform()->parent();
  for (int i = 0; i < count; ++i) {
    engine::GameObject* marker = engine::Instantiate(prefab, transform()->position(), transform()->rotation());
    if (!marker) return;
    marker->transform()->SetParent(parent, true);
    marker->transform()->SetLocalScale({1, 1, 1});
    ScreenTargets.push_back(marker);
  }
}

void CrossHair::DestroyMarkers() {
  for (const engine::Ref<engine::GameObject>& marker : ScreenTargets)
    if (engine::GameObject* m = marker.Get()) engine::Destroy(m);
  ScreenTargets.clear();
  count = 0;
}
