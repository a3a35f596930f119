#pragma once
// VideoDecoder: one video file opened with FFmpeg, its picture stream decoded frame by
// frame and converted to RGBA on request (VideoStream runs one on its own thread). It plays local files only: the file protocol
// alone, and only the common video containers (no playlists or concatenations that would
// open further files or addresses). No sound. Not thread-safe: one thread at a time.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/core/Result.h"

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

 private:
  struct Impl;
  explicit VideoDecoder(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  VideoInfo info_;
};

}  // namespace engine
