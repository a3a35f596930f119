/*
 * Draws advertising pictures and short videos in software and writes the ones a DataSet lists but
 * its ads folder lacks. GenerateMissingCreatives collects the absent files as jobs and shares them
 * among threads; each job picks a size, then draws one poster or thirty frames of it. A poster is
 * built from back to front on a Canvas: sky, sea, the scene named by the style, then the title.
 * The sky is a separate step because it does not change with time, so a video draws it once and
 * reuses it. The title font is the one object the threads share, and it must be loaded before they
 * start.
 */
#include "backend/Art.h"

#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>

#include "engine/core/Platform.h"
#include "engine/video/VideoWriter.h"

namespace backend {

namespace {

constexpr const char* kTitleFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr double kPi = 3.14159265358979323846;
constexpr int kVideoFramesPerSecond = 15;
constexpr int kVideoFrames = 30;  // two seconds

struct Rgb {
  double r, g, b;
};

// The top byte is ignored, and a shift binds tighter than &: 0xFF8000 gives 255, 128, 0.
Rgb FromHex(std::uint32_t hex) {
  return {double(hex >> 16 & 255), double(hex >> 8 & 255), double(hex & 255)};
}
Rgb Mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
// A factor above 1 may take a channel past 255; the clamps in Blend and VerticalGradient bring it
// back when it is painted.
Rgb Scale(Rgb a, double k) {
  return {a.r * k, a.g * k, a.b * k};
}

// [SECTION] Canvas: filled shapes with coverage from 4×4 samples at their edges
class Canvas {
 public:
  // Starts as opaque white. Blend leaves the alpha byte alone and VerticalGradient writes 255, so
  // a picture begun here stays opaque.
  Canvas(int w, int h) : pic_{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4, 255)} {}
  explicit Canvas(Picture start) : pic_(std::move(start)) {}
  int w() const { return pic_.width; }
  int h() const { return pic_.height; }
  // Moves the pixels out, so this has to be the last use of the canvas.
  Picture Take() { return std::move(pic_); }

  void Blend(int x, int y, Rgb c, double alpha) {
    // Pixels off the picture are dropped here, which lets shapes and letters hang over an edge.
    if (x < 0 || y < 0 || x >= w() || y >= h() || alpha <= 0) return;
    alpha = std::min(alpha, 1.0);
    std::uint8_t* p = &pic_.rgba[(std::size_t(y) * w() + x) * 4];
    const double v[3] = {c.r, c.g, c.b};
    // Moves each channel towards the colour by alpha: 100 towards 200 at 0.5 gives 150. The
    // fraction is cut off, not rounded.
    for (int i = 0; i < 3; ++i) p[i] = std::uint8_t(std::clamp(p[i] + (v[i] - p[i]) * alpha, 0.0, 255.0));
  }

  void VerticalGradient(int y0, int y1, Rgb top, Rgb bottom) {
    for (int y = std::max(0, y0); y < std::min(h(), y1); ++y) {
      // Dividing by one less than the row count makes the last row exactly `bottom`: for y0 = 0
      // and y1 = 5 the rows get 0, 0.25, 0.5, 0.75 and 1. A single row takes `top`, which also
      // avoids a division by zero. Rows clipped off the top still count towards the blend.
      const Rgb c = Mix(top, bottom, y1 > y0 + 1 ? double(y - y0) / (y1 - y0 - 1) : 0);
      const std::uint8_t px[4] = {std::uint8_t(std::clamp(c.r, 0.0, 255.0)),
                                  std::uint8_t(std::clamp(c.g, 0.0, 255.0)),
                                  std::uint8_t(std::clamp(c.b, 0.0, 255.0)), 255};
      std::uint8_t* row = &pic_.rgba[std::size_t(y) * w() * 4];
      for (int x = 0; x < w(); ++x) std::copy(px, px + 4, row + std::size_t(x) * 4);
    }
  }

