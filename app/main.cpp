// boatgame: the game's executable. Parses the command line, boots the engine in a window
// (or headless on the virtual clock) and runs the first scene until the window closes,
// the game quits or --seconds have passed.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "app/SmokeScene.h"
#include "engine/backends/sdl/SdlBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/core/GameManager.h"

namespace {

struct Options {
  bool headless = false;
  std::string dataDir;
  std::string resources;
  std::string backend;
  bool autoplay = false;
  std::string script;
  double seconds = -1;
  std::string screenshot;
};

void RegisterScenes() {
  // Until the game's scenes land, the smoke scene is the first one.
  boatgame::RegisterSmokeScene();
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  CLI::App cli{"Boat Shooter: a 3D boat-shooting game", "boatgame"};
  cli.add_flag("--headless", opt.headless, "Run without a window on the virtual clock");
  cli.add_option("--data-dir", opt.dataDir, "Folder for the save file, preferences and caches");
  cli.add_option("--resources", opt.resources, "Folder searched for resources before the shipped ones");
  cli.add_option("--backend", opt.backend, "Address of the maker's backend service");
  cli.add_flag("--autoplay", opt.autoplay, "Let the automatic player play");
  cli.add_option("--script", opt.script, "Input script to play back")->check(CLI::ExistingFile);
  cli.add_option("--seconds", opt.seconds, "Stop after this many seconds of real time")->check(CLI::NonNegativeNumber);
  cli.add_option("--screenshot", opt.screenshot, "Save the last frame as a PNG file");
  CLI11_PARSE(cli, argc, argv);

  // Headless runs use the virtual clock and last 3 s unless told otherwise; a window runs
  // in real time until it is closed.
  if (opt.headless && opt.seconds < 0) opt.seconds = 3;
  engine::Engine engine(engine::EngineDef{
      .virtualClock = opt.headless,
      .dataDir = opt.dataDir,
      .resourcesOverlay = opt.resources,
  });
  engine::SdlBackend* window = nullptr;
  if (!opt.headless) {
    window = engine::OpenWindow(engine);
    if (!window) {
      std::fprintf(stderr, "boatgame: no window could be opened (see the log above); run with --headless\n");
      return 1;
    }
  }
  RegisterScenes();
  engine.LoadSceneNow(0);

  // [SECTION] Framework start: the game manager's first access refreshes the shared
  // values, and initialising loads the progress record (or writes SavedGame.json).
  GameManager::Instance().InitializeGame();
  // [END SECTION] Framework start

  engine.Run(opt.seconds);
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
