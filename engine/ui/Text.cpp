/*
 * Lays out a string as lines of glyph quads and draws them in up to three layers. Fill asks Shape
 * for the quads, which are kept in canvas units and rebuilt only when a hash of the layout inputs
 * changes; colours, outline, shadow and screen scale are applied afresh at each draw. Line
 * breaking measures in the font's base pixels, so a factor k = size / kBaseSize converts to canvas
 * units. The line list is one scratch buffer per thread, valid only until the next BreakLines
 * call.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/ui/Font.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {

// The result depends on order, so swapping two inputs such as width and height gives a different
// key.
std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}
std::uint64_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// The end is exclusive, and the newline or space that caused a break belongs to neither line.
struct Line {
  size_t begin, end;  // byte range
  float width;        // base pixels
};

// Breaks the text into lines no wider than maxWidth base pixels (<= 0: no limit), at
// spaces when it can and inside a word only when the word alone is too wide.
void BreakLines(Font& font, std::string_view s, float maxWidth, std::vector<Line>& out) {
  out.clear();
  size_t lineBegin = 0, i = 0;
  size_t lastSpace = std::string_view::npos;  // byte index of the last space in the line
  float width = 0, widthAtSpace = 0;
  std::uint32_t prev = 0;
  while (i < s.size()) {
    size_t at = i;
    std::uint32_t cp = NextCodepoint(s, i);
    if (cp == '\n') {
      out.push_back({lineBegin, at, width});
      lineBegin = i;
      width = 0;
      lastSpace = std::string_view::npos;
      prev = 0;
      continue;
    }
    float adv = font.Advance(cp) + (prev ? font.Kerning(prev, cp) : 0);
    // A space never forces a break itself. The test at > lineBegin keeps at least one character on
    // each line; without it a glyph wider than maxWidth would loop forever.
    if (maxWidth > 0 && width + adv > maxWidth && cp != ' ' && at > lineBegin) {
      if (lastSpace != std::string_view::npos) {
        // With letters 20 wide, spaces 10 and a limit of 100, "aaa bbb" overflows at the second b
        // (90 + 20). The line becomes bytes 0 to 3, width 60, and scanning goes back to byte 4 to
        // measure the word again.
        out.push_back({lineBegin, lastSpace, widthAtSpace});
        lineBegin = lastSpace + 1;
        i = lineBegin;
      } else {
        out.push_back({lineBegin, at, width});
        lineBegin = at;
        i = at;
      }
      width = 0;
      lastSpace = std::string_view::npos;
      prev = 0;
      continue;
    }
    if (cp == ' ') {
      lastSpace = at;
      widthAtSpace = width;
    }
    width += adv;
    prev = cp;
  }
  // Pushed even when empty, so there is at least one line and size() - 1 cannot wrap around; text
  // ending in a newline gets an empty last line.
  out.push_back({lineBegin, s.size(), width});
}

thread_local std::vector<Line> t_lines;

}  // namespace

void Text::SetText(std::string text) {
  // Equal text keeps the version, so setting the same label every frame does not cause reshaping.
  if (text == text_) return;
  text_ = std::move(text);
  ++version_;
}

Vector2 Text::PreferredSize() const {
  Font& font = Font::Get(fontStyle);
  BreakLines(font, text_, 0, t_lines);
  float w = 0;
  for (const Line& l : t_lines) w = std::max(w, l.width);
  float k = fontSize / Font::kBaseSize;
  float lineHeight = (font.ascent() - font.descent() + font.lineGap()) * lineSpacing;
  // The gap after the last line is taken off. With ascent 30, descent -10, gap 4 and spacing 1,
  // two lines give 2 * 44 - 4 = 84 base pixels.
  return {w * k, (t_lines.size() * lineHeight - font.lineGap() * lineSpacing) * k};
}

void Text::Shape(Vector2 box) const {
  const UiRect* ur = rect();
  const Rect r = ur ? ur->rect() : Rect{0, 0, box.x, box.y};
  // The style fields are public and have no setters to flag a change, so their values are hashed
  // instead. A new field that affects layout must be added here, or stale quads will be drawn.
  std::uint64_t key = Mix(Mix(Mix(Mix(Mix(Mix(version_, Bits(fontSize)), Bits(box.x)), Bits(box.y)), Bits(r.x)), Bits(r.y)),
                          Mix(Mix(std::uint64_t(alignment), std::uint64_t(fontStyle)),
                              Mix(Mix(wrap, bestFit), Mix(Bits(lineSpacing), Bits(minSize)))));
  // An empty result does not count as cached, so text shaped before its font was loaded is tried
  // again.
  if (key == shapedKey_ && !quads_.empty()) return;
  shapedKey_ = key;
  quads_.clear();
  Font& font = Font::Get(fontStyle);
  if (!font.IsLoaded() || text_.empty()) return;
  const float lineBase = (font.ascent() - font.descent() + font.lineGap()) * lineSpacing;
  const float inkBase = font.ascent() - font.descent();

  // Size: fontSize, or the largest size down to minSize at which the text fits.
  float size = fontSize;
  auto layout = [&](float s) {
    float k = s / Font::kBaseSize;
    // The box is converted to base pixels, so halving the size doubles the room on a line.
    BreakLines(font, text_, wrap ? box.x / k : 0, t_lines);
    float w = 0;
    for (const Line& l : t_lines) w = std::max(w, l.width);
    float h = (float(t_lines.size() - 1) * lineBase + inkBase) * k;
    // Half a unit of slack keeps float rounding from rejecting text that fits exactly.
    return w * k <= box.x + 0.5f && h <= box.y + 0.5f;
  };
  if (bestFit && !layout(size)) {
    // Bisection keeps lo at a size that fits, or at the minimum if none does. Eight halvings
    // narrow a range of 10 to 40 to about 0.12. The min() stops a minSize above fontSize from
    // enlarging the text.
    float lo = std::min(minSize, fontSize), hi = fontSize;
    for (int it = 0; it < 8; ++it) {
      float mid = (lo + hi) * 0.5f;
      (layout(mid) ? lo : hi) = mid;
    }
    size = lo;
  }
  // The last size tried may have been one that failed, so the lines are broken again for the
  // chosen size.
  layout(size);
  shapedSize_ = size;

  const float k = size / Font::kBaseSize;
  // MiddleRight is 5, giving column 2 and row 1.
  int col = int(alignment) % 3, row = int(alignment) / 3;  // 0 left/upper, 1 centre, 2 right/lower
  float blockHeight = (float(t_lines.size() - 1) * lineBase + inkBase) * k;
  // y grows upwards and top is the block's upper edge: a block 40 high centred in a rectangle 100
  // high at y = 0 has its top at 70.
  float top = row == 0 ? r.y + r.height : row == 1 ? r.y + (r.height + blockHeight) * 0.5f : r.y + blockHeight;
  for (size_t li = 0; li < t_lines.size(); ++li) {
    const Line& line = t_lines[li];
    float width = line.width * k;
    float x = col == 0 ? r.x : col == 1 ? r.x + (r.width - width) * 0.5f : r.x + r.width - width;
    float baseline = top - font.ascent() * k - float(li) * lineBase * k;
    std::uint32_t prev = 0;
    for (size_t i = line.begin; i < line.end;) {
      std::uint32_t cp = NextCodepoint(text_, i);
      // Kerning and advances are added just as BreakLines measured them, so centred and
      // right-aligned lines end where line.width says.
      if (prev) x += font.Kerning(prev, cp) * k;
      const Font::Glyph& g = font.GetGlyph(cp);
      if (g.present)
        quads_.push_back({x + g.x0 * k, baseline + g.y0 * k, x + g.x1 * k, baseline + g.y1 * k, g.u0, g.v0, g.u1, g.v1});
      x += font.Advance(cp) * k;
      prev = cp;
    }
  }
}

void Text::Fill(UiDrawContext& ctx) const {
  const UiRect* ur = rect();
  if (!ur || text_.empty() || ctx.pixelScale <= 0) return;
  Shape(ur->size());
  if (quads_.empty()) return;
  Font& font = Font::Get(fontStyle);
  const Texture* atlas = font.atlas().get();
  // Screen pixels per atlas pixel, and the distance-field units one screen pixel spans.
  const float pxPerBase = shapedSize_ / Font::kBaseSize * ctx.pixelScale;
  // Makes the edge blur a constant width on screen: at half scale one screen pixel covers two
  // atlas pixels, so it spans twice the distance units.
  const float unitsPerPx = Font::kDistancePerPixel / std::max(1e-3f, pxPerBase);
  const float smooth = 0.75f * unitsPerPx;
  const float reach = 0.5f - 0.04f;  // the padding limits how far outlines and shadows grow

  auto pass = [&](Vector2 offset, Color c, float edge, float softness) {
    DrawList2D& dl = *ctx.list;
    std::uint32_t packed = ctx.Pack(c);
    for (const Quad& q : quads_) {
      std::uint32_t base = dl.Begin(atlas, 4);
      const Vector2 corners[4] = {{q.x0, q.y0}, {q.x0, q.y1}, {q.x1, q.y1}, {q.x1, q.y0}};
      // The lower corners take v1 and the upper ones v0, because v runs down the atlas while y
      // runs up.
      const Vector2 uvs[4] = {{q.u0, q.v1}, {q.u0, q.v0}, {q.u1, q.v0}, {q.u1, q.v1}};
      for (int i = 0; i < 4; ++i) {
        Vertex2D& v = dl.vertices[base + i];
        Vector2 s = ctx.ToScreen(corners[i] + offset);
        v.x = s.x;
        v.y = s.y;
        v.u = uvs[i].x;
        v.v = uvs[i].y;
        v.color = packed;
        v.param0 = edge;
        v.param1 = softness;
        v.shape = float(Shape2D::Text);
      }
      dl.Triangle(base, base + 1, base + 2);
      dl.Triangle(base, base + 2, base + 3);
    }
  };
  const float outlinePx = outlineWidth * ctx.pixelScale;
  // A lower edge value makes the shape fatter. An outline of 3 pixels at 0.05 units each gives
  // 0.35; one of 12 would give -0.1 and is held at 0.04.
  const float outlineEdge = std::max(0.5f - reach, 0.5f - outlinePx * unitsPerPx);
  // Layers go from back to front: shadow, outline, then the face. The shadow takes the outline's
  // edge so it matches the fattened shape, and its alpha is scaled by the text's so that a fading
  // label fades as a whole.
  if (shadow && shadowColor.a > 0) {
    Color c = shadowColor;
    c.a *= color.a;
    pass(shadowOffset, c, outlineWidth > 0 ? outlineEdge : 0.5f, smooth * 2.5f);
  }
  if (outlineWidth > 0 && outlineColor.a > 0) {
    Color c = outlineColor;
    c.a *= color.a;
    pass({0, 0}, c, outlineEdge, smooth);
  }
  pass({0, 0}, color, 0.5f, smooth);
}

}  // namespace engine
