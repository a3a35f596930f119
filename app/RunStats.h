#pragma once
// What `boatgame --stats` prints at the end of a run: frames, game and wall seconds, the
// median and 99th-percentile frame time, the device's draw calls and GL state changes per
// frame, and the peak resident memory. The recorder is an engine system: it stamps the
// start of every frame, and a frame's time is the span to the next frame's start without
// the window's wait for its turn at the target frame rate (so a paced 60-frame window
// shows what a frame costs, not the pacing). Headless runs count no draw calls (there is
// no device) and their frame times are the real time the virtual-clock frames took.
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace boatgame {

// The value below which `fraction` (0..1) of the samples lie: the nearest-rank percentile
// of the sorted samples (0 when there are none).
double Percentile(std::span<const double> sorted, double fraction);

struct RunSummary {
  long frames = 0;
  double gameSeconds = 0;
  double wallSeconds = 0;
  double medianFrameMs = 0;
  double p99FrameMs = 0;
  bool drawing = false;  // a device drew the frames
  double drawCallsPerFrame = 0;
  double stateChangesPerFrame = 0;
  int maxDrawCalls = 0;
  double peakResidentMiB = 0;
};

// The few plain lines --stats prints, each starting with "stats: ".
std::string FormatRunSummary(const RunSummary& summary);

// Peak resident memory of this process so far, in MiB (getrusage).
double PeakResidentMiB();

// One frame of the frame log (--frame-log): its own time, the CPU time it took on the main
// thread and in the whole process (the renderer's worker threads included), what the
// device did, and the live objects at its end (a jump is a spawn or a destruction).
struct FrameRecord {
  long frame = 0;
  double ms = 0;
  double mainCpuMs = 0;
  double processCpuMs = 0;
  int drawCalls = 0;
  int stateChanges = 0;
  std::int64_t textureUploadBytes = 0;
  std::int64_t meshUploadBytes = 0;
  int objects = 0;
};

// The frame log as text: a header line, then one tab-separated line per frame.
std::string FormatFrameLog(std::span<const FrameRecord> frames);

class RunStats final : public engine::EngineSystem {
 public:
  using Clock = std::chrono::steady_clock;
  // `waitedSeconds` tells how long the window has waited for frames' turns so far (none:
  // nothing waits).
  explicit RunStats(std::function<double()> waitedSeconds = {});

  void BeginFrame() override;
  void EndFrame() override;  // adds the frame's draw calls (every drawing is done by then)
  // Closes the last frame and sums the run up.
  RunSummary Finish();

  std::span<const double> frameSeconds() const { return frameSeconds_; }
  // Records every frame for the frame log from the next frame on (off by default: it
  // counts the live objects each frame).
  void KeepFrameLog() { keepLog_ = true; }
  std::span<const FrameRecord> frameLog() const { return log_; }

 private:
  double Waited() const { return waitedSeconds_ ? waitedSeconds_() : 0.0; }

  std::function<double()> waitedSeconds_;
  Clock::time_point started_ = Clock::now();
  Clock::time_point frameStart_{};
  double waitedAtStart_ = 0;
  bool inFrame_ = false;
  std::vector<double> frameSeconds_;
  long drawnFrames_ = 0;
  std::int64_t drawCalls_ = 0, stateChanges_ = 0;
  int maxDrawCalls_ = 0;
  bool keepLog_ = false;
  std::vector<FrameRecord> log_;
  FrameRecord pending_;  // the frame being recorded, closed by the next BeginFrame
  bool pendingOpen_ = false;
  double mainCpuAtStart_ = 0, processCpuAtStart_ = 0;
};

}  // namespace boatgame
