/*
 * Turns a font file into metrics and distance-field glyph images through stb_truetype, measured in
 * base pixels. Advances and glyphs are cached by code point on first request, and each new glyph
 * image is packed into the atlas left to right, in rows. A font that failed to load answers with
 * zero advances and with glyphs that have no image.
 */
#include "engine/ui/Font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/ui/Text.h"

namespace engine {

struct Font::Impl {
  // The info below points into these bytes, so they must stay unchanged for as long as the font is
  // used.
  std::string bytes;
  stbtt_fontinfo info{};
};

Font& Font::Get(FontStyle style) {
  static Font regular("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  static Font bold("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  return style == FontStyle::Bold ? bold : regular;
}

Font::Font(const char* path) : impl_(std::make_unique<Impl>()) {
  atlas_ = Texture::Create(kAtlasSize, kAtlasSize, TextureFormat::R8);
  Result<std::string> bytes = ReadFile(path, FileKind::Font);
  if (!bytes) {
    Log::Error("Font cannot be read: " + bytes.error().message + " (is fonts-dejavu-core installed?)");
    return;
  }
  impl_->bytes = std::move(*bytes);
  const auto* data = reinterpret_cast<const unsigned char*>(impl_->bytes.data());
  if (!stbtt_InitFont(&impl_->info, data, stbtt_GetFontOffsetForIndex(data, 0))) {
    Log::Error(std::string("Font ") + path + " is not a font stb_truetype can read");
    return;
  }
  scale_ = stbtt_ScaleForMappingEmToPixels(&impl_->info, kBaseSize);
  int asc, desc, gap;
  stbtt_GetFontVMetrics(&impl_->info, &asc, &desc, &gap);
  ascent_ = asc * scale_;
  descent_ = desc * scale_;
  lineGap_ = gap * scale_;
  loaded_ = true;
}

Font::~Font() = default;

float Font::Advance(std::uint32_t cp) {
  if (!loaded_) return 0;
  if (auto it = advances_.find(cp); it != advances_.end()) return it->second;
  int adv, lsb;
  stbtt_GetCodepointHMetrics(&impl_->info, int(cp), &adv, &lsb);
  float a = adv * scale_;
  advances_[cp] = a;
  return a;
}

float Font::Kerning(std::uint32_t a, std::uint32_t b) {
  if (!loaded_) return 0;
  return stbtt_GetCodepointKernAdvance(&impl_->info, int(a), int(b)) * scale_;
}

const Font::Glyph& Font::GetGlyph(std::uint32_t cp) {
  if (auto it = glyphs_.find(cp); it != glyphs_.end()) return it->second;
  // The entry is stored before any early return, so a glyph without an image is remembered and not
  // tried again.
  Glyph& g = glyphs_[cp];
  if (!loaded_) return g;
  int w = 0, h = 0, xoff = 0, yoff = 0;
  // The outline is stored as 128 and the value drops by 128 / 8 = 16 per pixel outwards, reaching
  // 0 at the padding's edge; kDistancePerPixel must match this slope.
  unsigned char* sdf = stbtt_GetCodepointSDF(&impl_->info, scale_, int(cp), kPadding, 128, 128.0f / kPadding, &w, &h,
                                             &xoff, &yoff);
  if (!sdf) return g;  // no outline (a space)
  // Starts a new row when the glyph and its one-pixel gap do not fit: at penX_ 1000 a width of 30
  // needs 1031, past 1024.
  if (penX_ + w + 1 > kAtlasSize) {
    penX_ = 1;
    penY_ += rowHeight_ + 1;
    rowHeight_ = 0;
  }
  if (penY_ + h + 1 > kAtlasSize) {
    if (!atlasFullWarned_) Log::Warning("The font atlas is full; further glyphs are not drawn");
    atlasFullWarned_ = true;
    stbtt_FreeSDF(sdf, nullptr);
    return g;
  }
  auto& px = atlas_->pixels();
  for (int y = 0; y < h; ++y) std::memcpy(&px[size_t(penY_ + y) * kAtlasSize + penX_], sdf + size_t(y) * w, size_t(w));
  stbtt_FreeSDF(sdf, nullptr);
  atlas_->MarkRowsChanged(penY_, h);  // the renderer copies just these rows again
  g.present = true;
  // stb's offsets are y down from the baseline; glyph quads are y up.
  g.x0 = float(xoff);
  g.x1 = float(xoff + w);
  g.y1 = float(-yoff);
  g.y0 = float(-yoff - h);
  g.u0 = float(penX_) / kAtlasSize;
  g.u1 = float(penX_ + w) / kAtlasSize;
  g.v0 = float(penY_) / kAtlasSize;
  g.v1 = float(penY_ + h) / kAtlasSize;
  penX_ += w + 1;
  rowHeight_ = std::max(rowHeight_, h);
  return g;
}

void Font::Warm(std::string_view text) {
  for (size_t i = 0; i < text.size();) GetGlyph(NextCodepoint(text, i));
}

std::uint32_t NextCodepoint(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i++);
  if (c < 0x80) return c;
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0 || c >= 0xF8) return 0xFFFD;
  // Keeps the lead byte's payload bits: for E2 82 AC, extra is 2, the mask 0x0F leaves 2, and the
  // next two bytes make it 0x82, then 0x20AC.
  std::uint32_t cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks a sequence is not consumed, so decoding resumes at it: E2 41 gives
    // U+FFFD, then A.
    if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
    cp = cp << 6 | (byte(i++) & 0x3F);
  }
  return cp;
}

}  // namespace engine
