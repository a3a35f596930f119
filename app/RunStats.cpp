/*
 * Measures a run frame by frame and turns the figures into text. BeginFrame closes the previous
 * frame and opens the next, so a frame's time is known only one call later. EndFrame adds the
 * device's counters while the frame is still open, and Finish closes the last frame and sums up
 * the run. Percentile and the formatters keep no state; they work on what they are given.
 */
#include "app/RunStats.h"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"

namespace boatgame {

double Percentile(std::span<const double> sorted, double fraction) {
  if (sorted.empty()) return 0;
  // The rank counts from 1: the median of 5 samples has rank 3, index 2, and the 99th percentile
  // of 10 has rank 10, index 9. Samples must be in ascending order.
  double rank = std::ceil(std::clamp(fraction, 0.0, 1.0) * double(sorted.size()));
  // A fraction of 0 gives rank 0, and subtracting 1 from that as a size_t would wrap around.
  size_t index = rank < 1 ? 0 : size_t(rank) - 1;
  return sorted[std::min(index, sorted.size() - 1)];
}

std::string FormatRunSummary(const RunSummary& s) {
  char buf[512];
  std::string out;
  std::snprintf(buf, sizeof buf, "stats: %ld frames, %.2f game s, %.2f wall s\n", s.frames, s.gameSeconds,
                s.wallSeconds);
  out += buf;
  std::snprintf(buf, sizeof buf, "stats: frame time median %.2f ms, 99th percentile %.2f ms\n", s.medianFrameMs,
                s.p99FrameMs);
  out += buf;
  if (s.drawing)
    std::snprintf(buf, sizeof buf, "stats: %.1f draw calls per frame (at most %d), %.1f GL state changes per frame\n",
                  s.drawCallsPerFrame, s.maxDrawCalls, s.stateChangesPerFrame);
  else
    std::snprintf(buf, sizeof buf, "stats: 0 draw calls per frame (headless: nothing is drawn)\n");
  out += buf;
  std::snprintf(buf, sizeof buf, "stats: peak resident memory %.1f MiB\n", s.peakResidentMiB);
  out += buf;
  return out;
}

std::string FormatFrameLog(std::span<const FrameRecord> frames) {
  std::string out = "frame\tms\tmain_cpu_ms\tprocess_cpu_ms\tdraw_calls\tstate_changes\ttexture_upload_bytes\t"
                    "mesh_upload_bytes\tobjects\n";
  char buf[256];
  for (const FrameRecord& f : frames) {
    // The casts make the byte counts match %lld on platforms where int64_t is a plain long.
    std::snprintf(buf, sizeof buf, "%ld\t%.3f\t%.3f\t%.3f\t%d\t%d\t%lld\t%lld\t%d\n", f.frame, f.ms, f.mainCpuMs,
                  f.processCpuMs, f.drawCalls, f.stateChanges, static_cast<long long>(f.textureUploadBytes),
                  static_cast<long long>(f.meshUploadBytes), f.objects);
    out += buf;
  }
  return out;
}

namespace {
double CpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
}  // namespace

double PeakResidentMiB() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return double(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

RunStats::RunStats(std::function<double()> waitedSeconds) : waitedSeconds_(std::move(waitedSeconds)) {}

void RunStats::BeginFrame() {
  Clock::time_point now = Clock::now();
  double waited = Waited();
  // The CPU clocks are system calls: read only for the frame log.
  const double mainCpu = keepLog_ ? CpuSeconds(CLOCK_THREAD_CPUTIME_ID) : 0;
  const double processCpu = keepLog_ ? CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) : 0;
  if (inFrame_) {
    // The wait is a running total, so its growth over the frame is taken off: a 16 ms span in
    // which the total grew by 12 ms gives 4 ms. The result is held at 0 should the wait come out
    // longer than the span.
    const double seconds =
        std::max(0.0, std::chrono::duration<double>(now - frameStart_).count() - (waited - waitedAtStart_));
    frameSeconds_.push_back(seconds);
    // True only if logging was already on when the frame began. A frame in which it was switched
    // on has no CPU start values and is left out of the log.
    if (pendingOpen_) {
      pending_.ms = seconds * 1000;
      pending_.mainCpuMs = (mainCpu - mainCpuAtStart_) * 1000;
      pending_.processCpuMs = (processCpu - processCpuAtStart_) * 1000;
      log_.push_back(pending_);
    }
  }
  pendingOpen_ = keepLog_;
  // A fresh record also zeroes the counters, so nothing carries over from the frame before.
  pending_ = FrameRecord{.frame = engine::Time::frameCount};
  frameStart_ = now;
  waitedAtStart_ = waited;
  mainCpuAtStart_ = mainCpu;
  processCpuAtStart_ = processCpu;
  inFrame_ = true;
}

void RunStats::EndFrame() {
  if (pendingOpen_ && engine::Engine::HasCurrent()) pending_.objects = engine::Engine::Current().ObjectCount();
  engine::RenderSystem* rs = engine::RenderSystem::Find();
  // Without a device the frame is not counted as drawn, which is how Finish knows that a run was
  // headless.
  if (!rs || !rs->device()) return;
  engine::RenderCounters c = rs->device()->frameCounters();
  pending_.drawCalls = c.drawCalls;
  pending_.stateChanges = c.stateChanges;
  pending_.textureUploadBytes = c.textureUploadBytes;
  pending_.meshUploadBytes = c.meshUploadBytes;
  ++drawnFrames_;
  drawCalls_ += c.drawCalls;
  stateChanges_ += c.stateChanges;
  maxDrawCalls_ = std::max(maxDrawCalls_, c.drawCalls);
}

RunSummary RunStats::Finish() {
  if (inFrame_) {
    // This call also opens a new frame; clearing inFrame_ drops it, so a second Finish adds no
    // extra sample.
    BeginFrame();  // the span of the last frame
    inFrame_ = false;
  }
  // Sorts a copy, because frameSeconds() hands out the times in frame order.
  std::vector<double> sorted = frameSeconds_;
  std::sort(sorted.begin(), sorted.end());
  RunSummary s;
  s.frames = engine::Time::frameCount;
  s.gameSeconds = engine::Time::time;
  s.wallSeconds = std::chrono::duration<double>(Clock::now() - started_).count();
  s.medianFrameMs = Percentile(sorted, 0.5) * 1000;
  s.p99FrameMs = Percentile(sorted, 0.99) * 1000;
  s.drawing = drawnFrames_ > 0;
  // Keeps a run without drawn frames from dividing by zero; its averages stay 0.
  if (s.drawing) {
    s.drawCallsPerFrame = double(drawCalls_) / double(drawnFrames_);
    s.stateChangesPerFrame = double(stateChanges_) / double(drawnFrames_);
  }
  s.maxDrawCalls = maxDrawCalls_;
  s.peakResidentMiB = PeakResidentMiB();
  return s;
}

}  // namespace boatgame
