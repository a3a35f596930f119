// One frame of the smoke scene (boats on the moving sea between palm islands, sky, fog and
// the menu UI) at 1280 x 720: in a window through the OpenGL device, and headless for the
// engine's own share (no device). The window frame needs a display: run it under Xvfb
// (xvfb-run -s "-screen 0 1280x720x24" bench_render) or with SDL_VIDEODRIVER=offscreen;
// without either it skips itself with a message.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/SmokeScene.h"
#include "engine/backends/sdl/SdlBackend.h"
#include "engine/headless/Harness.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"

namespace {

using namespace engine;

bool HasDisplay(std::string& why) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && std::strcmp(driver, "offscreen") == 0) return true;
  const char* display = std::getenv("DISPLAY");
  if (display && *display) return true;
  why = "no display: run under Xvfb (xvfb-run -s \"-screen 0 1280x720x24\" bench_render) or with "
        "SDL_VIDEODRIVER=offscreen";
  return false;
}

void BM_SmokeSceneFrameInAWindow(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  std::string why;
  if (!HasDisplay(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // Unpaced: the frame as fast as it can be drawn and presented.
  Application::targetFrameRate = 100000;
  Harness h;
  SdlBackend* window = OpenWindow(h.engine(), WindowDef{.width = 1280, .height = 720, .samples = int(state.range(0))});
  if (!window) {
    state.SkipWithError("no window could be opened");
    return;
  }
  h.engine().LoadSceneNow(boatgame::RegisterSmokeScene());
  h.Step(10);  // uploads, glyphs and shaders warmed up
  for (auto _ : state) h.engine().RunFrame();
  const RenderSystem::Stats& stats = RenderSystem::Get().lastFrameStats();
  state.counters["sub-meshes"] = stats.drawn;
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(std::to_string(Screen::width()) + "x" + std::to_string(Screen::height()) + ", " +
                 std::to_string(state.range(0)) + "x multisampling");
}
// The argument is the multisampling of the frame: 4 as the game draws, 0 for comparison.
BENCHMARK(BM_SmokeSceneFrameInAWindow)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same scene headless: components, water and UI layout without drawing.
void BM_SmokeSceneFrameHeadless(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  Harness h;
  h.engine().LoadSceneNow(boatgame::RegisterSmokeScene());
  h.Step(10);
  for (auto _ : state) h.engine().RunFrame();
}
BENCHMARK(BM_SmokeSceneFrameHeadless)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
