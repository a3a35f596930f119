// Video playback: a 720p H.264 video (MPEG-4 Part 2 when this FFmpeg has no H.264
// encoder) played in real time by a VideoPlayer in an engine without a window at 60
// frames a second, and its two costs apart (decoding, converting to RGBA).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>
#include <vector>

#include "bench/MotionClip.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/headless/Harness.h"
#include "engine/video/VideoDecoder.h"
#include "engine/video/VideoPlayer.h"
#include "engine/video/VideoWriter.h"

namespace {

constexpr int kWidth = bench::kClipWidth, kHeight = bench::kClipHeight;

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

const std::filesystem::path& Clip() { return bench::MotionClip(); }

// Game frames at 60 a second of a looping 720p video played in real time: the engine
// on the measured clock, each frame paced to its 1/60 s slot as a window would. The
// frames are the benchmark's iterations. cpu_share: the process's CPU time over the
// time played, the share of one core playback takes (decoder thread included);
// frame_ms_max: the longest frame on the main thread (what the game's frame waits).
void BM_Play720pInRealTime(benchmark::State& state) {
  const std::filesystem::path& clip = Clip();
  const std::filesystem::path data = engine::MakeTempFolder("bench-video-data-");
  {
    engine::Engine e(engine::EngineDef{.virtualClock = false, .dataDir = data});
    auto* player = engine::GameObject::Create("Video")->AddComponent<engine::VideoPlayer>();
    player->url = clip.string();
    player->isLooping = true;
    player->Play();
    for (int i = 0; i < 600 && !player->isPlaying(); ++i) {
      e.RunFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!player->isPlaying()) {
      state.SkipWithError("the clip does not play");
    } else {
      using Clock = std::chrono::steady_clock;
      const auto slot = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));
      double longest = 0;
      const double cpuStart = ProcessCpuSeconds();
      const auto wallStart = Clock::now();
      auto next = wallStart;
      for (auto _ : state) {
        const auto t0 = Clock::now();
        e.RunFrame();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        next += slot;
        std::this_thread::sleep_until(next);
      }
      const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
      state.counters["cpu_share"] = (ProcessCpuSeconds() - cpuStart) / wall;
      state.counters["frame_ms_max"] = longest;
      state.counters["video_s"] = player->time();
    }
  }
  std::filesystem::remove_all(data);
  state.SetLabel(engine::VideoWriter::HasH264() ? "H.264 1280x720 30 fps" : "MPEG-4 1280x720 30 fps");
}
BENCHMARK(BM_Play720pInRealTime)->Iterations(300)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One video frame decoded (not converted), in order through the clip and round again.
void BM_Decode720pFrame(benchmark::State& state) {
  auto decoder = engine::VideoDecoder::Open(Clip());
  if (!decoder) {
    state.SkipWithError(decoder.error().message.c_str());
    return;
  }
  for (auto _ : state) {
    engine::Result<bool> next = (*decoder)->Next();
    if (!next) break;
    if (!*next && !(*decoder)->Rewind()) break;
  }
}
BENCHMARK(BM_Decode720pFrame)->Unit(benchmark::kMicrosecond);

// One decoded 720p frame converted to RGBA.
void BM_Convert720pFrame(benchmark::State& state) {
  auto decoder = engine::VideoDecoder::Open(Clip());
  if (!decoder) {
    state.SkipWithError(decoder.error().message.c_str());
    return;
  }
  std::vector<std::uint8_t> rgba(std::size_t(kWidth) * kHeight * 4);
  for (auto _ : state) (*decoder)->ConvertCurrent(rgba.data());
  benchmark::DoNotOptimize(rgba.data());
}
BENCHMARK(BM_Convert720pFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
