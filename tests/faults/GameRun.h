#pragma once
// What the fault runs share: running boatgame (or another program) as a child process
// with a time limit, reading what it left in its data folder, and writing each test's
// outcome for scripts/reliability.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace faults {

struct RunResult {
  int exitCode = -1;     // the program's exit status; -1 when it was killed or did not start
  bool timedOut = false;  // killed at the time limit
  std::string out;        // stdout
  std::string err;        // stderr, where the game's log goes
  // RunGame: the longest time a frame of the run spent off the CPU (its time less its
  // main thread's CPU time, from the frame log), in ms. A frame that waited on the network
  // would wait for seconds; a long scene build is CPU time, and preemption is short.
  std::optional<double> longestFrameWaitMs;
  int Count(const std::string& text) const;  // occurrences of `text` in out and err together
  bool Has(const std::string& text) const { return Count(text) > 0; }
};

// Runs `program` with `args`, stdout and stderr to files, killed after `limit`.
// `beforeExec` runs in the child just before the program starts (limits, signals).
RunResult Run(const std::string& program, const std::vector<std::string>& args, std::chrono::seconds limit,
              const std::function<void()>& beforeExec = {});

// boatgame --headless --autoplay --seed 7 --seconds S --data-dir DIR --stats plus `extra`,
// with the SDL dummy drivers, and (with `frameLog`) a frame log outside the data folder.
RunResult RunGame(const std::filesystem::path& dataDir, double seconds, const std::vector<std::string>& extra,
                  std::chrono::seconds limit = std::chrono::seconds(120),
                  const std::function<void()>& beforeExec = {}, bool frameLog = true);

// The number of "Level N: won" lines of an autoplay run.
int LevelsWon(const RunResult& run);

std::string ReadAll(const std::filesystem::path& file);
// A new empty folder under the system's temporary folder; removed by the caller.
std::filesystem::path TempFolder(const std::string& prefix);

// A small tmpfs of its own (64 KiB unless asked otherwise) as a data folder, unmounted
// and removed at the end; not mounted without the right to mount, or when
// BOATGAME_FAULTS_NO_MOUNT is set (to try the fallbacks).
struct SmallDisk {
  explicit SmallDisk(int kib = 64);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  // Fills what is left with the file "filler" at its root; Unfill removes it.
  void Fill() const;
  void Unfill() const;

  std::filesystem::path dir;
  bool mounted = false;
};

// [SECTION] Outcomes for scripts/reliability: one JSON file per test in the results folder.
struct Outcome {
  std::string area;      // "backend", "save file", ...
  std::string fault;     // what was done to the program
  int cases = 1;         // how many runs or inputs tried
  std::string behaviour; // what the program did
  bool progressLost = false;
};
void Record(const Outcome& outcome);

}  // namespace faults
