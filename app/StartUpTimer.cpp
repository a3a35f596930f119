/*
 * Times a cold start across two processes. TimeProcessStartUp notes the monotonic clock, spawns
 * the program with the child flag and a new folder, then reads the child's stdout to its end; in
 * the child, RunStartUpChild steps the engine to the menu and prints its own clock reading. The
 * two readings can be subtracted because CLOCK_MONOTONIC is shared by the processes of one running
 * system. A child that fails is seen in the parent as a bad exit status or a missing number, and
 * becomes -1.
 */
#include "app/StartUpTimer.h"

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/AutoPilot.h"
#include "content/Content.h"
#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/core/GameManager.h"
#include "game/core/LMRSettings.h"
#include "game/screens/LMR_SplashScreen.h"
#include "sdks/nativekit/NativeKit.h"

extern char** environ;

namespace boatgame {

namespace {

// Frames are stepped until the main menu takes presses, at most this many (a minute).
constexpr int kMaxFrames = 3600;

std::int64_t MonotonicNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool MainMenuInteractive() { return AutoPilot::Current() == AutoPilot::Screen::MainMenu && AutoPilot::Settled(); }

}  // namespace

int StartUpToMainMenu(engine::Engine& engine) {
  nativekit::KitSettings& kit = nativekit::NativeKit::Settings();
  kit.permissionAnswer = nativekit::NotificationPermissionStatus::Authorized;
  kit.shareAnswer = nativekit::ShareSheetResult::Done;
  LMRSettings& settings = LMRSettings::Instance();
  settings.BackendURL = settings.ReachabilityProbeURL = settings.ConsentLookupURL = "http://127.0.0.1:1";
  content::RegisterAll();
  if (!content::CheckSceneIndexes(engine.Scenes()).empty()) return 0;
  engine.LoadSceneNow(static_cast<int>(Scenes::SplashScreen));
  engine::GameObject* splash = engine::GameObject::Find("SplashScreen");
  auto* screen = splash ? splash->GetComponent<LMR_SplashScreen>() : nullptr;
  if (!screen) return 0;
  // The component exists only once its scene is loaded, and no frame has run yet, so the zero is
  // in place before the first one.
  screen->WaitTime = 0;
  GameManager::Instance().InitializeGame();
  for (int frame = 1; frame <= kMaxFrames; ++frame) {
    engine.RunFrame();
    if (MainMenuInteractive()) return frame;
  }
  return 0;
}

int RunStartUpChild(const char* dataDir) {
  engine::Log::SetEchoToStderr(false);
  engine::Engine engine(engine::EngineDef{.virtualClock = true, .dataDir = dataDir});
  if (!StartUpToMainMenu(engine)) return 1;
  // Read while the engine is still alive, so its teardown is not counted.
  std::printf("%lld\n", static_cast<long long>(MonotonicNanoseconds()));
  std::fflush(stdout);
  return 0;
}

double TimeProcessStartUp(const std::string& program) {
  std::string folder = (std::filesystem::temp_directory_path() / "boatgame-startup-XXXXXX").string();
  if (!mkdtemp(folder.data())) return -1;
  std::error_code ec;
  int out[2];
  if (pipe(out) != 0) {
    std::filesystem::remove_all(folder, ec);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string path = program, flag = kStartUpChildFlag;
  char* args[] = {path.data(), flag.data(), folder.data(), nullptr};
  pid_t pid = 0;
  const std::int64_t start = MonotonicNanoseconds();
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed before the loop below: while one is open, read() never
  // reports the end and the loop would wait for ever.
  close(out[1]);
  std::string text;
  char buffer[64];
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(got));
  close(out[0]);
  int status = 0;
  if (spawned == 0) waitpid(pid, &status, 0);
  std::filesystem::remove_all(folder, ec);
  const long long ready = std::atoll(text.c_str());
  // Empty text parses as 0, which is not after start, so a child that printed nothing gives -1
  // too.
  if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || ready <= start) return -1;
  return double(ready - start) * 1e-6;
}

}  // namespace boatgame
