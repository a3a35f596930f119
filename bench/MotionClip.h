#pragma once
// The benchmarks' video: a 3 s 1280 x 720 clip at 30 fps with motion everywhere, so that
// every frame costs the decoder something (a gradient sliding across the picture and a
// bright bar crossing it), encoded once per process by engine/video's VideoWriter (H.264
// where this FFmpeg has an encoder for it) into a temporary folder removed at exit.
#include <filesystem>

namespace bench {

inline constexpr int kClipWidth = 1280, kClipHeight = 720, kClipFps = 30, kClipFrames = 90;

// The clip written once per process; throws std::runtime_error when it cannot be written.
const std::filesystem::path& MotionClip();
// The clip written to `out`; throws std::runtime_error when it cannot be.
void WriteMotionClip(const std::filesystem::path& out);

}  // namespace bench
