#pragma once
// VideoStream: a VideoDecoder on a thread of its own that opens the file and decodes a
// few frames ahead into YUV 4:2:0 buffers (a third of their RGBA size), so that the main
// thread only takes the frame due and never waits on a large frame being decoded. The
// main thread turns the frame it shows into RGBA in the texture's pixels and gives its
// buffer back; the decoder thread reuses the buffers.
// On the virtual clock the main thread asks to wait instead, so that what a frame shows
// does not depend on how fast the decoder thread ran. One main thread per stream.
// Frames may be kept at a smaller size than the video's, the size they are shown at:
// scaled once when decoded, they and the texture take only what is seen.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/video/VideoDecoder.h"

namespace engine {

class VideoStream {
 public:
  // `maxWidth` x `maxHeight`: the largest size the frames are wanted at (0: the video's own
  // width or height); a video larger than that is scaled down to it, each side on its own
  // (the picture is stretched over the rectangle it is shown in), never up. The width is
  // taken up to a whole number of 16 pixels, never beyond the video's own.
  explicit VideoStream(std::filesystem::path file, int maxWidth = 0, int maxHeight = 0);
  ~VideoStream();  // stops the thread (after the frame it is decoding) and joins it
  VideoStream(const VideoStream&) = delete;
  VideoStream& operator=(const VideoStream&) = delete;

  // Whether the file has been opened or failed to (with `wait`, once it has).
  bool Opened(bool wait);
  // The failure that stopped the stream (opening, or decoding later), once the frames
  // decoded before it have been taken.
  std::optional<Error> failure();
  // Once opened without failure.
  const VideoInfo& info() const { return info_; }
  // The size of the frames it gives, once opened without failure.
  int frameWidth() const { return frameWidth_; }
  int frameHeight() const { return frameHeight_; }

  // Takes the frames that start at or before `seconds` (with `wait`, once the decoder
  // thread has come that far) and writes the latest one into `pixels` as frameWidth x
  // frameHeight RGBA (resized to that). True when `pixels` took a frame; `start` and `end` are then
  // its times in the video.
  bool TakeDue(double seconds, bool wait, std::vector<std::uint8_t>& pixels, double& start, double& end);
  // Every frame has been taken, up to the last.
  bool ended();
  // Back to the first frame: frames decoded ahead are dropped, and the first one is the
  // next to be taken (due at 0).
  void Rewind();

 private:
  struct Frame {
    std::vector<std::uint8_t> yuv;
    double start = 0, end = 0;
  };
  static constexpr std::size_t kAhead = 3;  // frames decoded ahead of the one shown

  void Run(std::filesystem::path file);
  // What the decoder thread does next: hand on the frame the decoder has (the first one,
  // once opened), decode the next, or go back to the first.
  enum class Step { Current, Next, Rewind };
  // Does the step with the lock released and queues its frame; false when the thread
  // is to stop.
  bool Produce(std::unique_lock<std::mutex>& lock, Step step);
  std::vector<std::uint8_t> SpareBuffer();

  std::unique_ptr<VideoDecoder> decoder_;  // used by the decoder thread only
  VideoInfo info_;                         // written before opened_ is set
  int maxWidth_ = 0, maxHeight_ = 0;
  int frameWidth_ = 0, frameHeight_ = 0;   // written before opened_ is set
  std::mutex mutex_;
  std::condition_variable changed_;  // both ways: a frame is ready, room or a request
  std::deque<Frame> ready_;
  std::vector<std::vector<std::uint8_t>> spare_;
  Yuv420ToRgba toRgba_;  // used by the main thread only
  std::optional<Error> failure_;
  int generation_ = 0;  // counts rewinds: a frame decoded before one is dropped
  bool opened_ = false;
  bool rewindRequested_ = false;
  bool decodedAll_ = false;
  bool stop_ = false;
  std::thread thread_;  // last: started once the members above exist
};

}  // namespace engine
