// boatgame: the game's executable. Parses the command line, boots the engine in a window
// (or headless on the virtual clock), registers the game's content and opens the splash
// screen, which moves on to the main menu; the game runs until the window closes, the
// game quits or --seconds have passed. With --autoplay the automatic player plays the
// whole game (Play on the main menu, the levels, Next after a win, Retry after a loss,
// now and then a visit to the player selection to buy a character) and each level's
// result is printed on a line of its own.
#include <CLI/CLI.hpp>
#include <stdlib.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "app/AutoPilot.h"
#include "app/InputScript.h"
#include "app/RunStats.h"
#include "content/Content.h"
#include "content/Scenes.h"
#include "engine/backends/sdl/SdlBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/net/WebRequest.h"
#include "game/core/GameManager.h"
#include "game/core/LMRSettings.h"
#include "game/core/SaveData.h"
#include "game/gameplay/AutoPlayer.h"
#include "sdks/nativekit/NativeKit.h"

namespace {

struct Options {
  bool headless = false;
  std::string dataDir;
  std::string resources;
  std::string backend;
  std::string probe;
  std::string consent;
  bool autoplay = false;
  std::string script;
  double seconds = -1;
  std::string screenshot;
  std::uint32_t seed = 0;
  bool stats = false;
  std::string frameLog;
  int msaa = -1;  // -1: as the driver suits
  int level = 0;  // 0: the level of the progress record
};

// The game's content, every scene at its build index; the splash screen is the one that
// opens. -1 (with the error on stderr) when a scene is misplaced.
int RegisterScenes(engine::Engine& engine) {
  content::RegisterAll();
  if (std::string error = content::CheckSceneIndexes(engine.Scenes()); !error.empty()) {
    std::fprintf(stderr, "boatgame: the scenes are not at their build indexes: %s\n", error.c_str());
    return -1;
  }
  return static_cast<int>(Scenes::SplashScreen);
}

// The automatic player, across the run's scenes: one line on stdout per level result.
void StartAutoPlayer() {
  boatgame::AutoPilot::Start([](const LevelReport& report) {
    std::printf("%s\n", report.Line().c_str());
    std::fflush(stdout);
  });
}

// A data folder of its own for one run, removed with everything in it when the run ends.
class TemporaryDataFolder {
 public:
  TemporaryDataFolder() = default;
  TemporaryDataFolder(const TemporaryDataFolder&) = delete;
  TemporaryDataFolder& operator=(const TemporaryDataFolder&) = delete;
  ~TemporaryDataFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }

