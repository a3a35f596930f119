#pragma once
// The UI's fonts: DejaVu Sans and DejaVu Sans Bold, read with stb_truetype. Glyph metrics
// come straight from the font file (headless layout needs nothing else); glyph images are
// signed-distance fields added to one atlas texture per font the first time a glyph is
// drawn. Process-wide, loaded on first use.
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {

enum class FontStyle;

class Font {
 public:
  static constexpr float kBaseSize = 48;   // pixels per em of the atlas' glyphs
  static constexpr int kPadding = 8;        // distance-field reach around a glyph, base pixels
  static constexpr int kAtlasSize = 1024;
  // Distance-field units (0..1) per base pixel: the atlas stores 0.5 at the outline.
  static constexpr float kDistancePerPixel = 16.0f / 255.0f;

  static Font& Get(FontStyle style);
  bool IsLoaded() const { return loaded_; }

  struct Metrics {
    float advance = 0;  // base pixels
  };
  struct Glyph {
    bool present = false;  // has an image in the atlas (space has none)
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad around the pen on the baseline, base pixels, y up
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // in the atlas, v down
  };
  float Advance(std::uint32_t codepoint);
  float Kerning(std::uint32_t a, std::uint32_t b);
  const Glyph& GetGlyph(std::uint32_t codepoint);  // rasterises it on first use
  // Rasterises the glyphs of `text` now (UTF-8), so that drawing them later adds nothing.
  void Warm(std::string_view text);
  // Printable ASCII: what the game's texts are mostly made of.
  static constexpr std::string_view kCommonGlyphs =
      "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
  float ascent() const { return ascent_; }    // base pixels above the baseline
  float descent() const { return descent_; }  // base pixels below it (negative)
  float lineGap() const { return lineGap_; }
  const std::shared_ptr<Texture>& atlas() const { return atlas_; }

  Font(const char* path);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool loaded_ = false;
  float scale_ = 1;
  float ascent_ = 0, descent_ = 0, lineGap_ = 0;
  std::shared_ptr<Texture> atlas_;
  int penX_ = 1, penY_ = 1, rowHeight_ = 0;
  bool atlasFullWarned_ = false;
  std::unordered_map<std::uint32_t, float> advances_;
  std::unordered_map<std::uint32_t, Glyph> glyphs_;
};

// The next code point of UTF-8 text at `i` (moved past it); U+FFFD for a broken sequence.
std::uint32_t NextCodepoint(std::string_view text, size_t& i);

}  // namespace engine
