#pragma once
// VideoDecoder: one video file opened with FFmpeg, its picture stream decoded frame by
// frame and converted to RGBA on request (VideoStream runs one on its own thread). It plays local files only: the file protocol
// alone, and only the common video containers (no playlists or concatenations that would
// open further files or addresses). No sound. Not thread-safe: one thread at a time.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/Result.h"

struct SwsContext;  // FFmpeg's scaler

namespace engine {

struct VideoInfo {
  int width = 0;
  int height = 0;
  double length = 0;         // seconds, from the container (0 when it does not say)
  double frameSeconds = 0;   // the nominal length of one frame
};

// Whether this process has FFmpeg's libraries loaded: the engine loads them when a video
// is first opened or written (engine/video/Ffmpeg.h), not at start-up.
bool FfmpegLoaded();

// Bytes of a width x height planar YUV 4:2:0 frame's buffer: its planes, then spare bytes
// that swscale reads past the last row in blocks when converting it.
inline constexpr std::size_t kYuvFrameSpareBytes = 64;
std::size_t YuvFrameBytes(int width, int height);

// Turns planar YUV 4:2:0 frames into RGBA pixels as the decoder does. Not thread-safe: one
// per thread.
class Yuv420ToRgba {
 public:
  Yuv420ToRgba() = default;
  ~Yuv420ToRgba();
  Yuv420ToRgba(const Yuv420ToRgba&) = delete;
  Yuv420ToRgba& operator=(const Yuv420ToRgba&) = delete;
  // `yuv` holds YuvFrameBytes(width, height) bytes, `rgba` room for width x height pixels.
  void Convert(const std::uint8_t* yuv, int width, int height, std::uint8_t* rgba);

 private:
  ::SwsContext* scaler_ = nullptr;
  std::vector<std::uint8_t> padded_;  // rows swscale writes past the end of (see the .cpp)
};

class VideoDecoder {
 public:
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // Opens the file and decodes its first frame, which becomes the current one. Fails with
  // a text naming the file and the reason: missing, not a video, damaged, too large.
  [[nodiscard]] static Result<std::unique_ptr<VideoDecoder>> Open(const std::filesystem::path& file);

  const VideoInfo& info() const { return info_; }

  // Decodes the next frame, which becomes the current one; false after the last.
  [[nodiscard]] Result<bool> Next();
  // Where the current frame starts and ends, in seconds of the video.
  double currentStart() const;
  double currentEnd() const;
  // Back to the first frame, which becomes the current one.
  [[nodiscard]] Status Rewind();

  // Converts the current frame into width x height RGBA pixels, rows top to bottom.
  void ConvertCurrent(std::uint8_t* rgba);
  // Converts the current frame into width x height planar YUV 4:2:0 (YuvFrameBytes bytes:
  // the luma rows, then the two chroma planes at half the size, rounded up), a third of
  // the RGBA size; a Yuv420ToRgba turns it into the same pixels ConvertCurrent gives for a
  // 4:2:0 video. The size is the video's unless given: the picture is then scaled to it.
  void ConvertCurrentToYuv420(std::uint8_t* yuv);
  void ConvertCurrentToYuv420(std::uint8_t* yuv, int width, int height);
  // Lets go of the current frame's picture once it has been converted: the decoder can
  // reuse its buffer for the next frame instead of holding one more. Its times stay; a
  // conversion after it leaves the output as it was.
  void ReleaseCurrentPicture();

 private:
  struct Impl;
  explicit VideoDecoder(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  VideoInfo info_;
};

}  // namespace engine