  // Fills where inside(x, y) holds, within the box, anti-aliased.
  template <class Inside>
  void Fill(double x0, double y0, double x1, double y1, Rgb c, double alpha, Inside inside) {
    // Only pixels in this box are tested, so a caller's box has to cover its whole shape. Clipping
    // it to the picture keeps far-off shapes cheap.
    const int ix0 = std::max(0, int(std::floor(x0))), iy0 = std::max(0, int(std::floor(y0)));
    const int ix1 = std::min(w() - 1, int(std::ceil(x1))), iy1 = std::min(h() - 1, int(std::ceil(y1)));
    for (int y = iy0; y <= iy1; ++y)
      for (int x = ix0; x <= ix1; ++x) {
        // Corners first: a pixel wholly in or out needs no more samples.
        const bool a = inside(x, y);
        if (a == inside(x + 1.0, y + 1.0) && a == inside(x + 1.0, y) && a == inside(x, y + 1.0)) {
          if (a) Blend(x, y, c, alpha);
          continue;
        }
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
        // An edge pixel is weighted by its share of samples inside: 8 hits of 16 at alpha 0.5
        // blend at 0.25.
        Blend(x, y, c, alpha * hits / 16.0);
      }
  }

  void Circle(double cx, double cy, double r, Rgb c, double alpha = 1) {
    Fill(cx - r, cy - r, cx + r, cy + r, c, alpha,
         [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; });
  }

  // Both radii must be non-zero, since the test divides by their squares.
  void Ellipse(double cx, double cy, double rx, double ry, Rgb c, double alpha = 1) {
    Fill(cx - rx, cy - ry, cx + rx, cy + ry, c, alpha, [=](double x, double y) {
      return (x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry) <= 1;
    });
  }

  // A polygon given as x, y pairs (even-odd rule).
  void Polygon(std::initializer_list<double> xy, Rgb c, double alpha = 1) {
    std::vector<double> p(xy);
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (std::size_t i = 0; i + 1 < p.size(); i += 2) {
      x0 = std::min(x0, p[i]), x1 = std::max(x1, p[i]);
      y0 = std::min(y0, p[i + 1]), y1 = std::max(y1, p[i + 1]);
    }
    Fill(x0, y0, x1, y1, c, alpha, [&](double x, double y) {
      bool in = false;
      const std::size_t n = p.size() / 2;
      // j trails i by one and starts at the last point, so the closing edge is tested without
      // repeating the first point in the list.
      for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = p[2 * i], yi = p[2 * i + 1], xj = p[2 * j], yj = p[2 * j + 1];
        // Counts the edges crossed by a ray going right from the point; an odd count means inside.
        // The first condition skips horizontal edges, so yj - yi is never zero in the division.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
      }
      return in;
    });
  }

  void Rect(double x0, double y0, double x1, double y1, Rgb c, double alpha = 1) {
    Fill(x0, y0, x1, y1, c, alpha,
         [=](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; });
  }

 private:
  Picture pic_;
};

// [SECTION] Title lettering
class TitleFont {
 public:
  // Loads the font on the first call, once for the process, and later calls share it.
  static TitleFont& Get() {
    static TitleFont font;
    return font;
  }
  bool ok() const { return ok_; }

