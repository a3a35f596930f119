// The screens headless: one frame of the menu scene settled on the main menu and on the
// player selection (UI layout, pointer routing, the panels' components, the sound
// controller; no drawing), and the start-up from the engine's construction to the main
// menu taking presses, without the splash's fixed wait: in this process (engine, content,
// splash scene, the game's initialisation with its save, the fade to the menu scene) and
// from the start of a new process of this program (loading and linking it as well).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "bench/GameFight.h"
#include "content/Content.h"
#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/headless/Harness.h"
#include "engine/input/Input.h"
#include "engine/ui/UiTesting.h"
#include "game/core/GameManager.h"
#include "game/core/LMRSettings.h"
#include "game/screens/LMR_SplashScreen.h"

extern char** environ;

namespace {

using namespace engine;

// Frames are stepped until the main menu takes presses, at most this many (a minute).
constexpr int kMaxStartUpFrames = 3600;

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

// The game's start as boatgame --headless makes it, on `engine`: the content registered
// and checked, the splash scene loaded with its wait at zero, the game initialised, then
// frames until the main menu takes presses. The backend's address has nothing listening:
// the start-up never waits for it. Returns the frames it took (0: the menu never settled).
int StartUp(Engine& engine) {
  LMRSettings& settings = LMRSettings::Instance();
  settings.BackendURL = settings.ReachabilityProbeURL = settings.ConsentLookupURL = "http://127.0.0.1:1";
  content::RegisterAll();
  if (!content::CheckSceneIndexes(engine.Scenes()).empty()) return 0;
  engine.LoadSceneNow(static_cast<int>(Scenes::SplashScreen));
  GameObject* splash = GameObject::Find("SplashScreen");
  auto* screen = splash ? splash->GetComponent<LMR_SplashScreen>() : nullptr;
  if (!screen) return 0;
  screen->WaitTime = 0;
  GameManager::Instance().InitializeGame();
  for (int frame = 1; frame <= kMaxStartUpFrames; ++frame) {
    engine.RunFrame();
    if (bench::MainMenuInteractive()) return frame;
  }
  return 0;
}

// In this process: from the engine's construction (its data folder made) to the main
// menu taking presses; the engine's teardown is not timed.
void BM_StartUpToMainMenu(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  int frames = 0;
  for (auto _ : state) {
    ResetFrameworkState();
    auto h = std::make_unique<Harness>();
    InputSystem::Get();
    frames = StartUp(h->engine());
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

std::int64_t MonotonicNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

constexpr const char* kChildFlag = "--start-up-child";

// The child of BM_ProcessStartUpToMainMenu: starts the game and writes on stdout the
// monotonic clock's nanoseconds when the main menu took presses (nothing when it did not).
int StartUpChild() {
  Log::SetEchoToStderr(false);
  Harness h;
  InputSystem::Get();
  if (!StartUp(h.engine())) return 1;
  std::printf("%lld\n", static_cast<long long>(MonotonicNanoseconds()));
  std::fflush(stdout);
  return 0;
}

// From the moment this program is started again as a new process (with the argument that
// makes it the child above) to the child's main menu taking presses.
void BM_ProcessStartUpToMainMenu(benchmark::State& state) {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    state.SkipWithError("cannot find this program's file");
    return;
  }
  self[n] = 0;
  for (auto _ : state) {
    int out[2];
    if (pipe(out) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string flag = kChildFlag;
    char* argv[] = {self, flag.data(), nullptr};
    pid_t pid = 0;
    const std::int64_t start = MonotonicNanoseconds();
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[64];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(got));
    close(out[0]);
    int status = 0;
    if (spawned == 0) waitpid(pid, &status, 0);
    const long long ready = std::atoll(text.c_str());
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || ready <= start) {
      state.SkipWithError("the child did not reach the main menu");
      return;
    }
    state.SetIterationTime(double(ready - start) * 1e-9);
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

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], kChildFlag) == 0) return StartUpChild();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
