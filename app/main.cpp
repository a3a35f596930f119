// boatgame: the game's executable. Parses the command line, boots the engine and runs
// the first scene until the window closes, the game quits or --seconds have passed.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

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

// A small scene until the game's own scenes are registered: a spinning object.
class Spinner final : public engine::Component {
 protected:
  void OnUpdate() override { transform()->Rotate({0, 90.0f * engine::Time::deltaTime, 0}); }
};

void RegisterScenes() {
  engine::SceneManager::Register("Boot", [] {
    engine::GameObject* spinner = engine::GameObject::Create("Spinner");
    spinner->AddComponent<Spinner>();
  });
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

  // Without a window backend every run is headless; a run without --seconds then lasts 3 s.
  if (opt.seconds < 0) opt.seconds = 3;
  engine::Engine engine(engine::EngineDef{
      .virtualClock = true,
      .dataDir = opt.dataDir,
      .resourcesOverlay = opt.resources,
  });
  RegisterScenes();
  engine.LoadSceneNow(0);

  // [SECTION] Framework start: the game manager's first access refreshes the shared
  // values, and initialising loads the progress record (or writes SavedGame.json).
  GameManager::Instance().InitializeGame();
  // [END SECTION] Framework start

  engine.Run(opt.seconds);
  engine::Log::Info("boatgame ran " + std::to_string(engine::Time::frameCount) + " frames");
  return 0;
}
