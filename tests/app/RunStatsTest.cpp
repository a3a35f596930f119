// The run summary of boatgame --stats: percentiles of frame times and the printed lines.
#include <gtest/gtest.h>

#include <vector>

#include "app/RunStats.h"

namespace boatgame {
namespace {

TEST(RunStats, PercentilesAreNearestRankOfTheSortedFrameTimes) {
  std::vector<double> hundred;
  for (int i = 1; i <= 100; ++i) hundred.push_back(i);
  struct Case {
    std::vector<double> sorted;
    double fraction;
    double expected;
  };
  const Case cases[] = {
      {{}, 0.5, 0},
      {{7}, 0.5, 7},
      {{7}, 0.99, 7},
      {{1, 2, 3}, 0.5, 2},
      {{1, 2, 3, 4}, 0.5, 2},
      {hundred, 0.5, 50},
      {hundred, 0.99, 99},
      {hundred, 1.0, 100},
      {hundred, 0.0, 1},
      {{1, 2, 3, 40}, 0.99, 40},  // one slow frame in four is the 99th percentile
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Percentile(c.sorted, c.fraction), c.expected) << c.fraction;
}

TEST(RunStats, TheSummaryIsFourPlainLines) {
  RunSummary drawn{.frames = 600, .gameSeconds = 10, .wallSeconds = 10.02, .medianFrameMs = 12.345,
                   .p99FrameMs = 20.5, .drawing = true, .drawCallsPerFrame = 61.25, .stateChangesPerFrame = 90,
                   .maxDrawCalls = 80, .peakResidentMiB = 150.25};
  // 61.25 and 150.25 are exact ties in binary and round to the even digit, hence 61.2 and 150.2.
  EXPECT_EQ(FormatRunSummary(drawn),
            "stats: 600 frames, 10.00 game s, 10.02 wall s\n"
            "stats: frame time median 12.35 ms, 99th percentile 20.50 ms\n"
            "stats: 61.2 draw calls per frame (at most 80), 90.0 GL state changes per frame\n"
            "stats: peak resident memory 150.2 MiB\n");
  // `drawing` keeps its default here, which switches the draw call line to its headless wording.
  RunSummary headless{.frames = 60, .gameSeconds = 1, .wallSeconds = 0.05};
  EXPECT_NE(FormatRunSummary(headless).find("stats: 0 draw calls per frame (headless: nothing is drawn)\n"),
            std::string::npos);
}

TEST(RunStats, FramesAreTimedWithoutTheWindowsWaitForTheirTurn) {
  double waited = 0;
  // The callback reports a running total of seconds waited, not the wait of one frame.
  RunStats stats([&] { return waited; });
  stats.BeginFrame();
  waited = 3600;  // an hour of pacing waits inside the frame: none of it is the frame's
  stats.BeginFrame();
  stats.BeginFrame();
  RunSummary s = stats.Finish();
  // Three BeginFrame calls give three times, so the frame still open at Finish is counted too.
  ASSERT_EQ(stats.frameSeconds().size(), 3u);
  for (double t : stats.frameSeconds()) EXPECT_LT(t, 60.0);
  EXPECT_LT(s.p99FrameMs, 60000.0);
  EXPECT_GT(s.peakResidentMiB, 1.0);
  EXPECT_FALSE(s.drawing);
}

}  // namespace
}  // namespace boatgame