  // Makes the folder in the system's temporary folder; false with the reason in `error`.
  bool Make(std::string& error) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) {
      error = "no temporary folder: " + ec.message();
      return false;
    }
    std::string pattern = (base / "boatgame-autoplay-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      error = "cannot make a folder in " + base.string() + ": " + std::strerror(errno);
      return false;
    }
    path_ = pattern;
    return true;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  CLI::App cli{"Boat Shooter: a 3D boat-shooting game", "boatgame"};
  cli.add_flag("--headless", opt.headless, "Run without a window on the virtual clock");
  cli.add_option("--data-dir", opt.dataDir,
                 "Folder for the save file, preferences and caches (default: $XDG_DATA_HOME/Boat Shooter, "
                 "else ~/.local/share/Boat Shooter)");
  cli.add_option("--resources", opt.resources, "Folder searched for resources before the shipped ones");
  // Only web addresses: the engine's requests refuse every other scheme anyway, and a
  // typo is better reported here than as a failed sync in the log.
  const CLI::Validator webAddress(
      [](std::string& text) {
        const bool web = text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
        return web ? std::string() : "needs an http:// or https:// address";
      },
      "URL");
  cli.add_option("--backend", opt.backend,
                 "Address of the maker's backend service; the network probe and the consent lookup go there "
                 "too unless --probe or --consent say otherwise")
      ->check(webAddress);
  cli.add_option("--probe", opt.probe, "Address probed at start-up until the network answers")->check(webAddress);
  cli.add_option("--consent", opt.consent, "Address of the consent-lookup service")->check(webAddress);
  cli.add_flag("--autoplay", opt.autoplay,
               "Let the automatic player play; without --data-dir it plays in a temporary data folder, "
               "removed at exit, so your own save is left as it was");
  cli.add_option("--script", opt.script, "Input script to play back")->check(CLI::ExistingFile);
  // NaN passes every comparison-based check (a run of zero frames that exits 0): refuse
  // anything that is not a finite number of seconds up to a year.
  cli.add_option("--seconds", opt.seconds, "Stop after this many seconds of real time")
      ->check(CLI::Validator(
          [](std::string& text) {
            double v = 0;
            bool ok = CLI::detail::lexical_cast(text, v) && std::isfinite(v) && v >= 0 && v <= 365.0 * 24 * 3600;
            return ok ? std::string() : "needs a number of seconds from 0 to 31536000 (a year)";
          },
          "SECONDS"));
  cli.add_option("--screenshot", opt.screenshot, "Save the last frame as a PNG file");
  cli.add_option("--seed", opt.seed, "Seed of the game's random numbers (0: seeded from the device)");
  cli.add_flag("--stats", opt.stats, "Print frames, frame times, draw calls and peak memory at the end");
  cli.add_option("--frame-log", opt.frameLog,
                 "Write one tab-separated line per frame (time, CPU, draw calls, uploads, live objects) to this "
                 "file at the end; implies --stats");
  cli.add_option("--msaa", opt.msaa, "Multisampling samples of the window (default: none on a software renderer, 4 on hardware)")
      ->check(CLI::Range(0, 16));
  cli.add_option("--level", opt.level, "Start at this level (it becomes the progress record's level)")
      ->check(CLI::Range(1, 100000));
  CLI11_PARSE(cli, argc, argv);

  // Headless runs use the virtual clock and last 3 s unless told otherwise; a window runs
  // in real time until it is closed.
  if (opt.headless && opt.seconds < 0) opt.seconds = 3;
  // The automatic player never moves the player's own progress on: without a data folder
  // of its own it plays in a temporary one (declared before the engine, which writes into
  // it until it goes).
  TemporaryDataFolder autoplayData;
  if (opt.autoplay && opt.dataDir.empty()) {
    std::string error;
    if (!autoplayData.Make(error)) {
      std::fprintf(stderr, "boatgame: --autoplay needs a temporary data folder (%s); give one with --data-dir\n",
                   error.c_str());
      return 1;
    }
    opt.dataDir = autoplayData.path().string();
    engine::Log::Info("Autoplay plays in the temporary data folder " + opt.dataDir + " (removed at exit)");
  }
  engine::Engine engine(engine::EngineDef{
      .virtualClock = opt.headless,
      .dataDir = opt.dataDir,
      .resourcesOverlay = opt.resources,
      .randomSeed = opt.seed,
  });
  // A headless run on the virtual clock gives the same log in every run: its frames wait
  // for the replies in flight instead of racing tens of game seconds ahead of them.
  if (opt.headless) engine.GetOrAddSystem<engine::WebSystem>().SetFramesWaitForReplies(true);
  // Nobody is there to answer the kit's permission prompt or share sheet in a headless
  // run, and the automatic player does not read them: they answer on their own.
  if (opt.headless || opt.autoplay) {
    nativekit::KitSettings& kit = nativekit::NativeKit::Settings();
    kit.permissionAnswer = nativekit::NotificationPermissionStatus::Authorized;
    kit.shareAnswer = nativekit::ShareSheetResult::Done;
  }
  // A bad script stops the run before anything opens: a run that ignored it would not be
  // the run that was asked for.
  std::optional<boatgame::InputScript> script;
  if (!opt.script.empty()) {
    std::string error;
    script = boatgame::InputScript::Load(opt.script, error);
    if (!script) {
      std::fprintf(stderr, "boatgame: %s\n", error.c_str());
      return 2;
    }
  }
  // The outside services' addresses override the shipped settings' for this run.
  {
    LMRSettings& settings = LMRSettings::Instance();
    if (!opt.backend.empty())
      settings.BackendURL = settings.ReachabilityProbeURL = settings.ConsentLookupURL = opt.backend;
    if (!opt.probe.empty()) settings.ReachabilityProbeURL = opt.probe;
    if (!opt.consent.empty()) settings.ConsentLookupURL = opt.consent;
    engine::Log::Info("Backend service at " + settings.BackendURL + " (network probe " +
                      settings.ReachabilityProbeURL + ", consent lookup " + settings.ConsentLookupURL + ")");
  }
  engine::SdlBackend* window = nullptr;
  if (!opt.headless) {
    // The project's orientation decides the window's shape, as it does the device's.
    const bool portrait = LMRSettings::Instance().ProjectOrientation == Orientation::Portrait;
    // A screenshot needs the frames kept (read before each swap).
    const bool keepFrames = !opt.screenshot.empty() || (script && script->TakesScreenshots());
    window = engine::OpenWindow(
        engine, engine::WindowDef{.portrait = portrait, .samples = opt.msaa, .keepFrames = keepFrames});
    if (!window) {
      std::fprintf(stderr, "boatgame: no window could be opened (see the log above); run with --headless\n");
      return 1;
    }
  }
  int firstScene = RegisterScenes(engine);
  if (firstScene < 0) return 1;
  engine.LoadSceneNow(firstScene);

  // [SECTION] Framework start: the game manager's first access refreshes the shared
  // values, and initialising loads the progress record (or writes SavedGame.json).
  GameManager::Instance().InitializeGame();
  // [END SECTION] Framework start
  // --level N: the record's level becomes N (the splash saves it), and the main menu's
  // Play starts it.
  if (opt.level > 0) {
    SaveData::Instance->Level = opt.level;
    SaveData::Instance->SubLevel = 0;
    engine::Log::Info("Starting at level " + std::to_string(opt.level));
  }
  if (opt.autoplay) StartAutoPlayer();
  if (script) {
    boatgame::InputScriptPlayer* player = boatgame::InputScriptPlayer::Start(std::move(*script));
    if (window)
      player->saveScreenshot = [window](const std::filesystem::path& file) { return window->SaveScreenshot(file); };
  }

  boatgame::RunStats* stats = nullptr;
  if (opt.stats || !opt.frameLog.empty()) {
    stats = engine.AddSystem(std::make_unique<boatgame::RunStats>(
        [window] { return window ? window->pacingWaitSeconds() : 0.0; }));
    if (!opt.frameLog.empty()) stats->KeepFrameLog();
  }
  engine.Run(opt.seconds);
  if (stats) {
    std::fputs(boatgame::FormatRunSummary(stats->Finish()).c_str(), stdout);
    std::fflush(stdout);
    if (!opt.frameLog.empty()) {
      std::ofstream log(opt.frameLog, std::ios::binary);
      log << boatgame::FormatFrameLog(stats->frameLog());
      if (!log) {
        std::fprintf(stderr, "boatgame: cannot write the frame log %s\n", opt.frameLog.c_str());
        return 1;
      }
    }
  }
  engine::Log::Info("boatgame ran " + std::to_string(engine::Time::frameCount) + " frames");
  if (!opt.screenshot.empty()) {
    if (!window) {
      engine::Log::Warning("--screenshot needs a window; a headless run draws nothing, so none was saved");
    } else if (!window->SaveScreenshot(opt.screenshot)) {
      return 1;
    }
  }
  return 0;
}
