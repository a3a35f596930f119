#include "engine/video/VideoStream.h"

#include <algorithm>
#include <utility>

namespace engine {

namespace {

// Added to the clock when comparing it with a frame's start, so that the sum of many
// float frame steps that should land exactly on a frame does not miss it.
constexpr double kClockSlack = 1e-4;

}  // namespace

VideoStream::VideoStream(std::filesystem::path file, int maxWidth, int maxHeight)
    : maxWidth_(maxWidth),
      maxHeight_(maxHeight),
      thread_([this, f = std::move(file)]() mutable { Run(std::move(f)); }) {}

VideoStream::~VideoStream() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

// [SECTION] Decoder thread

void VideoStream::Run(std::filesystem::path file) {
  Result<std::unique_ptr<VideoDecoder>> opened = VideoDecoder::Open(file);
  std::unique_lock lock(mutex_);
  if (opened) {
    decoder_ = std::move(*opened);
    info_ = decoder_->info();
    // A narrower width is rounded up to whole blocks of 16 pixels: swscale writes its rows
    // in such blocks, and RGBA rows of whole blocks are converted in place instead of
    // through padded rows (a copy of the frame the size of the texture, kept).
    frameWidth_ = maxWidth_ > 0 ? std::min((maxWidth_ + 15) / 16 * 16, info_.width) : info_.width;
    frameHeight_ = maxHeight_ > 0 ? std::min(maxHeight_, info_.height) : info_.height;
  } else {
    failure_ = opened.error();
  }
  opened_ = true;
  changed_.notify_all();
  if (failure_) return;
  // The decoder opens on its first frame: that one is taken as it is.
  Step step = Step::Current;
  for (;;) {
    if (!Produce(lock, step)) return;
    changed_.wait(lock, [this] {
      return stop_ || rewindRequested_ || (!failure_ && !decodedAll_ && ready_.size() < kAhead);
    });
    if (stop_) return;
    step = rewindRequested_ ? Step::Rewind : Step::Next;
    rewindRequested_ = false;
  }
}

bool VideoStream::Produce(std::unique_lock<std::mutex>& lock, Step step) {
  const int generation = generation_;
  std::vector<std::uint8_t> buffer = SpareBuffer();
  lock.unlock();
  std::optional<Error> error;
  bool got = true;
  if (step == Step::Rewind) {
    if (Status back = decoder_->Rewind(); !back) error = back.error();
  } else if (step == Step::Next) {
    Result<bool> next = decoder_->Next();
    if (!next) error = next.error();
    got = next && *next;
  }
  if (!error && got) {
    buffer.resize(YuvFrameBytes(frameWidth_, frameHeight_));
    decoder_->ConvertCurrentToYuv420(buffer.data(), frameWidth_, frameHeight_);
    // Its own copy is made: the decoder's buffer goes back to it for the next frame.
    decoder_->ReleaseCurrentPicture();
  }
  const double start = decoder_->currentStart(), end = decoder_->currentEnd();
  lock.lock();
  if (stop_) return false;
  if (generation != generation_) {
    // A rewind came while it was decoded: the frame belongs to the video before it.
    spare_.push_back(std::move(buffer));
    return true;
  }
  if (error) {
    failure_ = std::move(error);
  } else if (!got) {
    decodedAll_ = true;
    spare_.push_back(std::move(buffer));
  } else {
    ready_.push_back(Frame{std::move(buffer), start, end});
  }
  changed_.notify_all();
  return true;
}

std::vector<std::uint8_t> VideoStream::SpareBuffer() {
  if (spare_.empty()) return {};
  std::vector<std::uint8_t> buffer = std::move(spare_.back());
  spare_.pop_back();
  return buffer;
}

// [SECTION] Main thread

bool VideoStream::Opened(bool wait) {
  std::unique_lock lock(mutex_);
  if (wait) changed_.wait(lock, [this] { return opened_; });
  return opened_;
}

std::optional<Error> VideoStream::failure() {
  std::lock_guard lock(mutex_);
  // The frames decoded before it come first, as they would have without the thread.
  if (!ready_.empty()) return std::nullopt;
  return failure_;
}

bool VideoStream::TakeDue(double seconds, bool wait, std::vector<std::uint8_t>& pixels, double& start, double& end) {
  std::unique_lock lock(mutex_);
  std::optional<Frame> latest;
  for (;;) {
    while (!ready_.empty() && ready_.front().start <= seconds + kClockSlack) {
      // A frame passed over by a later one due goes straight back to the decoder thread.
      if (latest) spare_.push_back(std::move(latest->yuv));
      latest = std::move(ready_.front());
      ready_.pop_front();
    }
    // A frame not yet due is waiting, or none will come: nothing to wait for.
    if (!wait || !ready_.empty() || decodedAll_ || failure_) break;
    changed_.notify_all();
    changed_.wait(lock);
  }
  if (!latest) return false;
  changed_.notify_all();  // room for the frames after
  lock.unlock();
  // Converted with the lock released: the decoder thread goes on meanwhile.
  pixels.resize(std::size_t(frameWidth_) * frameHeight_ * 4);
  toRgba_.Convert(latest->yuv.data(), frameWidth_, frameHeight_, pixels.data());
  start = latest->start;
  end = latest->end;
  lock.lock();
  spare_.push_back(std::move(latest->yuv));
  changed_.notify_all();
  return true;
}

bool VideoStream::ended() {
  std::lock_guard lock(mutex_);
  return decodedAll_ && ready_.empty();
}

void VideoStream::Rewind() {
  {
    std::lock_guard lock(mutex_);
    ++generation_;
    for (Frame& f : ready_) spare_.push_back(std::move(f.yuv));
    ready_.clear();
    decodedAll_ = false;
    rewindRequested_ = true;
  }
  changed_.notify_all();
}

}  // namespace engine
