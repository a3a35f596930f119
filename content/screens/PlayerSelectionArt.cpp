#include "content/screens/PlayerSelectionArt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <future>
#include <mutex>

#include "engine/core/Resources.h"
#include "engine/render/Material.h"

namespace content::screens::art {

namespace {

using engine::Color;
using engine::Rgb;

// Shape coordinates below are pixels of this square, with y growing downwards, so another size
// would need every shape redone.
constexpr int kSize = 256;

// Signed distances in pixels (negative inside), for shapes with soft one-pixel edges.
float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }
// hw and hh are half sizes that include the rounding. For the coin's bar (18, 56, radius 8) the
// centre gives -18, while the square corner gives about 3.3 and so is cut off.
float Box(float x, float y, float cx, float cy, float hw, float hh, float radius = 0) {
  float dx = std::abs(x - cx) - hw + radius, dy = std::abs(y - cy) - hh + radius;
  return std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f)) + std::min(std::max(dx, dy), 0.0f) - radius;
}

struct Layer {
  std::function<float(float, float)> distance;
  Color color;
};

// Paints the layers in order (later ones over earlier ones) on a transparent picture.
std::shared_ptr<engine::Picture> Paint(const std::vector<Layer>& layers) {
  auto picture = std::make_shared<engine::Picture>();
  picture->width = picture->height = kSize;
  picture->rgba.assign(std::size_t(kSize) * kSize * 4, 0);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      float r = 0, g = 0, b = 0, a = 0;
      for (const Layer& layer : layers) {
        // Sampled at the pixel's centre: a distance of 0 covers half, -0.5 or less fully, 0.5 or
        // more not at all.
        float coverage = std::clamp(0.5f - layer.distance(x + 0.5f, y + 0.5f), 0.0f, 1.0f) * layer.color.a;
        // The sums hold colour already multiplied by alpha: white at half coverage leaves r = 0.5
        // and a = 0.5, which the division below turns back into 1.
        r = r * (1 - coverage) + layer.color.r * coverage;
        g = g * (1 - coverage) + layer.color.g * coverage;
        b = b * (1 - coverage) + layer.color.b * coverage;
        a = a * (1 - coverage) + coverage;
      }
      std::uint8_t* p = &picture->rgba[(std::size_t(y) * kSize + x) * 4];
      // Straight alpha: undo the blend's darkening towards the transparent ground.
      const float k = a > 0 ? 1 / a : 0;
      p[0] = std::uint8_t(std::lround(std::clamp(r * k, 0.0f, 1.0f) * 255));
      p[1] = std::uint8_t(std::lround(std::clamp(g * k, 0.0f, 1.0f) * 255));
      p[2] = std::uint8_t(std::lround(std::clamp(b * k, 0.0f, 1.0f) * 255));
      p[3] = std::uint8_t(std::lround(a * 255));
    }
  return picture;
}

