// The game drawn in a 1280 x 720 window through the OpenGL device: a frame of the level-10
// fight (11 units, the gunner's bullets in flight, the HUD), of the main menu and of a
// house-ad video playing full-screen over the main menu, unpaced, after a warm-up. Each reports the frame's median, 99th percentile and worst, and splits
// the median frame into the engine's time (components, physics, animation, UI layout and
// building the draw lists) and the GL driver's (the device's calls, presenting and the
// buffer swap, with the driver's wait for its rasteriser threads). Needs a display: run
// under Xvfb (xvfb-run -s "-screen 0 1280x720x24" bench_window) or with
// SDL_VIDEODRIVER=offscreen; without either it skips itself with a message.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/GameFight.h"
#include "bench/MotionClip.h"
#include "engine/backends/sdl/SdlBackend.h"
#include "engine/core/Platform.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiBuild.h"
#include "engine/video/VideoPlayer.h"

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;

constexpr int kWarmUpFrames = 120;
constexpr int kMeasuredFrames = 600;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Hands every call on to the window's device and adds up the time they take.
class TimedDevice final : public RenderDevice {
 public:
  explicit TimedDevice(RenderDevice& device) : device_(device) {}
  double seconds = 0;

  void BeginFrame(int width, int height) override {
    Clock::time_point start = Clock::now();
    device_.BeginFrame(width, height);
    seconds += SecondsSince(start);
  }
  void DrawView(const RenderView& view) override {
    Clock::time_point start = Clock::now();
    device_.DrawView(view);
    seconds += SecondsSince(start);
  }
  void Draw2D(const DrawList2D& list, int width, int height) override {
    Clock::time_point start = Clock::now();
    device_.Draw2D(list, width, height);
    seconds += SecondsSince(start);
  }
  bool RequestScreenSize(int width, int height) override { return device_.RequestScreenSize(width, height); }
  RenderCounters frameCounters() const override { return device_.frameCounters(); }

 private:
  RenderDevice& device_;
};

// The last system before the window's: stamps the moment the window's own end of frame
// (presenting and swapping) begins.
class WindowTurn final : public EngineSystem {
 public:
  Clock::time_point reached;
  void EndFrame() override { reached = Clock::now(); }
};

bool HasDisplay(benchmark::State& state) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const char* display = std::getenv("DISPLAY");
  if ((driver && std::strcmp(driver, "offscreen") == 0) || (display && *display)) return true;
  state.SkipWithError("no display: run under Xvfb (xvfb-run -s \"-screen 0 1280x720x24\" bench_window) or with "
                      "SDL_VIDEODRIVER=offscreen");
  return false;
}

double At(std::vector<double> v, double fraction) {
  std::sort(v.begin(), v.end());
  std::size_t i = std::min(v.size() - 1, std::size_t(fraction * double(v.size())));
  return v[i];
}

// Opens the window on the set-up game, warms it up and measures its frames.
void MeasureInAWindow(benchmark::State& state, Harness& h) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  SdlBackend* window = OpenWindow(h.engine(), WindowDef{.width = 1280, .height = 720});
  if (!window) {
    state.SkipWithError("no window could be opened");
    return;
  }
  Application::targetFrameRate = 100000;  // unpaced: each frame as fast as it is drawn and shown
  RenderSystem& render = RenderSystem::Get();
  RenderDevice* gl = render.device();
  TimedDevice timed(*gl);
  render.SetDevice(&timed);
  // Custom systems run before the window's slot: this one's end of frame is the last
  // before the window presents.
  WindowTurn* turn = h.engine().AddSystem(std::make_unique<WindowTurn>());
  for (int i = 0; i < kWarmUpFrames; ++i) h.engine().RunFrame();

  std::vector<double> frame, driver, engineSide;
  frame.reserve(kMeasuredFrames);
  driver.reserve(kMeasuredFrames);
  engineSide.reserve(kMeasuredFrames);
  for (auto _ : state) {
    timed.seconds = 0;
    Clock::time_point start = Clock::now();
    h.engine().RunFrame();
    Clock::time_point end = Clock::now();
    double total = std::chrono::duration<double>(end - start).count();
    double gpu = timed.seconds + std::chrono::duration<double>(end - turn->reached).count();
    frame.push_back(total * 1e3);
    driver.push_back(gpu * 1e3);
    engineSide.push_back((total - gpu) * 1e3);
  }
  render.SetDevice(gl);
  state.counters["median_ms"] = At(frame, 0.5);
  state.counters["p99_ms"] = At(frame, 0.99);
  state.counters["worst_ms"] = *std::max_element(frame.begin(), frame.end());
  state.counters["engine_median_ms"] = At(engineSide, 0.5);
  state.counters["gl_median_ms"] = At(driver, 0.5);
  state.counters["draw_calls"] = gl->frameCounters().drawCalls;
  state.SetLabel("1280x720, " + std::to_string(window->samples()) + "x multisampling");
}

void BM_LevelTenFightInAWindow(benchmark::State& state) {
  if (!HasDisplay(state)) return;
  std::unique_ptr<Harness> h = bench::LevelFight(state, 10);
  if (h) MeasureInAWindow(state, *h);
}
BENCHMARK(BM_LevelTenFightInAWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kMeasuredFrames);

void BM_MainMenuInAWindow(benchmark::State& state) {
  if (!HasDisplay(state)) return;
  std::unique_ptr<Harness> h = bench::MainMenu(state);
  if (h) MeasureInAWindow(state, *h);
}
BENCHMARK(BM_MainMenuInAWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kMeasuredFrames);

// A house-ad video as its full-screen view shows it: the benchmarks' 720p clip looping in
// a VideoPlayer, on a raw image filling a canvas drawn over the settled main menu. The
// engine runs on the virtual clock, so a frame whose picture the decoder thread has not
// finished waits for it: the figure includes any decoding the thread did not hide.
void BM_HouseAdVideoInAWindow(benchmark::State& state) {
  if (!HasDisplay(state)) return;
  std::unique_ptr<Harness> h = bench::MainMenu(state);
  if (!h) return;
  GameObject* canvas = ui::CreateCanvas("House Ad Canvas", 100);
  RawImage* screen = ui::CreateRawImage(canvas->transform(), "Video", ui::RectDef::Fill(), nullptr);
  auto* player = canvas->AddComponent<VideoPlayer>();
  player->url = bench::MotionClip().string();
  player->isLooping = true;
  int loops = 0;
  player->loopPointReached.Add({&loops, [&loops](VideoPlayer*) { ++loops; }});
  player->Play();
  if (!h->StepUntil([&] { return player->isPlaying(); }, 600) || !player->targetTexture) {
    state.SkipWithError("the clip does not play");
    return;
  }
  screen->texture = player->targetTexture;
  MeasureInAWindow(state, *h);
  // Seconds of the video played while measured: the frames did show it.
  state.counters["video_s"] = loops * player->length() + player->time();
}
BENCHMARK(BM_HouseAdVideoInAWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kMeasuredFrames);

}  // namespace

BENCHMARK_MAIN();
