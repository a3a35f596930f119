/*
 * Writes small videos, pictures and raw or shortened files for tests, and reads single pixels back
 * for comparison. Both ready-made videos are painters handed to WriteTestVideo, which owns the
 * encoder and the one frame buffer they fill; the pictures are single-colour buffers passed to
 * stb_image_write. Failures come back as a status for the caller to check: those found here name
 * the file, those of the video writer are passed on unchanged. The functions share no state
 * between calls.
 */
#include "tests/support/TestMedia.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "engine/render/Texture.h"

namespace testsupport {

namespace {

engine::Error Failed(const std::filesystem::path& file, const std::string& what) {
  return engine::Error{file.string() + ": " + what, {}};
}

std::vector<std::uint8_t> Solid(int width, int height, Rgba c) {
  // Widening the width first makes the whole product std::size_t arithmetic instead of int.
  std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = c.r;
    rgba[i + 1] = c.g;
    rgba[i + 2] = c.b;
    rgba[i + 3] = c.a;
  }
  return rgba;
}

}  // namespace

bool IsNear(Rgba a, Rgba b, int tolerance) {
  // The channels arrive as ints, so a difference can go below zero before std::abs: 10 against 12
  // gives 2. The tolerance itself still counts as near.
  auto near = [tolerance](int x, int y) { return std::abs(x - y) <= tolerance; };
  return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b) && near(a.a, b.a);
}

std::string ToString(Rgba c) {
  std::string s = "(";
  // std::to_string takes the 8-bit channels as integers, so opaque red prints as "(255, 0, 0,
  // 255)" and not as raw characters.
  s += std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " + std::to_string(c.a);
  return s + ")";
}

engine::Status WriteTestVideo(const std::filesystem::path& file, const TestVideoDef& def, const FramePainter& paint) {
  auto writer = engine::VideoWriter::Create(file, engine::VideoWriterDef{.width = def.width,
                                                                         .height = def.height,
                                                                         .framesPerSecond = def.framesPerSecond,
                                                                         .codec = def.codec,
                                                                         .indexFirst = def.indexFirst});
  if (!writer) return writer.error();
  // One buffer serves all frames. It starts zeroed and then holds whatever the painter last left,
  // so a painter that draws only part of a frame keeps the rest of the one before. It must keep
  // the size, because WriteFrame is given rows of width * 4 bytes.
  std::vector<std::uint8_t> rgba(std::size_t(def.width) * def.height * 4);
  for (int i = 0; i < def.frames; ++i) {
    paint(i, rgba);
    if (engine::Status wrote = (*writer)->WriteFrame(rgba.data(), def.width * 4); !wrote) return wrote;
  }
  return (*writer)->Finish();
}

engine::Status WriteColourVideo(const std::filesystem::path& file, const TestVideoDef& def,
                                const std::vector<Rgba>& colours) {
  // With no colours, size() - 1 below would wrap round to a huge value and the lookup would read
  // outside the vector.
  if (colours.empty()) return Failed(file, "a colour video needs colours");
  return WriteTestVideo(file, def, [&](int index, std::vector<std::uint8_t>& rgba) {
    // Multiplying before dividing spreads the remainder: 3 colours over 10 frames give runs of 4,
    // 3 and 3, since frame 3 is 9 / 10 = 0 and frame 4 is 12 / 10 = 1. The minimum keeps the index
    // on the last colour.
    const std::size_t run = std::min(colours.size() - 1, std::size_t(index) * colours.size() / std::size_t(def.frames));
    rgba = Solid(def.width, def.height, colours[run]);
  });
}

int MovingBarColumn(const TestVideoDef& def, int index) {
  const int barWidth = std::max(1, def.width / 10);
  // At 64 pixels and 30 frames the bar is 6 wide and travels 58 columns in 29 steps, so frame 15
  // is at 30 and frame 29 at 58, covering the last column, 63. A single frame stays at 0, which
  // avoids dividing by zero.
  return def.frames > 1 ? index * (def.width - barWidth) / (def.frames - 1) : 0;
}

engine::Status WriteMovingBarVideo(const std::filesystem::path& file, const TestVideoDef& def, Rgba background,
                                   Rgba bar) {
  // Has to match the width MovingBarColumn uses; a wider bar would run past the row's end in the
  // last frame.
  const int barWidth = std::max(1, def.width / 10);
  return WriteTestVideo(file, def, [&](int index, std::vector<std::uint8_t>& rgba) {
    rgba = Solid(def.width, def.height, background);
    const int left = MovingBarColumn(def, index);
    for (int y = 0; y < def.height; ++y)
      for (int x = left; x < left + barWidth; ++x) {
        std::uint8_t* p = &rgba[(std::size_t(y) * def.width + x) * 4];
        p[0] = bar.r, p[1] = bar.g, p[2] = bar.b, p[3] = bar.a;
      }
  });
}

engine::Status WritePng(const std::filesystem::path& file, int width, int height, Rgba colour) {
  const std::vector<std::uint8_t> rgba = Solid(width, height, colour);
  if (!stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4)) return Failed(file, "PNG not written");
  return {};
}

engine::Status WriteJpg(const std::filesystem::path& file, int width, int height, Rgba colour, int quality) {
  const std::vector<std::uint8_t> rgba = Solid(width, height, colour);
  // JPEG has no alpha, so stb_image_write ignores the fourth channel.
  if (!stbi_write_jpg(file.c_str(), width, height, 4, rgba.data(), quality)) return Failed(file, "JPEG not written");
  return {};
}

engine::Status WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Closing flushes the buffered bytes, so a late write error shows in the check below, as does a
  // failed open.
  out.close();
  if (!out) return Failed(file, "not written");
  return {};
}

engine::Status CutFile(const std::filesystem::path& file, std::uintmax_t keepBytes) {
  std::error_code ec;
  // resize_file also lengthens a file, so `keepBytes` has to be below the current size for this to
  // cut anything.
  std::filesystem::resize_file(file, keepBytes, ec);
  if (ec) return Failed(file, "not cut: " + ec.message());
  return {};
}

Rgba PixelAt(const engine::Texture& texture, int x, int y) {
  // A position outside the texture, another format or too few pixel bytes gives transparent black,
  // which a caller cannot tell from a real pixel of that value.
  if (x < 0 || y < 0 || x >= texture.width() || y >= texture.height() || texture.format() != engine::TextureFormat::RGBA8 ||
      texture.pixels().size() < std::size_t(texture.width()) * texture.height() * 4)
    return Rgba{0, 0, 0, 0};
  const std::uint8_t* p = &texture.pixels()[(std::size_t(y) * texture.width() + x) * 4];
  return Rgba{p[0], p[1], p[2], p[3]};
}

}  // namespace testsupport