  // Draws `text` centred on cx with its cap height fitting `capHeight` and its width
  // `maxWidth`, the baseline at `baseline`; a dark outline keeps it readable on any sky.
  void Draw(Canvas& canvas, const std::string& text, double cx, double baseline, double capHeight,
            double maxWidth, Rgb colour, Rgb outline) {
    // Without a font the text is silently left out, so DrawPoster still returns a picture;
    // GenerateMissingCreatives checks ok() beforehand and reports an error instead.
    if (!ok_ || text.empty()) return;
    int x0, y0, x1, y1;
    // y1 is the top of a capital H in font units above the baseline, so it turns the wanted cap
    // height into a scale: 70 pixels over 1400 units gives 0.05.
    stbtt_GetCodepointBox(&info_, 'H', &x0, &y0, &x1, &y1);
    float scale = float(capHeight / std::max(1, y1));
    double width = Width(text, scale);
    if (width > maxWidth) {
      // Shrinks height and width together, so the letters keep their proportions: a 1000-pixel
      // line in 800 is drawn at 0.8 of its size and its capitals end up lower than capHeight.
      scale *= float(maxWidth / width);
      width = maxWidth;
    }
    // The outline loops below step by pad, so it must be at least 1; at 0 they would never end. A
    // cap height of 50 gives 3.
    const int pad = std::max(1, int(std::lround(capHeight * 0.06)));
    // The whole line's outline is laid down before any letter face, so one letter's outline cannot
    // darken the face of its neighbour.
    for (int pass = 0; pass < 2; ++pass) {
      double pen = cx - width / 2;
      for (std::size_t i = 0; i < text.size(); ++i) {
        const int c = static_cast<unsigned char>(text[i]);
        int w = 0, h = 0, ox = 0, oy = 0;
        unsigned char* bitmap = stbtt_GetCodepointBitmap(&info_, scale, scale, c, &w, &h, &ox, &oy);
        const int gx = int(std::lround(pen)) + ox, gy = int(std::lround(baseline)) + oy;
        // A space has an empty bitmap, so nothing is drawn for it and only the pen moves on.
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const double a = bitmap[y * w + x] / 255.0;
            if (a <= 0) continue;
            if (pass == 0) {
              // Stamps the letter nine times, at -pad, 0 and pad each way. The extra pad pushes
              // all the stamps down, so the dark edge reaches 2 * pad below the letter and not
              // above it, like a shadow.
              for (int dy = -pad; dy <= pad; dy += pad)
                for (int dx = -pad; dx <= pad; dx += pad)
                  canvas.Blend(gx + x + dx, gy + y + dy + pad, outline, a * 0.8);
            } else {
              canvas.Blend(gx + x, gy + y, Mix(colour, Scale(colour, 0.8), double(y) / std::max(1, h)), a);
            }
          }
        stbtt_FreeBitmap(bitmap, nullptr);
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info_, c, &advance, &bearing);
        pen += advance * scale;
        if (i + 1 < text.size())
          pen += scale * stbtt_GetCodepointKernAdvance(&info_, c, static_cast<unsigned char>(text[i + 1]));
      }
    }
  }

 private:
  TitleFont() {
    engine::Result<std::string> file = engine::ReadFile(kTitleFont, engine::FileKind::Font);
    if (!file) return;
    // stb_truetype keeps a pointer into these bytes and does not copy them, so data_ must stay in
    // place and unchanged as long as info_ is used.
    data_ = std::move(*file);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data_.data());
    ok_ = stbtt_InitFont(&info_, bytes, stbtt_GetFontOffsetForIndex(bytes, 0)) != 0;
  }

  double Width(const std::string& text, float scale) {
    double width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      int advance = 0, bearing = 0;
      stbtt_GetCodepointHMetrics(&info_, static_cast<unsigned char>(text[i]), &advance, &bearing);
      width += advance * scale;
    }
    return width;
  }

  std::string data_;
  stbtt_fontinfo info_{};
  bool ok_ = false;
};

// [SECTION] Scenes. Coordinates in units of the picture's shorter side, so one scene
// reads the same as an icon, a landscape image and a portrait one.
struct Scene {
  Canvas& c;
  const ArtStyle& art;
  double time;
  // For a 960x540 picture unit is 540, horizon 313.2 and cx 480. These defaults depend on c, which
  // must stay declared before them.
  double unit = std::min(c.w(), c.h());
  double horizon = c.h() * (c.h() > c.w() ? 0.62 : 0.58);
  double cx = c.w() * 0.5;

  // X counts from the middle and Y from the horizon, with positive values to the right and down.
  // In a 960x540 picture X(0.28) is 631.2 and Y(-0.30) is 151.2.
  double X(double u) const { return cx + u * unit; }
  double Y(double u) const { return horizon + u * unit; }
  // A vertical swing of 0.012 units, 0.7 times a second at speed 1. Parts of one boat must add the
  // same value or they drift apart.
  double Bob(double speed = 1) const { return 0.012 * std::sin(time * 2 * kPi * 0.7 * speed); }

  // What does not move: the sky and the sun.
  void Sky() {
    c.VerticalGradient(0, int(horizon), FromHex(art.skyTop), FromHex(art.skyHorizon));
    c.Circle(X(0.28), Y(-0.30), unit * 0.11, FromHex(art.sun));
    // A wider, fainter disc over the sun makes its glow.
    c.Circle(X(0.28), Y(-0.30), unit * 0.16, FromHex(art.sun), 0.25);
  }

