// The save file under faults: damaged in every way a crash, a disk or a person can damage
// it, written by a process killed at random moments, on a full disk and in a read-only
// folder. The game never crashes on it, never harms another file, and keeps the last
// progress it saved whole.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/headless/Harness.h"
#include "game/core/SaveData.h"
#include "tests/faults/GameRun.h"
#include "tests/faults/SavedGame.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kModified = "Save file modification detected, Resetting your progress !";

void WriteText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A save file as the game writes it, with progress on it.
std::string RealSave() {
  engine::Harness harness;
  SaveData::Instance = std::make_unique<SaveData>(7, 2, 1250, std::vector<PlayerData>{PlayerData(true), PlayerData(false), PlayerData(true)}, 3, 1);
  SaveData::Instance->MusicVolume = 0.3;
  LMR_SaveSystem::SaveProgress();
  std::string text = faults::ReadAll(LMR_SaveSystem::GetSavePath());
  SaveData::Instance.reset();
  return text;
}

bool IsDefault(const SaveData& r) {
  return r.Level == 1 && r.SubLevel == 0 && r.Coins == 0 && r.PlayersData.empty() && r.VantorAdsCounter == 0;
}

TEST(SaveFileDamage, TruncatedAtEveryByteOffsetResetsAndLeavesAGoodFile) {
  const std::string save = RealSave();
  ASSERT_GT(save.size(), 200u);
  engine::Harness harness;
  const fs::path file = LMR_SaveSystem::GetSavePath();
  int resets = 0;
  for (std::size_t cut = 0; cut <= save.size(); ++cut) {
    SCOPED_TRACE("cut at byte " + std::to_string(cut));
    WriteText(file, save.substr(0, cut));
    harness.log().Clear();
    SaveData::Instance.reset();
    LMR_SaveSystem::LoadProgress();
    ASSERT_TRUE(SaveData::Instance);
    if (cut == save.size()) {
      EXPECT_EQ(SaveData::Instance->Coins, 1250);
      EXPECT_FALSE(harness.log().Contains(kModified));
    } else {
      EXPECT_TRUE(harness.log().Contains(kModified));
      EXPECT_TRUE(IsDefault(*SaveData::Instance));
      resets += IsDefault(*SaveData::Instance);
      // The file left behind is a good one: the next start loads it without a reset.
      harness.log().Clear();
      SaveData::Instance.reset();
      LMR_SaveSystem::LoadProgress();
      EXPECT_FALSE(harness.log().Contains(kModified));
    }
    EXPECT_EQ(Names(harness.dataDir()), std::vector<std::string>{"SavedGame.json"});
  }
  SaveData::Instance.reset();
  faults::Record({.area = "save file",
                  .fault = "truncated at every byte offset of a real save",
                  .cases = int(save.size()),
                  .behaviour = "progress reset with the modification warning, a good file written; the whole file loads",
                  .progressLost = resets != int(save.size())});
}