std::vector<Layer> Layers(Icon icon) {
  switch (icon) {
    case Icon::Coin:
      return {{[](float x, float y) { return Circle(x, y, 128, 134, 112); }, Rgb(170, 110, 10)},
              {[](float x, float y) { return Circle(x, y, 128, 124, 112); }, Rgb(255, 200, 40)},
              {[](float x, float y) { return Circle(x, y, 128, 124, 84); }, Rgb(235, 165, 20)},
              {[](float x, float y) { return Box(x, y, 128, 124, 18, 56, 8); }, Rgb(255, 230, 120)}};
    case Icon::Lock:
      // The maximum with a negated distance cuts the inner circle out, leaving a ring from radius
      // 40 to 66. The body, painted next, hides its lower part.
      return {{[](float x, float y) { return std::max(Circle(x, y, 128, 100, 66), -Circle(x, y, 128, 100, 40)); },
               Rgb(200, 205, 215)},
              {[](float x, float y) { return Box(x, y, 128, 160, 92, 72, 22); }, Rgb(245, 185, 40)},
              {[](float x, float y) { return Circle(x, y, 128, 150, 20); }, Rgb(110, 70, 10)},
              {[](float x, float y) { return Box(x, y, 128, 180, 9, 26, 4); }, Rgb(110, 70, 10)}};
    case Icon::Bullets: {
      std::vector<Layer> layers;
      for (float cx : {72.0f, 128.0f, 184.0f}) {
        layers.push_back({[cx](float x, float y) { return Box(x, y, cx, 158, 22, 70, 4); }, Rgb(215, 150, 40)});
        // The maximum keeps only the part of the circle above y = 92, the round tip; the box after
        // it carries the same width down to y = 100, over the case's top. cx is captured by value
        // because the function runs after the loop has ended.
        layers.push_back({[cx](float x, float y) { return std::max(Circle(x, y, cx, 88, 22), y - 92); },
                          Rgb(190, 195, 205)});
        layers.push_back({[cx](float x, float y) { return Box(x, y, cx, 88, 22, 12); }, Rgb(190, 195, 205)});
        layers.push_back({[cx](float x, float y) { return Box(x, y, cx, 222, 26, 8, 3); }, Rgb(150, 95, 20)});
      }
      return layers;
    }
    case Icon::Shield:
      return {{[](float x, float y) {
                 // The minimum joins a box, the flat top, to a circle, the round bottom reaching y
                 // = 220. The added term shrinks the circle above y = 128: at y = 100 it adds 28,
                 // leaving a half width of about 96, the box's own.
                 return std::min(Box(x, y, 128, 90, 96, 60, 24), Circle(x, y, 128, 96, 124) + std::max(0.0f, 128 - y));
               },
               Rgb(40, 90, 190)},
              {[](float x, float y) {
                 return std::min(Box(x, y, 128, 96, 74, 46, 18), Circle(x, y, 128, 102, 98) + std::max(0.0f, 128 - y));
               },
               Rgb(90, 170, 255)},
              {[](float x, float y) { return std::min(Box(x, y, 128, 120, 14, 70), Box(x, y, 128, 100, 56, 14)); },
               Rgb(255, 255, 255)}};
    case Icon::Repair:
      return {{[](float x, float y) { return Box(x, y, 128, 128, 110, 110, 40); }, Rgb(220, 55, 55)},
              {[](float x, float y) { return std::min(Box(x, y, 128, 128, 24, 72, 6), Box(x, y, 128, 128, 72, 24, 6)); },
               Rgb(255, 255, 255)}};
    case Icon::Boost:
      return {{[](float x, float y) { return Circle(x, y, 128, 128, 116); }, Rgb(60, 170, 80)},
              {[](float x, float y) {
                 // A chevron pointing up: two slanted bars.
                 const float a = std::abs(x - 128);
                 // The bar's middle drops from y = 110 at the centre to about 178 at 76 pixels
                 // aside, 20 pixels thick either way vertically; a - 76 cuts the ends upright.
                 return std::max(std::abs((y - 110) - a * 0.9f) - 20, a - 76);
               },
               Rgb(255, 255, 255)}};
  }
  // A value outside the cases gives no layers, which paint as a fully transparent picture.
  return {};
}

constexpr std::size_t kIconCount = 6;

using Painting = std::shared_future<std::shared_ptr<engine::Picture>>;

// The icons, painted once per process, each on a thread of its own from the first call on
// (painting touches nothing shared, so the pictures come out the same; without a spare
// thread an icon is painted when it is first asked for).
const std::array<Painting, kIconCount>& Paintings() {
  static const std::array<Painting, kIconCount> paintings = [] {
    std::array<Painting, kIconCount> out;
    for (std::size_t i = 0; i < kIconCount; ++i)
      out[i] = std::async(std::launch::async | std::launch::deferred, [i] {
                 return Paint(Layers(Icon(i)));
               }).share();
    return out;
  }();
  return paintings;
}

}  // namespace

void StartPaintingIcons() {
  Paintings();
}

std::shared_ptr<engine::Sprite> IconSprite(Icon icon) {
  // One sprite per icon for the process, shared by every image that shows it (the icons
  // are never drawn on): its texture takes the painted pixels, so each icon is held once.
  static std::mutex mutex;
  static std::array<std::shared_ptr<engine::Sprite>, kIconCount> sprites;
  const std::size_t i = std::size_t(icon);
  std::lock_guard lock(mutex);
  if (!sprites[i]) {
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->texture = engine::Texture::FromPicture(std::move(*Paintings()[i].get()));
    sprites[i] = std::move(sprite);
  }
  return sprites[i];
}

}  // namespace content::screens::art