  void Sea() {
    const Rgb sea = FromHex(art.sea);
    // Begins on the row where the sky's gradient ends, so no white row is left between them.
    c.VerticalGradient(int(horizon), c.h(), Mix(sea, FromHex(art.skyHorizon), 0.25), Scale(sea, 0.55));
    // Wave crests: short light strokes that drift with time.
    for (int row = 0; row < 9; ++row) {
      // Squaring depth crowds the rows near the horizon, as distance would: row 0 lies 1/81 of the
      // way down, row 4 25/81, and row 8 at the bottom edge.
      const double depth = (row + 1) / 9.0, y = horizon + (c.h() - horizon) * depth * depth;
      const double len = unit * (0.03 + 0.06 * depth),
                   shift = std::fmod(time * unit * 0.05 * (1 + depth), len * 4);
      for (double x = -len * 4 + shift + row * len * 1.7; x < c.w() + len; x += len * 4)
        c.Ellipse(x, y, len, unit * 0.004 * (1 + 2 * depth), Mix(sea, Rgb{255, 255, 255}, 0.6), 0.7);
    }
  }

  void Speedboat() {
    // The sideways sway takes two seconds a cycle. Each shape below adds both b and dx, so the
    // boat and its wake move as one; later shapes cover earlier ones.
    const double b = Bob(1.5), dx = 0.02 * std::sin(time * kPi);
    const Rgb hull = FromHex(art.accent), white{245, 245, 240};
    c.Polygon({X(-0.42 + dx), Y(0.16 + b), X(0.28 + dx), Y(0.20 + b), X(0.18 + dx), Y(0.30 + b),
               X(-0.32 + dx), Y(0.28 + b)},
              Rgb{255, 255, 255}, 0.5);  // wake
    c.Polygon({X(-0.30 + dx), Y(0.10 + b), X(0.34 + dx), Y(0.10 + b), X(0.22 + dx), Y(0.22 + b),
               X(-0.26 + dx), Y(0.22 + b)},
              hull);
    c.Rect(X(-0.30 + dx), Y(0.14 + b), X(0.30 + dx), Y(0.16 + b), white);
    c.Polygon({X(-0.14 + dx), Y(0.10 + b), X(-0.08 + dx), Y(0.01 + b), X(0.10 + dx), Y(0.01 + b),
               X(0.16 + dx), Y(0.10 + b)},
              white);
    c.Polygon({X(-0.06 + dx), Y(0.08 + b), X(-0.03 + dx), Y(0.03 + b), X(0.08 + dx), Y(0.03 + b),
               X(0.11 + dx), Y(0.08 + b)},
              Rgb{40, 70, 110});
  }

  void Island() {
    const Rgb sand{236, 206, 140}, trunk{120, 80, 45}, leaf = FromHex(art.accent);
    c.Ellipse(X(-0.05), Y(0.10), unit * 0.36, unit * 0.09, sand);
    c.Ellipse(X(-0.05), Y(0.12), unit * 0.40, unit * 0.05, Rgb{255, 255, 255}, 0.35);
    // Added to the top of the trunk and to what hangs there, but not to the foot, so the palm
    // bends instead of sliding.
    const double sway = 0.02 * std::sin(time * kPi);
    c.Polygon({X(-0.10), Y(0.07), X(-0.06), Y(0.07), X(0.02 + sway), Y(-0.30), X(-0.01 + sway), Y(-0.30)},
              trunk);
    const double tx = 0.005 + sway, ty = -0.30;
    for (int i = 0; i < 6; ++i) {
      // Fans the six leaves over the crown, from 18 degrees at i = 0 to 162 at i = 5; adding i
      // inside the sine makes them flutter out of step.
      const double a = kPi * (0.1 + 0.16 * i) + 0.05 * std::sin(time * 2 + i), r = 0.22;
      c.Polygon({X(tx), Y(ty), X(tx + std::cos(a) * r), Y(ty - std::sin(a) * r * 0.5 + 0.06),
                 X(tx + std::cos(a + 0.25) * r * 0.6), Y(ty - std::sin(a + 0.25) * r * 0.3)},
                leaf);
    }
    c.Circle(X(0.0 + sway), Y(-0.28), unit * 0.025, Rgb{90, 60, 30});
    c.Polygon({X(0.18), Y(0.02), X(0.30), Y(0.02), X(0.27), Y(0.07), X(0.20), Y(0.07)},
              Rgb{110, 70, 40});  // a chest
    c.Rect(X(0.18), Y(-0.01), X(0.30), Y(0.02), Rgb{150, 100, 50});
  }

