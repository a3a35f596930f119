#include "engine/ui/Graphic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

Rect Inset(const Rect& r, float by) {
  float bx = std::min(by, r.width * 0.5f), byy = std::min(by, r.height * 0.5f);
  return {r.x + bx, r.y + byy, r.width - 2 * bx, r.height - 2 * byy};
}

// [SECTION] Polygon emitter: a convex (or centre-starred) polygon, fanned from point 0.

struct Look {
  Rect shape;              // the rectangle the rounded mask and the gradient refer to
  float radius = 0;        // local units
  float softnessPx = 1;    // edge ramp, pixels
  bool rounded = false;    // false: plain triangles, no mask
  Color top, bottom;       // vertical gradient over `shape`
  const Texture* texture = nullptr;
  Rect uv{0, 0, 1, 1};     // image-space part of the texture (v down)
  Rect uvMap{0, 0, 0, 0};  // the local rectangle the uv part covers
};

// Writes `count` vertices of `look` at the local points `pts`; returns the first one's index.
std::uint32_t WriteVertices(UiDrawContext& ctx, const Look& look, const Vector2* pts, int count) {
  DrawList2D& dl = *ctx.list;
  std::uint32_t base = dl.Begin(look.texture, count);
  const float ps = ctx.pixelScale;
  const Vector2 centre{look.shape.x + look.shape.width * 0.5f, look.shape.y + look.shape.height * 0.5f};
  const float hw = look.shape.width * 0.5f, hh = look.shape.height * 0.5f;
  const float radius = std::clamp(look.radius, 0.0f, std::min(hw, hh));
  const bool flip = look.texture && look.texture->isRenderTarget();  // GPU rows start at the bottom
  for (int i = 0; i < count; ++i) {
    Vector2 p = pts[i];
    Vertex2D& v = dl.vertices[base + i];
    Vector2 s = ctx.ToScreen(p);
    v.x = s.x;
    v.y = s.y;
    float fx = look.uvMap.width != 0 ? (p.x - look.uvMap.x) / look.uvMap.width : 0;
    float fy = look.uvMap.height != 0 ? 1.0f - (p.y - look.uvMap.y) / look.uvMap.height : 0;
    v.u = look.uv.x + fx * look.uv.width;
    v.v = look.uv.y + fy * look.uv.height;
    if (flip) v.v = 1.0f - v.v;
    float g = look.shape.height > 0 ? Clamp01((p.y - look.shape.y) / look.shape.height) : 0;
    Color c{look.bottom.r + (look.top.r - look.bottom.r) * g, look.bottom.g + (look.top.g - look.bottom.g) * g,
            look.bottom.b + (look.top.b - look.bottom.b) * g, look.bottom.a + (look.top.a - look.bottom.a) * g};
    v.color = ctx.Pack(c);
    v.localX = (p.x - centre.x) * ps;
    v.localY = (p.y - centre.y) * ps;
    v.halfWidth = hw * ps;
    v.halfHeight = hh * ps;
    v.param0 = radius * ps;
    v.param1 = std::max(0.5f, look.softnessPx);
    v.shape = float(look.rounded ? Shape2D::Rounded : Shape2D::Plain);
  }
  return base;
}

void Emit(UiDrawContext& ctx, const Look& look, const Vector2* pts, int count) {
  if (count < 3) return;
  std::uint32_t base = WriteVertices(ctx, look, pts, count);
  for (int i = 1; i + 1 < count; ++i) ctx.list->Triangle(base, base + i, base + i + 1);
}

// [SECTION] Ring emitter: the band between two closed contours with the same number of
// points, point i of one facing point i of the other (an outline, drawn as a border so
// that what lies inside it stays visible).

void EmitRing(UiDrawContext& ctx, const Look& look, const std::vector<Vector2>& outer,
              const std::vector<Vector2>& inner) {
  const int n = int(outer.size());
  if (n < 3 || inner.size() != outer.size()) return;
  std::vector<Vector2> pts(outer);
  pts.insert(pts.end(), inner.begin(), inner.end());
  std::uint32_t base = WriteVertices(ctx, look, pts.data(), 2 * n);
  for (int i = 0; i < n; ++i) {
    std::uint32_t o0 = base + std::uint32_t(i), o1 = base + std::uint32_t((i + 1) % n);
    std::uint32_t i0 = o0 + std::uint32_t(n), i1 = o1 + std::uint32_t(n);
    ctx.list->Triangle(o0, o1, i1);
    ctx.list->Triangle(o0, i1, i0);
  }
}

// Segments per rounded corner of an outline: the inner edge is this polygon (the outer
// edge is cut smooth by the rounded mask); 12 keep it within a fraction of a pixel
// for the radii of a phone HUD.
constexpr int kCornerSegments = 12;

