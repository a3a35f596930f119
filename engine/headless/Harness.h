#pragma once
// Boots an engine headless on the virtual clock in a fresh temporary data folder, for
// tests, benchmarks and the headless game. Steps frames or seconds and reads the log.
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

class Harness {
 public:
  // def.dataDir empty: a new folder under the system's temporary folder, removed at the end.
  explicit Harness(EngineDef def = {});
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  Engine& engine() { return *engine_; }
  const std::filesystem::path& dataDir() const { return dataDir_; }
  const LogCapture& log() const { return *log_; }
  LogCapture& log() { return *log_; }

  void Step(int frames = 1);
  // Frames until `seconds` more of real (virtual) time have passed.
  void RunSeconds(double seconds);
  // Frames until the predicate holds; false if it did not within maxFrames.
  bool StepUntil(const std::function<bool()>& predicate, int maxFrames = 100000);

 private:
  std::filesystem::path dataDir_;
  bool ownsDataDir_ = false;
  std::unique_ptr<LogCapture> log_;
  std::unique_ptr<Engine> engine_;
};

// A new empty folder under the system's temporary folder.
std::filesystem::path MakeTempFolder(const std::string& prefix = "boatgame-");

}  // namespace engine