  void Lighthouse() {
    const Rgb rock{90, 90, 100}, white{240, 240, 235}, red = FromHex(art.accent);
    const double a = time * kPi;  // the beam turns half a circle a second
    // The beam's length seen from the side: 0.9 to the right at time 0, nothing at half a second,
    // 0.9 to the left at one second. It is drawn before the tower, which then covers its root.
    const double reach = 0.9 * std::cos(a);
    c.Polygon({X(-0.12), Y(-0.42), X(-0.12 + reach), Y(-0.52), X(-0.12 + reach), Y(-0.32)},
              Rgb{255, 250, 200}, 0.35);
    c.Ellipse(X(-0.12), Y(0.06), unit * 0.26, unit * 0.08, rock);
    c.Polygon({X(-0.20), Y(0.04), X(-0.04), Y(0.04), X(-0.08), Y(-0.38), X(-0.16), Y(-0.38)}, white);
    for (int s = 0; s < 3; ++s) {
      // k0 and k1 say how far up the tower a stripe's edges lie, 0 at the foot (0.04) and 1 at the
      // top (-0.38). Each side narrows by 0.04 over that height, so the stripes follow the taper:
      // for s = 0, k0 is about 0.05 and k1 about 0.19.
      const double y0 = 0.02 - s * 0.14, y1 = y0 - 0.06, k0 = (0.04 - y0) / 0.42, k1 = (0.04 - y1) / 0.42;
      c.Polygon({X(-0.20 + 0.04 * k0), Y(y0), X(-0.04 - 0.04 * k0), Y(y0), X(-0.04 - 0.04 * k1), Y(y1),
                 X(-0.20 + 0.04 * k1), Y(y1)},
                red);
    }
    c.Rect(X(-0.17), Y(-0.46), X(-0.07), Y(-0.38), Rgb{255, 236, 150});
    c.Polygon({X(-0.19), Y(-0.46), X(-0.05), Y(-0.46), X(-0.12), Y(-0.53)}, red);
    const double b = Bob();
    c.Polygon({X(0.16), Y(0.12 + b), X(0.38), Y(0.12 + b), X(0.34), Y(0.17 + b), X(0.20), Y(0.17 + b)},
              Rgb{60, 40, 30});
    c.Polygon({X(0.27), Y(0.11 + b), X(0.27), Y(-0.10 + b), X(0.37), Y(0.11 + b)}, white);
  }

  void Submarine() {
    const double b = Bob(0.8);
    const Rgb body = FromHex(art.accent), dark = Scale(FromHex(art.accent), 0.6);
    c.Ellipse(X(0.0), Y(0.10 + b), unit * 0.34, unit * 0.11, body);
    c.Rect(X(-0.08), Y(-0.06 + b), X(0.10), Y(0.02 + b), body);
    c.Rect(X(0.04), Y(-0.16 + b), X(0.06), Y(-0.06 + b), dark);
    c.Rect(X(0.04), Y(-0.16 + b), X(0.11), Y(-0.14 + b), dark);
    for (int i = 0; i < 3; ++i) {
      c.Circle(X(-0.16 + i * 0.12), Y(0.09 + b), unit * 0.035, dark);
      c.Circle(X(-0.16 + i * 0.12), Y(0.09 + b), unit * 0.025, Rgb{170, 220, 255});
    }
    // The sea's surface over the lower hull, and bubbles rising from the propeller.
    c.Rect(0, Y(0.13 + b), c.w(), c.h(), FromHex(art.sea), 0.55);
    for (int i = 0; i < 5; ++i) {
      // A bubble climbs 0.3 units in 2.5 seconds and starts again at the bottom; i * 0.07 spreads
      // the five along the way, so at time 0 they are at 0 to 0.28.
      const double rise = std::fmod(time * 0.12 + i * 0.07, 0.3);
      c.Circle(X(-0.38 - 0.02 * i), Y(0.22 - rise), unit * (0.01 + 0.004 * i), Rgb{230, 245, 255}, 0.7);
    }
  }
};