// The contour of the rectangle `r` with corners rounded by `radius`, counter-clockwise
// from the bottom-right corner, `segments` + 1 points per corner (one, at the corner
// itself, when `segments` is 0). `grow` pushes every point outwards from its corner's
// centre, by `grow` / cos(half a segment) so that the chords clear the arc of
// radius + grow.
std::vector<Vector2> Contour(const Rect& r, float radius, int segments, float grow) {
  const Vector2 centres[4] = {{r.x + r.width - radius, r.y + radius},
                              {r.x + r.width - radius, r.y + r.height - radius},
                              {r.x + radius, r.y + r.height - radius},
                              {r.x + radius, r.y + radius}};
  std::vector<Vector2> pts;
  const float step = 0.5f * kPi / float(std::max(segments, 1));
  const float reach = segments > 0 ? (radius + grow) / std::cos(0.5f * step) : grow * std::sqrt(2.0f);
  for (int c = 0; c < 4; ++c) {
    const float first = -0.5f * kPi + 0.5f * kPi * float(c);
    for (int j = 0; j <= segments; ++j) {
      const float a = segments > 0 ? first + step * float(j) : first + 0.25f * kPi;
      pts.push_back(centres[c] + reach * Vector2(std::cos(a), std::sin(a)));
    }
  }
  return pts;
}

void EmitRect(UiDrawContext& ctx, const Look& look, const Rect& r) {
  const std::array<Vector2, 4> pts{Vector2{r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height},
                                   {r.x + r.width, r.y}};
  Emit(ctx, look, pts.data(), 4);
}

