// The gameplay HUD: the aim area, the crosshair with its aim-assist markers and the
// assist button, the fire button, the kill bar and the bullet bar, and the templates of
// their marks. Canvas units of a 1920 x 1080 reference screen.
#include <cmath>

#include "content/gameplay/GameplayContent.h"
#include "content/gameplay/GameplayParts.h"
#include "engine/core/Resources.h"
#include "engine/render/Screen.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiBuild.h"
#include "game/core/SaveData.h"
#include "game/gameplay/BulletBar.h"
#include "game/gameplay/CrossHair.h"
#include "game/gameplay/KillBar.h"
#include "game/gameplay/Names.h"
#include "game/gameplay/PlayerController.h"

namespace content::gameplay {

using engine::GameObject;
using engine::Rgb;
using engine::Vector2;
using engine::ui::RectDef;

namespace {

// [SECTION] Scene values

constexpr float kCrosshairSize = 92;
// The assist closes 5/s of the remaining distance (the fastest setting): it settles on a
// new nearest boat within half a second, so the assisted gunner keeps up with the later
// levels' boats (at 2.5/s the automatic player won level 10 one try in four, at 5/s one
// in two: the table in game/gameplay/README.md).
constexpr float kAimSpeed = 5.0f;
constexpr float kBandMin = 0.18f;     // manual aim band, fractions of the screen height
constexpr float kBandMax = 0.86f;
constexpr float kCameraFovDegrees = 60;  // the player camera's (World.cpp)

// The drag mapping goes through the player camera at a negative depth: behind the
// camera the mapping of (-x, -y) runs with the finger on both axes, and at this depth
// one pixel of finger is one pixel of crosshair (the camera looks astern along +z).
float DragDepth(int screenHeight) {
  float t = std::tan(kCameraFovDegrees * 0.5f * 3.14159265f / 180.0f);
  return -float(screenHeight) / (2.0f * t);
}

// Keeps the manual-aim band and the drag depth right when the window changes size.
class HudResizeWatch final : public engine::Component {
 public:
  engine::Ref<CrossHair> crosshair;

 protected:
  void OnUpdate() override {
    int w = engine::Screen::width(), h = engine::Screen::height();
    if (w == width_ && h == height_) return;
    bool first = width_ == 0;
    width_ = w;
    height_ = h;
    if (!crosshair) return;
    crosshair->ScreenPoint.z = DragDepth(h);
    if (!first) crosshair->DefaultSizedButton();
  }

 private:
  int width_ = 0, height_ = 0;
};

// The first level's hint: shown when level 1 starts and faded out after the gunner's first
// shot. Sits on a holder that stays active; the hint is its child.
class FirstLevelHint final : public engine::Component {
 public:
  engine::Ref<engine::Text> hint;
  static constexpr float kFadeSeconds = 0.8f;

 protected:
  void OnEnable() override { started_ = false; }
  void OnUpdate() override {
    engine::Text* text = hint.Get();
    if (!text) return;
    if (!started_) {
      // Every enable starts a level; by the first frame the level flow has read the record.
      started_ = true;
      fading_ = false;
      fade_.Kill();
      const bool firstLevel = SaveData::Instance && SaveData::Instance->Level == 1;
      text->gameObject()->SetActive(firstLevel);
      text->color.a = 1;
      shotsLeft_ = -1;
      return;
    }
    if (fading_ || !text->gameObject()->activeSelf()) return;
    engine::GameObject* player = engine::GameObject::FindWithTag(names::kPlayer);
    PlayerController* gunner = player ? player->GetComponent<PlayerController>() : nullptr;
    if (!gunner) return;
    // A shot takes one from the magazine; a restart or a reload only adds.
    const bool shot = shotsLeft_ >= 0 && gunner->bulletCount < shotsLeft_;
    shotsLeft_ = gunner->bulletCount;
    if (!shot) return;
    fading_ = true;
    engine::Ref<engine::GameObject> object = text->gameObject();
    fade_ = engine::Tween::Alpha(text, 0).Over(kFadeSeconds).OnComplete([object] {
              if (engine::GameObject* o = object.Get()) o->SetActive(false);
            }).Play();
  }