Picture Sky(const ArtStyle& art, int width, int height) {
  Canvas canvas(width, height);
  Scene{canvas, art, 0}.Sky();
  return canvas.Take();
}

// The poster over `sky` (Sky() of the same style and size).
Picture Poster(const ArtStyle& art, Picture sky, double time) {
  // The size is read before the pixels are moved into the canvas.
  const int width = sky.width, height = sky.height;
  Canvas canvas(std::move(sky));
  Scene scene{canvas, art, time};
  scene.Sea();
  // A scene name that matches none of the three gets the submarine.
  if (art.scene == "speedboat")
    scene.Speedboat();
  else if (art.scene == "island")
    scene.Island();
  else if (art.scene == "lighthouse")
    scene.Lighthouse();
  else
    scene.Submarine();

  // The title: one line across a wide picture, one word a line on a square or tall one.
  const Rgb gold{255, 224, 90}, ink{20, 24, 40};
  std::vector<std::string> lines;
  if (width > height * 1.2) {
    lines.push_back(art.title);
  } else {
    std::size_t start = 0;
    // The <= lets an empty title give one empty line, which Draw skips. "Sea War" gives "Sea" and
    // "War"; two spaces in a row leave an empty line between the words.
    while (start <= art.title.size()) {
      const std::size_t space = art.title.find(' ', start);
      lines.push_back(
          art.title.substr(start, space == std::string::npos ? std::string::npos : space - start));
      if (space == std::string::npos) break;
      start = space + 1;
    }
  }
  // The second limit keeps letters from growing too tall for a narrow picture: 960x540 gives
  // min(81, 192) = 81, and 540x960 gives min(105.6, 108) = 105.6.
  const double cap = std::min(height * (width > height ? 0.15 : 0.11), width * 0.8 / 4.0);
  const double top = height * (height > width ? 0.10 : 0.08);
  for (std::size_t i = 0; i < lines.size(); ++i)
    TitleFont::Get().Draw(canvas, lines[i], width / 2.0, top + cap * (1 + 1.35 * i), cap, width * 0.88, gold,
                          ink);
  return canvas.Take();
}

// The encoder may deliver its output in several pieces, so each one is added to the end.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::string*>(context);
  out->append(static_cast<const char*>(data), std::size_t(size));
}

engine::Status WritePicture(const std::filesystem::path& path, const Picture& pic) {
  std::string bytes;
  // The comparison is case-sensitive, and any other extension is written as PNG.
  const bool jpeg = path.extension() == ".jpg" || path.extension() == ".jpeg";
  const int ok =
      jpeg ? stbi_write_jpg_to_func(AppendBytes, &bytes, pic.width, pic.height, 4, pic.rgba.data(), 90)
           : stbi_write_png_to_func(AppendBytes, &bytes, pic.width, pic.height, 4, pic.rgba.data(),
                                    pic.width * 4);
  if (!ok) return engine::Error{"cannot encode the picture " + path.string(), {}};
  return engine::WriteFileAtomically(path, bytes);
}

}  // namespace

Picture DrawPoster(const ArtStyle& art, int width, int height, double time) {
  return Poster(art, Sky(art, width, height), time);
}

// A positive width makes the creative's own size count, height included as it stands. The types
// tested together here are the ones Generate writes as video, so both places must change together.
void CreativeSize(const Creative& creative, int& width, int& height) {
  if (creative.width > 0) {
    width = creative.width, height = creative.height;
  } else if (creative.adType == 1) {
    width = height = 256;
  } else if (creative.adType == 4 || creative.adType == 7) {
    width = 480, height = 270;
  } else {
    width = 960, height = 540;
  }
}

