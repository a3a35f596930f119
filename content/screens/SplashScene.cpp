#include "content/screens/SplashScene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "content/screens/Notifications.h"
#include "content/screens/Sound.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/ui/UiBuild.h"
#include "game/screens/LMR_Initializer.h"
#include "game/screens/LMR_SplashScreen.h"

namespace content::screens {

namespace {

using engine::GameObject;
using engine::Rgb;
using engine::ui::RectDef;

// Distance from p to the segment a-b.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Straight alpha "over" of a colour with coverage `a` onto the pixel.
void Blend(std::uint8_t* px, float r, float g, float b, float a) {
  if (a <= 0) return;
  const float da = px[3] / 255.0f;
  const float oa = a + da * (1 - a);
  auto mix = [&](int i, float c) { px[i] = std::uint8_t(std::lround((c * a + px[i] / 255.0f * da * (1 - a)) / oa * 255)); };
  mix(0, r);
  mix(1, g);
  mix(2, b);
  px[3] = std::uint8_t(std::lround(oa * 255));
}

}  // namespace

std::shared_ptr<engine::Picture> DrawStudioLogo(int size) {
  auto pic = std::make_shared<engine::Picture>();
  pic->width = pic->height = size;
  pic->rgba.assign(std::size_t(size) * size * 4, 0);
  const float s = float(size);
  const float c = s / 2, radius = s * 0.47f, ring = s * 0.035f, stroke = s * 0.075f;
  // The "V": two strokes meeting low in the badge, with a short bar across the right arm.
  const float topY = s * 0.27f, tipY = s * 0.74f, leftX = s * 0.29f, rightX = s * 0.71f;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::uint8_t* px = &pic->rgba[(std::size_t(y) * size + x) * 4];
      const float fx = x + 0.5f, fy = y + 0.5f;
      const float d = std::hypot(fx - c, fy - c);
      // Badge: deep teal to blue from top to bottom, one pixel of soft edge.
      const float badge = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
      const float t = fy / s;
      Blend(px, 0.05f + 0.03f * t, 0.45f - 0.25f * t, 0.55f + 0.2f * t, badge);
      // Gold ring inside the edge.
      const float ringCover = std::clamp(ring / 2 - std::abs(d - (radius - ring * 1.6f)) + 0.5f, 0.0f, 1.0f);
      Blend(px, 0.98f, 0.78f, 0.3f, ringCover * badge);
      // The letter, white with a gold shade on its right arm.
      const float left = SegmentDistance(fx, fy, leftX, topY, c, tipY);
      const float right = SegmentDistance(fx, fy, rightX, topY, c, tipY);
      const float cover = std::clamp(stroke / 2 - std::min(left, right) + 0.5f, 0.0f, 1.0f);
      if (right < left)
        Blend(px, 1.0f, 0.86f, 0.45f, cover);
      else
        Blend(px, 1.0f, 1.0f, 1.0f, cover);
    }
  }
  return pic;
}

// Drawn when the splash is built and let go with it: the splash is shown once a run.
void RegisterSplashPictures() {
  engine::Resources::RegisterPictureMaker(kStudioLogoPicture, [] { return DrawStudioLogo(512); });
}

void BuildSplashScene() {
  GameObject* canvas = engine::ui::CreateCanvas("Splash Canvas", 0);
  engine::Transform* t = canvas->transform();
  engine::Image* background = engine::ui::CreateImage(t, "Background", RectDef::Fill(), Rgb(255, 255, 255));
  background->gradient = true;
  background->gradientTop = Rgb(18, 32, 58);
  background->gradientBottom = Rgb(6, 10, 22);
  background->raycastTarget = false;

  // The studio's emblem above its name; larger and lower on a tall screen.
  GameObject* logo = engine::ui::CreateObject(t, "BrandLogo", RectDef::At({0.5f, 0.5f}, {1000, 640}, {0, 40}));
  engine::ui::LayOutByOrientation(logo, RectDef::At({0.5f, 0.5f}, {1000, 640}, {0, 40}),
                                  RectDef::At({0.5f, 0.5f}, {1000, 700}, {0, 80}));
  std::shared_ptr<const engine::Picture> picture = engine::Resources::LoadPicture(kStudioLogoPicture);
  engine::Image* emblem = engine::ui::CreateImage(logo->transform(), "Emblem", RectDef::At({0.5f, 1}, {380, 380}),
                                                  Rgb(255, 255, 255));
  emblem->raycastTarget = false;
  if (picture) {
    emblem->sprite = engine::Sprite::FromPicture(*picture);
    emblem->preserveAspect = true;
  } else {
    engine::Log::Warning("SplashScreen scene: the picture '" + std::string(kStudioLogoPicture) +
                         "' is missing; the splash shows the studio's name only");
    emblem->gameObject()->SetActive(false);
  }
  engine::ui::CreateText(logo->transform(), "StudioName", RectDef::At({0.5f, 0}, {1000, 130}, {0, 110}), "VANTOR", 120);
  engine::ui::CreateText(logo->transform(), "StudioTagline", RectDef::At({0.5f, 0}, {1000, 70}, {0, 20}),
                         "I N T E R A C T I V E", 52, Rgb(250, 200, 80));

  // The framework's start-up: the sound controller (it survives the scene and plays the
  // splash jingle), the reminder notification, the splash (on to the main menu after its
  // wait) and the initializer (the backend sync), each on a root object of its own.
  AddSoundController();
  AddNotificationManager();
  auto* splash = GameObject::Create("SplashScreen")->AddComponent<LMR_SplashScreen>();
  splash->NextScene = Scenes::MainMenu;
  splash->BrandLogo = picture;
  GameObject::Create("Initializer")->AddComponent<LMR_Initializer>();
}

}  // namespace content::screens