 private:
  bool started_ = false, fading_ = false;
  int shotsLeft_ = -1;
  engine::TweenHandle fade_;
};

// [SECTION] Mark templates

GameObject* BuildAimMarker() {
  engine::Image* ring = engine::ui::CreateImage(nullptr, "Aim Marker", RectDef::At({0.5f, 0.5f}, {76, 76}),
                                                engine::Color::Clear(), 38);
  ring->outlineWidth = 6;
  ring->outlineColor = Rgb(255, 70, 60, 230);
  ring->raycastTarget = false;
  engine::Image* dot = engine::ui::CreateImage(ring->gameObject()->transform(), "Dot", RectDef::At({0.5f, 0.5f}, {14, 14}),
                                               Rgb(255, 70, 60, 230), 7);
  dot->raycastTarget = false;
  return ring->gameObject();
}

GameObject* BuildKillMark() {
  engine::Image* slot = engine::ui::CreateImage(nullptr, "Kill Mark", RectDef::At({0.5f, 0.5f}, {48, 48}),
                                                Rgb(20, 30, 50, 170), 24);
  slot->outlineWidth = 4;
  slot->outlineColor = Rgb(255, 255, 255, 210);
  slot->raycastTarget = false;
  // The filled indicator is the first child and starts hidden.
  engine::Image* filled = engine::ui::CreateImage(slot->gameObject()->transform(), "Filled",
                                                  RectDef::At({0.5f, 0.5f}, {34, 34}), Rgb(235, 60, 50), 17);
  filled->gradient = true;
  filled->gradientTop = Rgb(255, 140, 120);
  filled->gradientBottom = Rgb(200, 40, 40);
  filled->raycastTarget = false;
  filled->gameObject()->SetActive(false);
  return slot->gameObject();
}

GameObject* BuildBulletMark() {
  engine::Image* slot = engine::ui::CreateImage(nullptr, "Bullet Mark", RectDef::At({0.5f, 0.5f}, {84, 28}),
                                                Rgb(20, 30, 50, 170), 14);
  slot->outlineWidth = 3;
  slot->outlineColor = Rgb(255, 255, 255, 160);
  slot->raycastTarget = false;
  // The loaded round is the first child and starts shown.
  engine::Image* round = engine::ui::CreateImage(slot->gameObject()->transform(), "Round",
                                                 RectDef::At({0.5f, 0.5f}, {72, 18}), Rgb(240, 190, 70), 9);
  round->gradient = true;
  round->gradientTop = Rgb(255, 230, 140);
  round->gradientBottom = Rgb(200, 140, 40);
  round->raycastTarget = false;
  return slot->gameObject();
}

}  // namespace

void RegisterHudTemplates() {
  engine::Resources::RegisterTemplate(std::string(kCrosshairMarkerPath), BuildAimMarker);
  engine::Resources::RegisterTemplate(std::string(kKillMarkPath), BuildKillMark);
  engine::Resources::RegisterTemplate(std::string(kBulletMarkPath), BuildBulletMark);
}

// [SECTION] The HUD

WorldRefs BuildHudParts(engine::Transform* parent) {
  WorldRefs refs;
  GameObject* hud = engine::ui::CreateObject(parent, names::kGameplayHud, RectDef::Fill());
  hud->transform()->SetAsFirstSibling();  // under the level screen's dialogs
  engine::Transform* root = hud->transform();

  // The aim area lies under everything else of the HUD: presses that reach no button
  // reach it.
  engine::PointerArea* area = engine::ui::CreatePointerArea(root, "Aim Area", RectDef::Fill());

  // The crosshair: a white ring with a dot, not taking pointers itself.
  engine::Image* ring = engine::ui::CreateImage(root, names::kCrosshair, RectDef::At({0.5f, 0.5f}, {kCrosshairSize, kCrosshairSize}),
                                                engine::Color::Clear(), kCrosshairSize * 0.5f);
  ring->outlineWidth = 6;
  ring->outlineColor = Rgb(255, 255, 255, 235);
  ring->raycastTarget = false;
  for (auto [name, size, pos] : {std::tuple{"Tick N", Vector2(6, 22), Vector2(0, 36)}, {"Tick S", {6, 22}, {0, -36}},
                                  {"Tick E", {22, 6}, {36, 0}}, {"Tick W", {22, 6}, {-36, 0}}}) {
    engine::Image* tick =
        engine::ui::CreateImage(ring->gameObject()->transform(), name, RectDef::At({0.5f, 0.5f}, size, pos),
                                Rgb(255, 255, 255, 235), 3);
    tick->raycastTarget = false;
  }
  engine::Image* dot = engine::ui::CreateImage(ring->gameObject()->transform(), "Dot", RectDef::At({0.5f, 0.5f}, {10, 10}),
                                               Rgb(255, 80, 60), 5);
  dot->raycastTarget = false;
  auto* crosshair = ring->gameObject()->AddComponent<CrossHair>();
  crosshair->aimSpeed = kAimSpeed;
  crosshair->aimOffset = {0, 0, 0};
  crosshair->min = kBandMin;
  crosshair->max = kBandMax;
  crosshair->sensitivity = 1;
  crosshair->ScreenPoint = {0, 0, DragDepth(engine::Screen::height())};
  if (const engine::Template* marker = engine::Resources::LoadTemplate(kCrosshairMarkerPath))
    crosshair->prefab = *marker;
  refs.crosshair = ring->gameObject();

  engine::Ref<CrossHair> ch = crosshair;
  area->onPointerDown.AddListener([ch] {
    if (ch) ch->BeginTouch();
  });
  area->onBeginDrag.AddListener([ch] {
    if (ch) ch->BeginDrag();
  });
  area->onPointerUp.AddListener([ch] {
    if (ch) ch->EndTouch();
  });
  hud->AddComponent<HudResizeWatch>()->crosshair = crosshair;

  // The assist button with its "on" image (under the label). The two buttons sit in the
  // bottom corners; on a narrow screen the player's boat reaches down between them, so
  // they move out into the corners.
  const RectDef assistLandscape = RectDef::At({0, 0}, {320, 110}, {190, 100});
  engine::Button* assist =
      engine::ui::CreateButton(root, "Aim Assist", assistLandscape, "AUTO AIM", engine::ui::ButtonLook::Blue());
  engine::ui::LayOutByOrientation(assist->gameObject(), assistLandscape, RectDef::At({0, 0}, {320, 110}, {40, 60}));
  engine::Image* on = engine::ui::CreateImage(assist->gameObject()->transform(), "On", RectDef::Fill(6),
                                              Rgb(110, 230, 90), 24);
  on->gradient = true;
  on->gradientTop = Rgb(150, 245, 110);
  on->gradientBottom = Rgb(50, 170, 50);
  on->raycastTarget = false;
  on->gameObject()->transform()->SetAsFirstSibling();
  crosshair->OnBtn = on;
  assist->onClick.AddListener([ch] {
    if (ch) ch->AutoAimToggle();
  });

  // The fire control holds "Fire1" while pressed.
  const RectDef fireLandscape = RectDef::At({1, 0}, {230, 230}, {-190, 190});
  engine::HoldButton* fire = engine::ui::CreateHoldButton(root, "Fire Button", fireLandscape, "FIRE", "Fire1");
  engine::ui::LayOutByOrientation(fire->gameObject(), fireLandscape, RectDef::At({1, 0}, {230, 230}, {-40, 60}));
  if (auto* img = fire->gameObject()->GetComponent<engine::Image>()) img->cornerRadius = 115;

  // Kill bar: its marks sit at local height 700 of this row, 180 units under the top
  // (clear of the level screen's level number above them).
  GameObject* killRow = engine::ui::CreateObject(root, "Kill Row", RectDef::At({0.5f, 1}, {10, 10}, {0, -880}));
  GameObject* killBarObject = engine::ui::CreateObject(killRow->transform(), "Kill Bar", RectDef::At({0.5f, 0.5f}, {10, 10}));
  auto* killBar = killBarObject->AddComponent<KillBar>();
  if (const engine::Template* mark = engine::Resources::LoadTemplate(kKillMarkPath)) killBar->killPrefab = *mark;
  // How many are left, under the middle of the marks' row (within 25 units of x = 0).
  killBar->leftText = engine::ui::CreateText(killRow->transform(), "Kills Left",
                                             RectDef::At({0.5f, 0.5f}, {300, 50}, {0, 700 - 56}), "", 36);
  killBar->leftText->raycastTarget = false;
  refs.killBar = killBarObject;

  // The first level's hint, under the kill bar.
  GameObject* hintHolder = engine::ui::CreateObject(root, "Aim Hint", RectDef::At({0.5f, 1}, {1000, 70}, {0, -300}));
  engine::Text* hint = engine::ui::CreateText(hintHolder->transform(), "Aim Hint Text", RectDef::Fill(),
                                              "Drag to aim \u00B7 hold FIRE", 46);
  hint->raycastTarget = false;
  hintHolder->AddComponent<FirstLevelHint>()->hint = hint;

  // Bullet bar: a column from 230 units under the top (under the level screen's score),
  // 80 in from the left edge.
  GameObject* column = engine::ui::CreateObject(root, "Magazine", RectDef::At({0, 1}, {10, 10}, {560, -190}));
  engine::ui::CreateText(column->transform(), "Ammo Label", RectDef::At({0.5f, 0.5f}, {160, 44}, {-480, 0}), "AMMO", 30);
  GameObject* barObject = engine::ui::CreateObject(column->transform(), "Bullet Bar", RectDef::At({0.5f, 0.5f}, {10, 10}));
  auto* bulletBar = barObject->AddComponent<BulletBar>();
  if (const engine::Template* mark = engine::Resources::LoadTemplate(kBulletMarkPath)) bulletBar->bulletPrefab = *mark;
  refs.bulletBar = barObject;
  return refs;
}

}  // namespace content::gameplay
