#pragma once
// Media files that tests make for themselves: videos encoded in process with FFmpeg
// (engine/video's VideoWriter: H.264 when this FFmpeg has it, else MPEG-4 Part 2, in an
// MP4), and PNG and JPEG pictures written with stb_image_write. Plus what tests do with
// them: cut a file short, read a texture's pixel.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Result.h"
#include "engine/video/VideoWriter.h"

namespace engine {
class Texture;
}

namespace testsupport {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};
// Each channel within `tolerance` (video is stored lossily, as 4:2:0 YUV).
bool IsNear(Rgba a, Rgba b, int tolerance);
std::string ToString(Rgba c);

struct TestVideoDef {
  int width = 64;  // even
  int height = 48;
  int framesPerSecond = 30;
  int frames = 30;
  engine::VideoCodec codec = engine::VideoCodec::H264;
  bool indexFirst = false;  // the MP4's index before its pictures (see VideoWriterDef)
};

// Paints frame `index` into `rgba` (width x height RGBA rows, top to bottom).
using FramePainter = std::function<void(int index, std::vector<std::uint8_t>& rgba)>;
[[nodiscard]] engine::Status WriteTestVideo(const std::filesystem::path& file, const TestVideoDef& def,
                                            const FramePainter& paint);
// Solid frames in equal runs of each colour, in order: {red, blue} over 30 frames is 15
// red frames, then 15 blue ones.
[[nodiscard]] engine::Status WriteColourVideo(const std::filesystem::path& file, const TestVideoDef& def,
                                              const std::vector<Rgba>& colours);
// A vertical bar, a tenth of the width, moving from the left edge to the right one over
// the video's frames on a plain background.
[[nodiscard]] engine::Status WriteMovingBarVideo(const std::filesystem::path& file, const TestVideoDef& def,
                                                 Rgba background, Rgba bar);
// The column where the moving bar's left edge is in frame `index`.
int MovingBarColumn(const TestVideoDef& def, int index);

// A picture of one colour; the JPEG at the given quality (1-100).
[[nodiscard]] engine::Status WritePng(const std::filesystem::path& file, int width, int height, Rgba colour);
[[nodiscard]] engine::Status WriteJpg(const std::filesystem::path& file, int width, int height, Rgba colour,
                                      int quality = 90);
// Writes `bytes` as the file (what a server sent that is no picture or video).
[[nodiscard]] engine::Status WriteBytes(const std::filesystem::path& file, const std::string& bytes);
// Keeps the first `keepBytes` bytes of the file (a download cut short).
[[nodiscard]] engine::Status CutFile(const std::filesystem::path& file, std::uintmax_t keepBytes);

// The texture's pixel at column x, row y (rows top to bottom).
Rgba PixelAt(const engine::Texture& texture, int x, int y);

}  // namespace testsupport
