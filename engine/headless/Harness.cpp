/*
 * Prepares a data folder, starts log capture, boots an engine on the virtual clock and drives it
 * frame by frame until a count, a time or a condition is met.
 */
#include "engine/headless/Harness.h"

#include <cstdlib>
#include <string>

#include "engine/core/Time.h"

namespace engine {

std::filesystem::path MakeTempFolder(const std::string& prefix) {
  // mkdtemp overwrites the six X's in place, so the string must be writable and then holds the
  // real path.
  std::string templ = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (!mkdtemp(templ.data())) throw std::runtime_error("cannot create a temporary folder");
  return templ;
}

Harness::Harness(EngineDef def) {
  if (def.dataDir.empty()) {
    def.dataDir = MakeTempFolder();
    ownsDataDir_ = true;
  }
  def.virtualClock = true;
  dataDir_ = def.dataDir;
  log_ = std::make_unique<LogCapture>();
  engine_ = std::make_unique<Engine>(std::move(def));
}

Harness::~Harness() {
  // The engine goes first, while the log capture and its data folder still exist.
  engine_.reset();
  log_.reset();
  if (ownsDataDir_) {
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }
}

void Harness::Step(int frames) {
  for (int i = 0; i < frames; ++i) engine_->RunFrame();
}

void Harness::RunSeconds(double seconds) {
  // The loop's small slack keeps rounding in the summed frame times from costing an extra frame.
  double end = Time::realtimeSinceStartup + seconds;
  while (Time::realtimeSinceStartup + 1e-9 < end) engine_->RunFrame();
}

bool Harness::StepUntil(const std::function<bool()>& predicate, int maxFrames) {
  // Tested before each frame and once after the last, so a predicate that already holds runs no
  // frame.
  for (int i = 0; i < maxFrames; ++i) {
    if (predicate()) return true;
    engine_->RunFrame();
  }
  return predicate();
}

}  // namespace engine