// The whole game on a damaged save file: it starts, plays and saves, the damaged file is
// reset or set aside, and the folder's other files are untouched.
TEST(SaveFileDamage, TheGameStartsOnEveryKindOfDamagedFile) {
  const std::string save = RealSave();
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> damage;
    const char* logged;
    bool setAside;  // kept as SavedGame.json.unreadable rather than reset
  };
  std::string wrongTypes = save;
  wrongTypes.replace(wrongTypes.find("\"Coins\": 1250"), 13, "\"Coins\": \"1250\"");
  const std::vector<Case> cases = {
      {"not JSON", [](const fs::path& f) { WriteText(f, "\xff\xfe<html>not a save</html>"); }, "Lumora: the save file is not valid JSON", false},
      {"wrong member types", [&](const fs::path& f) { WriteText(f, wrongTypes); }, "does not hold a progress record", false},
      {"empty", [](const fs::path& f) { WriteText(f, ""); }, kModified, false},
      {"far too large (unreadable)", [](const fs::path& f) { WriteText(f, std::string(2 << 20, ' ')); }, "could not be read", true},
      {"a directory in its place", [](const fs::path& f) {
         fs::create_directory(f);
         WriteText(f / "inside.txt", "mine");
       }, "could not be read", true},
      {"a FIFO in its place", [](const fs::path& f) { ::mkfifo(f.c_str(), 0644); }, "could not be read", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path data = faults::TempFolder("boatgame-faults-");
    WriteText(data / "keep.txt", "the player's own file");
    c.damage(data / "SavedGame.json");
    const faults::RunResult run = faults::RunGame(data, 20, {"--backend", "http://127.0.0.1:1"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_GE(faults::LevelsWon(run), 1);
    EXPECT_TRUE(run.Has(c.logged)) << run.err;
    EXPECT_EQ(faults::ReadAll(data / "keep.txt"), "the player's own file");
    if (c.setAside) {
      EXPECT_TRUE(fs::exists(fs::symlink_status(data / "SavedGame.json.unreadable")));
      if (fs::is_directory(data / "SavedGame.json.unreadable")) {
        EXPECT_EQ(faults::ReadAll(data / "SavedGame.json.unreadable" / "inside.txt"), "mine");
      }
    }
    std::optional<SaveData> saved = faults::LoadSavedGame(data);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->Level, 1 + faults::LevelsWon(run)) << "this run's progress is saved";
    faults::Record({.area = "save file",
                    .fault = c.name,
                    .behaviour = std::string(c.setAside ? "set aside as SavedGame.json.unreadable"
                                                        : "progress reset with a warning") +
                                 "; game played and saved, other files untouched",
                    .progressLost = !saved.has_value()});
    fs::remove_all(data);
  }
}

// [SECTION] Killed while saving

// Starts fault_saver on `data`, waits for its "ready", lets it save for `delay`, kills it.
// Returns the coins it loaded at its start.
int KillSaverAfter(const fs::path& data, std::chrono::microseconds delay) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::close(pipeFds[0]);
    int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 2);
    ::execl(FAULT_SAVER_EXE, FAULT_SAVER_EXE, data.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  std::string line;
  char c;
  while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') line += c;
  std::this_thread::sleep_for(delay);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(pipeFds[0]);
  return line.rfind("ready ", 0) == 0 ? std::stoi(line.substr(6)) : -1;
}

TEST(SaveFileCrash, KilledAtRandomMomentsWhileSavingTheLastSaveIsAlwaysThere) {
  const fs::path data = faults::TempFolder("boatgame-faults-");
  std::mt19937 rng(20261223);
  std::uniform_int_distribution<int> delayUs(0, 4000);
  constexpr int kKills = 200;
  int previous = -1, lost = 0;
  for (int i = 0; i < kKills; ++i) {
    SCOPED_TRACE("kill " + std::to_string(i));
    const int loaded = KillSaverAfter(data, std::chrono::microseconds(delayUs(rng)));
    ASSERT_GE(loaded, 0) << "the saver did not start";
    // Each start loads what the killed one saved last: the coins never go back.
    if (loaded < previous) ++lost;
    EXPECT_GE(loaded, previous);
    previous = loaded;
  }
  // The last kill's file, read as the next start reads it; stale temporary files of the
  // killed writers are swept at that start.
  std::optional<SaveData> saved = faults::LoadSavedGame(data);
  ASSERT_TRUE(saved.has_value());
  EXPECT_GE(saved->Coins, previous);
  EXPECT_GT(saved->Coins, 0);
  for (const std::string& name : Names(data)) EXPECT_TRUE(name == "SavedGame.json") << name;
  faults::Record({.area = "save file",
                  .fault = "process killed with SIGKILL at random moments while saving",
                  .cases = kKills,
                  .behaviour = "every start found the last whole save (coins never went back, the digest always matched)",
                  .progressLost = lost > 0 || !saved.has_value()});
  fs::remove_all(data);
}

