/*
 * Lays out a canvas with a backdrop, a title, a fill bar and a ring of dots, then hands the bar,
 * its fill and the ring to a loading screen component on its own object. Both indicators are built
 * whatever type is asked for; the type only goes into the component. The ring animates itself each
 * update and takes no progress from the loading.
 */
#include "content/screens/LoadingScreenScene.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/Time.h"
#include "engine/ui/UiBuild.h"

namespace content::screens {

namespace {

using engine::Rgb;
using engine::ui::RectDef;

// The icon: dots on a ring, brightest at a head that runs round in real time, the
// others dimming behind it.
class SpinnerDots final : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Image>> dots;  // clockwise from the top
  float turnsPerSecond = 0.8f;

 protected:
  void OnUpdate() override {
    // The phase is the head's place as a fraction of a turn, wrapped at 1; at 0.8 turns a second a
    // round takes 1.25 s.
    phase_ = std::fmod(phase_ + turnsPerSecond * engine::Time::unscaledDeltaTime, 1.0f);
    const int n = int(dots.size());
    for (int i = 0; i < n; ++i) {
      engine::Image* dot = dots[i].Get();
      if (!dot) continue;
      // Adding n before the remainder keeps it from going negative for dots ahead of the head.
      // With 10 dots and phase 0.25 the head is at 2.5: dot 2 gives 0.05 and alpha 0.96, dot 3
      // gives 0.95 and alpha 0.24.
      const float behind = std::fmod(phase_ * n - float(i) + float(n), float(n)) / float(n);  // 0 at the head
      dot->color.a = 1.0f - 0.8f * behind;
    }
  }

 private:
  float phase_ = 0;
};

constexpr int kSpinnerDots = 10;

}  // namespace

void BuildLoadingScreen(LMR_LoadingScreen::LoadingTypes type) {
  engine::GameObject* canvas = engine::ui::CreateCanvas("Canvas", 0);
  engine::Transform* t = canvas->transform();
  engine::Image* backdrop = engine::ui::CreateImage(t, "Backdrop", RectDef::Fill(), Rgb(18, 48, 92));
  backdrop->gradient = true;
  backdrop->gradientTop = Rgb(255, 255, 255);
  backdrop->gradientBottom = Rgb(120, 140, 170);
  engine::ui::CreateText(t, "Title", RectDef::At({0.5f, 0.62f}, {1000, 170}), "Loading...", 110);

  // [SECTION] The bar: stretched over most of the width, so it fits either orientation.
  const RectDef barRect{{0.12f, 0.28f}, {0.88f, 0.28f}, {0.5f, 0.5f}, {0, 0}, {0, 56}};
  engine::Image* bar = engine::ui::CreatePanel(t, "LoadingBar", barRect, Rgb(10, 25, 50, 230), 28);
  engine::Image* fill = engine::ui::CreateImage(bar->transform(), "Fill", RectDef::Fill(8), Rgb(255, 200, 60), 20);
  fill->type = engine::ImageType::Filled;
  fill->fillMethod = engine::FillMethod::Horizontal;
  fill->fillOrigin = engine::FillOrigin::Left;
  fill->SetFillAmount(0);
  fill->raycastTarget = false;

  // [SECTION] The icon
  engine::GameObject* icon = engine::ui::CreateObject(t, "LoadingIcon", RectDef::At({0.5f, 0.3f}, {200, 200}));
  auto* spinner = icon->AddComponent<SpinnerDots>();
  for (int i = 0; i < kSpinnerDots; ++i) {
    const float angle = 2.0f * std::numbers::pi_v<float> * float(i) / kSpinnerDots;
    // Sine for x and cosine for y put dot 0 at the top, (0, 80), and step clockwise by 36 degrees,
    // the order the fade relies on.
    const engine::Vector2 at{80.0f * std::sin(angle), 80.0f * std::cos(angle)};
    engine::Image* dot = engine::ui::CreateImage(icon->transform(), "Dot", RectDef::At({0.5f, 0.5f}, {34, 34}, at),
                                                 Rgb(255, 200, 60), 17);
    dot->raycastTarget = false;
    spinner->dots.push_back(dot);
  }

  auto* screen = engine::GameObject::Create("LoadingScreen")->AddComponent<LMR_LoadingScreen>();
  // These are set after AddComponent has returned, so code that runs inside that call can't see
  // them yet.
  screen->LoadingType = type;
  screen->LoadingBar = bar->gameObject();
  screen->LoadingBarFill = fill;
  screen->LoadingIcon = icon;
}

void BuildLoadingScreenScene() { BuildLoadingScreen(LMR_LoadingScreen::LoadingTypes::Bar); }

}  // namespace content::screens
