#pragma once
// VideoWriter: encodes RGBA pictures into a video file with FFmpeg (H.264 through libx264
// when the FFmpeg build has it, else MPEG-4 Part 2), muxed by the file name's container
// (.mp4, .mkv, ...). For tools, tests and the development server, which make their own
// videos; the game itself only plays them. No sound.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/core/Result.h"

namespace engine {

enum class VideoCodec { H264, Mpeg4 };

struct VideoWriterDef {
  int width = 320;    // pixels, even (the pictures are stored 4:2:0)
  int height = 240;
  int framesPerSecond = 30;
  VideoCodec codec = VideoCodec::H264;  // Mpeg4 when this FFmpeg has no H.264 encoder
  std::int64_t bitRate = 0;            // bits per second; 0: the encoder's default quality
  // Writes the index at the start of the file (an MP4 that a reader can begin with
  // before it has the end); by default it goes at the end, where encoders put it.
  bool indexFirst = false;
};

class VideoWriter {
 public:
  ~VideoWriter();  // without Finish, the file is left unfinished
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  [[nodiscard]] static Result<std::unique_ptr<VideoWriter>> Create(const std::filesystem::path& file,
                                                                   VideoWriterDef def);
  // Whether this FFmpeg can encode H.264.
  static bool HasH264();

  // One picture of width x height RGBA pixels, rows top to bottom, `stride` bytes apart.
  [[nodiscard]] Status WriteFrame(const std::uint8_t* rgba, int stride);
  // Flushes the encoder and writes the container's index; the file is complete after it.
  [[nodiscard]] Status Finish();

  VideoCodec codec() const { return codec_; }
  int framesWritten() const { return frames_; }

 private:
  struct Impl;
  explicit VideoWriter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  VideoCodec codec_ = VideoCodec::H264;
  int frames_ = 0;
};

}  // namespace engine
