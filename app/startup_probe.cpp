// boatgame-startup-probe: how long a new process of the game takes from its start to a main
// menu that takes presses, headless, without the splash's fixed wait (scripts/startup-time).
//
// `boatgame-startup-probe [RUNS]` starts itself RUNS times (default 15) as a child, one after
// another, each in a fresh temporary data folder, and prints every start-up and their median
// in milliseconds (StartUpTimer.h: the child makes the game's start as boatgame --headless
// does, with the same libraries linked, and reports the moment its main menu took presses).
// The screens benchmark times this program's starts too.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/StartUpTimer.h"
#include "engine/backends/sdl/SdlBackend.h"
#include "engine/core/Engine.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], boatgame::kStartUpChildFlag) == 0) return boatgame::RunStartUpChild(argv[2]);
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
    const double ms = boatgame::TimeProcessStartUp(self);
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