// [SECTION] Full disk and read-only folder

using faults::SmallDisk;

TEST(SaveFileDisk, AFullDiskKeepsThePreviousSaveAndTheGameGoesOn) {
  SmallDisk disk;
  const fs::path data = disk.dir / "data";
  fs::create_directories(data);
  // A first run earns progress on a disk with room.
  faults::RunResult first = faults::RunGame(data, 20, {"--backend", "http://127.0.0.1:1"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::string before = faults::ReadAll(data / "SavedGame.json");
  ASSERT_FALSE(before.empty());
  std::function<void()> limit;
  std::string how;
  if (disk.mounted) {
    disk.Fill();
    how = "a full 64 KiB tmpfs";
  } else {
    // Without the right to mount: no file can grow past 256 bytes, less than a save
    // (writes beyond fail with EFBIG, as they fail with ENOSPC on a full disk).
    limit = [] {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit r{256, 256};
      ::setrlimit(RLIMIT_FSIZE, &r);
    };
    how = "a file-size limit of 256 bytes (no tmpfs: mounting was refused)";
  }
  // Level 2 takes longer than level 1: 30 s to win it.
  // (The file-size limit would stop the frame log too.)
  faults::RunResult full = faults::RunGame(data, 30, {"--backend", "http://127.0.0.1:1"}, 120s, limit, disk.mounted);
  EXPECT_EQ(full.exitCode, 0) << full.err;
  EXPECT_GE(faults::LevelsWon(full), 1) << "the game goes on without saving";
  EXPECT_TRUE(full.Has("Lumora: the save file could not be written: ")) << full.err;
  EXPECT_EQ(faults::ReadAll(data / "SavedGame.json"), before) << "the previous save is intact";
  for (const std::string& name : Names(data)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  disk.Unfill();
  std::optional<SaveData> saved = faults::LoadSavedGame(data);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->Level, 1 + faults::LevelsWon(first));
  faults::Record({.area = "save file",
                  .fault = "disk full during saves (" + how + ")",
                  .behaviour = "each save failed with an error line, the previous save stayed byte for byte, the game played on",
                  .progressLost = !saved.has_value()});
}

TEST(SaveFileDisk, AReadOnlyDataFolderIsReportedAndTheGameIsPlayableWithoutSaving) {
  SmallDisk disk;
  if (!disk.mounted) GTEST_SKIP() << "no right to mount a read-only tmpfs (as root chmod does not stop writes)";
  const fs::path data = disk.dir;
  faults::RunResult first = faults::RunGame(data, 20, {"--backend", "http://127.0.0.1:1"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::string before = faults::ReadAll(data / "SavedGame.json");
  ASSERT_EQ(::mount("tmpfs", data.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
  faults::RunResult ro = faults::RunGame(data, 30, {"--backend", "http://127.0.0.1:1"});
  EXPECT_EQ(ro.exitCode, 0) << ro.err;
  EXPECT_GE(faults::LevelsWon(ro), 1);
  EXPECT_TRUE(ro.Has("Read-only file system")) << ro.err;
  EXPECT_TRUE(ro.Has("Lumora: the save file could not be written: ")) << ro.err;
  EXPECT_EQ(faults::ReadAll(data / "SavedGame.json"), before);
  ASSERT_EQ(::mount("tmpfs", data.c_str(), "tmpfs", MS_REMOUNT, "size=64k"), 0);
  std::optional<SaveData> saved = faults::LoadSavedGame(data);
  ASSERT_TRUE(saved.has_value());
  faults::Record({.area = "save file",
                  .fault = "read-only data folder (read-only tmpfs)",
                  .behaviour = "an error line naming the read-only file system, the game played without saving, the old save intact",
                  .progressLost = !saved.has_value()});
}

}  // namespace
