// The screens headless: one frame of the menu scene settled on the main menu and on the
// player selection (UI layout, pointer routing, the panels' components, the sound
// controller; no drawing), and the start-up from the engine's construction to the main
// menu taking presses, without the splash's fixed wait: in this process (engine, content,
// splash scene, the game's initialisation with its save, the fade to the menu scene) and
// from the start of a new process of boatgame-startup-probe, which links what boatgame
// links (loading and linking it as well).
#include <benchmark/benchmark.h>

#include <memory>

#include "app/StartUpTimer.h"
#include "bench/GameFight.h"
#include "engine/core/Log.h"
#include "engine/headless/Harness.h"
#include "engine/input/Input.h"
#include "engine/ui/UiTesting.h"
#include "game/core/GameManager.h"

namespace {

using namespace engine;

void BM_MainMenuFrame(benchmark::State& state) {
  std::unique_ptr<Harness> h = bench::MainMenu(state);
  if (!h) return;
  for (auto _ : state) h->engine().RunFrame();
  state.counters["objects"] = double(h->engine().Objects().size());
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_PlayerSelectionFrame(benchmark::State& state) {
  std::unique_ptr<Harness> h = bench::MainMenu(state);
  if (!h) return;
  if (!ui::ClickButton("PlayerSelection") || !h->StepUntil(bench::PlayerSelectionInteractive, 600)) {
    state.SkipWithError("the player selection did not open");
    return;
  }
  for (auto _ : state) h->engine().RunFrame();
  state.counters["objects"] = double(h->engine().Objects().size());
}
BENCHMARK(BM_PlayerSelectionFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// In this process: from the engine's construction (its data folder made) to the main
// menu taking presses; the engine's teardown is not timed.
void BM_StartUpToMainMenu(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  int frames = 0;
  for (auto _ : state) {
    ResetFrameworkState();
    auto h = std::make_unique<Harness>();
    InputSystem::Get();
    frames = boatgame::StartUpToMainMenu(h->engine());
    state.PauseTiming();
    h.reset();
    ResetFrameworkState();
    state.ResumeTiming();
    if (!frames) {
      state.SkipWithError("the main menu did not settle");
      return;
    }
  }
  state.counters["frames"] = frames;
}
BENCHMARK(BM_StartUpToMainMenu)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// From just before a new process of boatgame-startup-probe is started (as its timed
// child, in a fresh data folder) to its main menu taking presses.
void BM_ProcessStartUpToMainMenu(benchmark::State& state) {
  for (auto _ : state) {
    const double ms = boatgame::TimeProcessStartUp(BOATGAME_STARTUP_PROBE);
    if (ms < 0) {
      state.SkipWithError("the child did not reach the main menu");
      return;
    }
    state.SetIterationTime(ms * 1e-3);
  }
}
// Single starts, 25 of them: the median is the figure (a busy machine makes a few slow).
BENCHMARK(BM_ProcessStartUpToMainMenu)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(25)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
