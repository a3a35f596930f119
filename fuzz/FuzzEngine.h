#pragma once
// The headless engine a fuzz target runs its inputs in, one per process. Its data folder
// is in memory (/dev/shm when there is one), so that the files an input makes the game
// write, each synced to disk, cost microseconds instead of milliseconds. Its log is not
// echoed, and an Input() clears what was logged when the input ends: lines kept from one
// input to the next would look like a leak to libFuzzer, which then runs a leak check
// after every input (a tenth of the speed).
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/headless/Harness.h"

namespace fuzzing {

inline engine::Harness& Engine() {
  struct Owned {
    std::filesystem::path dir;
    std::unique_ptr<engine::Harness> harness;
    Owned() {
      const std::filesystem::path shm = "/dev/shm";
      const std::filesystem::path base = std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
      dir = base / ("boatgame-fuzz-" + std::to_string(::getpid()));
      std::filesystem::create_directories(dir);
      harness = std::make_unique<engine::Harness>(engine::EngineDef{.dataDir = dir});
      engine::Log::SetEchoToStderr(false);
    }
    ~Owned() {
      harness.reset();
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  };
  static Owned owned;
  return *owned.harness;
}

// Lives for one input: `fuzzing::Input input;` first thing in LLVMFuzzerTestOneInput.
struct Input {
  engine::Harness& harness = Engine();
  ~Input() { harness.log().Clear(); }
};

}  // namespace fuzzing
