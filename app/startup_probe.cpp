// boatgame-startup-probe: how long a new process of the game takes from its start to a main
// menu that takes presses, headless, without the splash's fixed wait (scripts/startup-time).
//
// `boatgame-startup-probe [RUNS]` starts itself RUNS times (default 15) as a child, one after
// another, each in a fresh temporary data folder, and prints every start-up and their median
// in milliseconds. The child makes the game's start as boatgame --headless does (the same
// libraries linked), with the splash's wait at zero, steps frames until the main menu takes
// presses and writes the monotonic clock's nanoseconds at that moment on stdout; the parent
// noted the clock just before starting it. The backend's address has nothing listening: the
// start-up never waits for it.
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AutoPilot.h"
#include "content/Content.h"
#include "content/Scenes.h"
#include "engine/backends/sdl/SdlBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/core/GameManager.h"
#include "game/core/LMRSettings.h"
#include "game/screens/LMR_SplashScreen.h"
#include "sdks/nativekit/NativeKit.h"

extern char** environ;

namespace {

constexpr int kMaxFrames = 3600;

std::int64_t MonotonicNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool MainMenuInteractive() {
  return boatgame::AutoPilot::Current() == boatgame::AutoPilot::Screen::MainMenu &&
         boatgame::AutoPilot::Settled();
}

constexpr const char* kChildFlag = "--child";

// The child: the game's start in `dataDir`; 0 when the main menu took presses.
int Child(const char* dataDir) {
  engine::Log::SetEchoToStderr(false);
  engine::Engine engine(engine::EngineDef{.virtualClock = true, .dataDir = dataDir});
  nativekit::KitSettings& kit = nativekit::NativeKit::Settings();
  kit.permissionAnswer = nativekit::NotificationPermissionStatus::Authorized;
  kit.shareAnswer = nativekit::ShareSheetResult::Done;
  LMRSettings& settings = LMRSettings::Instance();
  settings.BackendURL = settings.ReachabilityProbeURL = settings.ConsentLookupURL = "http://127.0.0.1:1";
  content::RegisterAll();
  if (!content::CheckSceneIndexes(engine.Scenes()).empty()) return 1;
  engine.LoadSceneNow(static_cast<int>(Scenes::SplashScreen));
  engine::GameObject* splash = engine::GameObject::Find("SplashScreen");
  auto* screen = splash ? splash->GetComponent<LMR_SplashScreen>() : nullptr;
  if (!screen) return 1;
  screen->WaitTime = 0;
  GameManager::Instance().InitializeGame();
  for (int frame = 1; frame <= kMaxFrames; ++frame) {
    engine.RunFrame();
    if (MainMenuInteractive()) {
      std::printf("%lld\n", static_cast<long long>(MonotonicNanoseconds()));
      std::fflush(stdout);
      return 0;
    }
  }
  return 1;
}

// One start of a child in a fresh data folder: its milliseconds, or a negative number when
// it did not reach the main menu.
double StartChild(const std::string& self) {
  std::string folder = (std::filesystem::temp_directory_path() / "boatgame-startup-XXXXXX").string();
  if (!mkdtemp(folder.data())) return -1;
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string path = self, flag = kChildFlag;
  char* args[] = {path.data(), flag.data(), folder.data(), nullptr};
  pid_t pid = 0;
  const std::int64_t start = MonotonicNanoseconds();
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[64];
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(got));
  close(out[0]);
  int status = 0;
  if (spawned == 0) waitpid(pid, &status, 0);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  const long long ready = std::atoll(text.c_str());
  if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || ready <= start) return -1;
  return double(ready - start) * 1e-6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kChildFlag) == 0) return Child(argv[2]);
  // boatgame links the window backend (SDL and the libraries it needs) even when it runs
  // headless; so does this program, which never opens a window, so that a start loads
  // what boatgame's does.
  if (argc == 3 && std::strcmp(argv[1], "--window") == 0) {
    engine::Engine engine(engine::EngineDef{.dataDir = argv[2]});
    return engine::OpenWindow(engine, engine::WindowDef{}) ? 0 : 1;
  }
  const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
  if (runs < 1) {
    std::fprintf(stderr, "usage: boatgame-startup-probe [RUNS]\n");
    return 2;
  }
  std::error_code ec;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec) {
    std::fprintf(stderr, "boatgame-startup-probe: cannot find this program's file\n");
    return 1;
  }
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const double ms = StartChild(self);
    if (ms < 0) {
      std::fprintf(stderr, "boatgame-startup-probe: start %d did not reach the main menu\n", i + 1);
      return 1;
    }
    std::printf("%.1f\n", ms);
    times.push_back(ms);
  }
  std::sort(times.begin(), times.end());
  const std::size_t n = times.size();
  const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  std::printf("median %.1f ms of %zu starts (min %.1f, max %.1f)\n", median, n, times.front(), times.back());
  return 0;
}
