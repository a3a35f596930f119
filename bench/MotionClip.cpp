/*
 * Paints each frame into one reused RGBA buffer and passes it to the encoder. The file is finished
 * after the last frame. MotionClip does this on its first call, then returns the kept path.
 */
#include "bench/MotionClip.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "engine/headless/Harness.h"
#include "engine/video/VideoWriter.h"

namespace bench {

void WriteMotionClip(const std::filesystem::path& out) {
  auto writer = engine::VideoWriter::Create(
      out, engine::VideoWriterDef{.width = kClipWidth, .height = kClipHeight, .framesPerSecond = kClipFps});
  if (!writer) throw std::runtime_error(writer.error().message);
  std::vector<std::uint8_t> rgba(std::size_t(kClipWidth) * kClipHeight * 4);
  for (int f = 0; f < kClipFrames; ++f) {
    for (int y = 0; y < kClipHeight; ++y)
      for (int x = 0; x < kClipWidth; ++x) {
        std::uint8_t* p = &rgba[(std::size_t(y) * kClipWidth + x) * 4];
        // The bar is centred on a column that moves with the frame number: at frame 45 that is
        // 640, so columns 601 to 679 are bright.
        const bool bar = std::abs(x - f * kClipWidth / kClipFrames) < 40;
        p[0] = bar ? 250 : std::uint8_t((x + f * 8) & 0xff);
        p[1] = bar ? 240 : std::uint8_t((y * 2 + f * 3) & 0xff);
        p[2] = bar ? 60 : std::uint8_t(((x ^ y) + f) & 0xff);
        p[3] = 255;
      }
    if (!(*writer)->WriteFrame(rgba.data(), kClipWidth * 4)) throw std::runtime_error("frame not encoded");
  }
  if (!(*writer)->Finish()) throw std::runtime_error("video not finished");
}

const std::filesystem::path& MotionClip() {
  // Never destroyed: the clean-up at exit runs after the destructors of statics made
  // later than it was registered, and must still read the path.
  static const std::filesystem::path* file = [] {
    auto* out = new std::filesystem::path(engine::MakeTempFolder("bench-video-") / "clip720.mp4");
    WriteMotionClip(*out);
    // By exit the static is set, so this call only returns the path and encodes nothing; the error
    // code keeps a failed removal from throwing.
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(MotionClip().parent_path(), ec);
    });
    return out;
  }();
  return *file;
}

}  // namespace bench