namespace {

// Encodes the video of `art` at `path`, written under a temporary name beside it (the
// same extension, so the container stays the same) and renamed when whole.
engine::Status WriteVideo(const std::filesystem::path& path, const ArtStyle& art, int width, int height) {
  // For example, clip.mp4 is first written as .clip.part.mp4 in the same folder, which keeps the
  // rename within one file system.
  const std::filesystem::path partial =
      path.parent_path() / ("." + path.stem().string() + ".part" + path.extension().string());
  // A lambda, so that the writer is destroyed on every path out before the partial file is renamed
  // or removed.
  auto write = [&]() -> engine::Status {
    engine::Result<std::unique_ptr<engine::VideoWriter>> writer = engine::VideoWriter::Create(
        partial,
        engine::VideoWriterDef{.width = width, .height = height, .framesPerSecond = kVideoFramesPerSecond});
    if (!writer) return writer.error();
    const Picture sky = Sky(art, width, height);
    for (int frame = 0; frame < kVideoFrames; ++frame) {
      // Poster takes the sky by value, so each frame paints on its own copy. Times run from 0 to
      // 29/15, about 1.93 seconds.
      const Picture pic = Poster(art, sky, double(frame) / kVideoFramesPerSecond);
      if (engine::Status s = (*writer)->WriteFrame(pic.rgba.data(), width * 4); !s) return s;
    }
    return (*writer)->Finish();
  };
  engine::Status status = write();
  std::error_code ec;
  if (status) std::filesystem::rename(partial, path, ec);
  if (!status || ec) {
    // A separate code, so that the removal does not overwrite the rename's error, which the
    // message below needs. An encoding error keeps its own message.
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    if (status) status = engine::Error{"cannot write the video " + path.string() + ": " + ec.message(), ec};
  }
  return status;
}

// Draws one creative into `path`.
engine::Status Generate(const ArtStyle& art, const Creative& creative, const std::filesystem::path& path) {
  int width = 0, height = 0;
  CreativeSize(creative, width, height);
  if (creative.adType == 4 || creative.adType == 7) return WriteVideo(path, art, width, height);
  return WritePicture(path, DrawPoster(art, width, height, 0));
}

}  // namespace

// Returns the number of files drawn, 0 when none was absent. On failure it returns the first error
// in job order, though other jobs may have written their files; a later call then draws just those
// still absent.
engine::Result<int> GenerateMissingCreatives(const DataSet& data) {
  struct Job {
    const ArtStyle* art;
    const Creative* creative;
    std::filesystem::path path;
    engine::Status status;
  };
  // Jobs point into `data`, which therefore must not change until the workers have been joined.
  std::vector<Job> jobs;
  for (const auto& [id, app] : data.promotedApps) {
    if (!app.art) continue;
    for (const Creative& creative : app.creatives) {
      const std::filesystem::path path = data.AdsFolder() / creative.fileLink;
      std::error_code ec;
      if (std::filesystem::exists(path, ec)) continue;
      std::filesystem::create_directories(path.parent_path(), ec);
      if (ec) return engine::Error{"cannot create " + path.parent_path().string() + ": " + ec.message(), ec};
      jobs.push_back(Job{&*app.art, &creative, path, {}});
    }
  }
  if (jobs.empty()) return 0;
  // Also loads the font on this thread, before the workers reach for it.
  if (!TitleFont::Get().ok())
    return engine::Error{std::string("cannot read the title font ") + kTitleFont, {}};
  // Each creative is drawn on a thread of its own, a few at a time: they share nothing
  // but the font, which is only read.
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // next++ hands each index to one worker, which writes only that job's status. The vector is
    // not resized meanwhile, so no lock is needed.
    for (std::size_t i; (i = next++) < jobs.size();)
      jobs[i].status = Generate(*jobs[i].art, *jobs[i].creative, jobs[i].path);
  };
  std::vector<std::thread> workers;
  // hardware_concurrency() may return 0 when the count is unknown; the lower bound still gives one
  // worker.
  const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  for (unsigned i = 0; i < count; ++i) workers.emplace_back(work);
  // The statuses may be read only after every worker has finished.
  for (std::thread& t : workers) t.join();
  for (const Job& job : jobs)
    if (!job.status) return job.status.error();
  return int(jobs.size());
}

}  // namespace backend