// The point where a ray from the centre of `r` at `angle` leaves it.
Vector2 OnBorder(const Rect& r, float angle) {
  Vector2 c{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
  float dx = std::cos(angle), dy = std::sin(angle);
  float hw = r.width * 0.5f, hh = r.height * 0.5f;
  float tx = std::abs(dx) > 1e-6f ? hw / std::abs(dx) : 1e30f;
  float ty = std::abs(dy) > 1e-6f ? hh / std::abs(dy) : 1e30f;
  float t = std::min(tx, ty);
  return {c.x + dx * t, c.y + dy * t};
}

// A pie of the rectangle: from `start` (radians), `sweep` radians clockwise or not.
void EmitRadial(UiDrawContext& ctx, const Look& look, const Rect& r, float start, float amount, bool clockwise) {
  const float sweep = 2 * kPi * Clamp01(amount);
  const float dir = clockwise ? -1.0f : 1.0f;
  std::array<Vector2, 8> pts;
  int n = 0;
  pts[n++] = {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
  pts[n++] = OnBorder(r, start);
  // Corners the sweep passes, in sweep order.
  float ca = std::atan2(r.height, r.width);
  std::array<float, 4> corners{ca, kPi - ca, kPi + ca, 2 * kPi - ca};
  std::array<float, 4> deltas;
  for (int i = 0; i < 4; ++i) {
    float d = std::fmod(dir * (corners[i] - start), 2 * kPi);
    if (d < 0) d += 2 * kPi;
    deltas[i] = d;
  }
  std::sort(deltas.begin(), deltas.end());
  for (float d : deltas)
    if (d > 1e-5f && d < sweep - 1e-5f) pts[n++] = OnBorder(r, start + dir * d);
  pts[n++] = OnBorder(r, start + dir * sweep);
  Emit(ctx, look, pts.data(), n);
}

float RadialStart(FillOrigin o) {
  switch (o) {
    case FillOrigin::Bottom: return -0.5f * kPi;
    case FillOrigin::Right: return 0;
    case FillOrigin::Top: return 0.5f * kPi;
    case FillOrigin::Left: return kPi;
  }
  return 0;
}

}  // namespace

// [SECTION] Sprite

std::shared_ptr<Sprite> Sprite::FromPicture(const Picture& picture) {
  auto s = std::make_shared<Sprite>();
  s->texture = Texture::FromPicture(picture);
  return s;
}

std::shared_ptr<Sprite> Sprite::Load(std::string_view picturePath) {
  auto pic = Resources::LoadPicture(picturePath);
  if (!pic) {
    Log::Error("Sprite::Load: no picture " + std::string(picturePath));
    return nullptr;
  }
  struct Entry {
    std::weak_ptr<const Picture> picture;
    std::weak_ptr<Sprite> sprite;
  };
  static std::map<const Picture*, Entry> cache;
  std::erase_if(cache, [](const auto& e) { return e.second.picture.expired() || e.second.sprite.expired(); });
  if (auto it = cache.find(pic.get()); it != cache.end())
    if (auto s = it->second.sprite.lock()) return s;
  auto s = FromPicture(*pic);
  cache[pic.get()] = {pic, s};
  return s;
}

// [SECTION] Graphic

UiRect* Graphic::rect() const { return GetComponent<UiRect>(); }

void Graphic::OnEnable() {
  GetOrAddRect(gameObject())->graphic_ = this;
  if (UiSystem* ui = UiSystem::Find()) ui->MarkDirty();
}

void Graphic::OnDisable() {
  if (UiRect* r = GetComponent<UiRect>(); r && r->graphic_ == this) r->graphic_ = nullptr;
  if (UiSystem* ui = UiSystem::Find()) ui->MarkDirty();
}

// [SECTION] Image

void Image::Fill(UiDrawContext& ctx) const {
  const UiRect* ur = rect();
  if (!ur) return;
  Rect r = ur->rect();
  if (r.width <= 0 || r.height <= 0 || ctx.pixelScale <= 0) return;
  const Texture* tex = sprite && sprite->texture ? sprite->texture.get() : nullptr;
  if (preserveAspect && tex && tex->width() > 0 && tex->height() > 0) {
    float aspect = (sprite->uv.width * tex->width()) / std::max(1e-6f, sprite->uv.height * tex->height());
    float w = r.width, h = r.height;
    if (w / h > aspect)
      w = h * aspect;
    else
      h = w / aspect;
    r = {r.x + (r.width - w) * ur->pivot().x, r.y + (r.height - h) * ur->pivot().y, w, h};
  }
  const float aaLocal = 1.0f / ctx.pixelScale;  // one pixel in local units
  const bool rounded = cornerRadius > 0;
  Color top = gradient ? Mul(color, gradientTop) : color;
  Color bottom = gradient ? Mul(color, gradientBottom) : color;

  if (shadow && shadowColor.a > 0) {
    Look s;
    s.shape = {r.x + shadowOffset.x, r.y + shadowOffset.y, r.width, r.height};
    s.radius = cornerRadius;
    s.softnessPx = std::max(1.0f, shadowSoftness * ctx.pixelScale);
    s.rounded = true;
    Color c = shadowColor;
    c.a *= color.a;
    s.top = s.bottom = c;
    float grow = s.softnessPx * aaLocal;
    EmitRect(ctx, s, {s.shape.x - grow, s.shape.y - grow, s.shape.width + 2 * grow, s.shape.height + 2 * grow});
  }

  Rect body = r;
  float bodyRadius = cornerRadius;
  if (outlineWidth > 0 && outlineColor.a > 0) {
    // A border from the edge inwards by outlineWidth; the body fills what it encloses.
    Look o;
    o.shape = r;
    o.radius = cornerRadius;
    o.rounded = true;
    o.top = o.bottom = outlineColor;
    body = Inset(r, outlineWidth);
    const float radius = std::clamp(cornerRadius, 0.0f, 0.5f * std::min(r.width, r.height));
    bodyRadius = std::max(0.0f, radius - outlineWidth);
    const int segments = radius > 0 ? kCornerSegments : 0;
    EmitRing(ctx, o, Contour(r, radius, segments, aaLocal), Contour(body, bodyRadius, segments, 0));
  }
  if (body.width <= 0 || body.height <= 0) return;
  if (!tex && top.a <= 0 && bottom.a <= 0) return;  // a clear body: nothing to draw

  Look b;
  b.shape = body;
  b.radius = bodyRadius;
  b.rounded = rounded || outlineWidth > 0;
  b.top = top;
  b.bottom = bottom;
  b.texture = tex;
  if (tex) b.uv = sprite->uv;
  b.uvMap = body;
  // Rounded shapes reach one pixel past the edge so the edge ramp is not cut off.
  Rect outer = b.rounded ? Inset(body, -aaLocal) : body;

  if (type == ImageType::Simple || fillAmount_ >= 1.0f) {
    EmitRect(ctx, b, outer);
    return;
  }
  if (fillAmount_ <= 0) return;
  switch (fillMethod) {
    case FillMethod::Horizontal: {
      float w = body.width * fillAmount_;
      Rect f = outer;
      if (fillOrigin == FillOrigin::Right) {
        f.x = body.x + body.width - w;
        f.width = outer.x + outer.width - f.x;
      } else {
        f.width = body.x + w - outer.x;
      }
      EmitRect(ctx, b, f);
      break;
    }
    case FillMethod::Vertical: {
      float h = body.height * fillAmount_;
      Rect f = outer;
      if (fillOrigin == FillOrigin::Top) {
        f.y = body.y + body.height - h;
        f.height = outer.y + outer.height - f.y;
      } else {
        f.height = body.y + h - outer.y;
      }
      EmitRect(ctx, b, f);
      break;
    }
    case FillMethod::Radial360:
      EmitRadial(ctx, b, outer, RadialStart(fillOrigin), fillAmount_, fillClockwise);
      break;
  }
}

// [SECTION] RawImage

void RawImage::Fill(UiDrawContext& ctx) const {
  const UiRect* ur = rect();
  if (!ur) return;
  Rect r = ur->rect();
  if (r.width <= 0 || r.height <= 0) return;
  Look l;
  l.shape = r;
  l.top = l.bottom = color;
  l.texture = texture.get();
  // uvRect has y up (0 at the bottom of the image), as render targets are drawn.
  l.uv = {uvRect.x, 1.0f - uvRect.y - uvRect.height, uvRect.width, uvRect.height};
  l.uvMap = r;
  EmitRect(ctx, l, r);
}

}  // namespace engine
