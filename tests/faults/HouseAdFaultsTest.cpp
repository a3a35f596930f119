// The house-ad creative cache under faults. boatgame --headless --autoplay against the
// fault server: creative downloads that fail, are cut, are too large or never end; file
// links that try to leave the cache; symbolic links and stray folders planted in the data
// folder; a disk that fills up during a download. Whatever happens, no partial file lies
// under a creative's name, nothing outside the cache is written, read or deleted, and
// the game plays and saves. What a whole run cannot show (an older cached file being
// fetched again, which takes a file seven days old) runs in a headless engine on the
// engine's own clock (StaleCreativeFault, StaleCreativeDisk).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Platform.h"
#include "engine/headless/Harness.h"
#include "engine/net/WebRequest.h"
#include "game/core/GameManager.h"
#include "game/core/LMRSettings.h"
#include "game/core/QNSettings.h"
#include "game/core/SharedUtils.h"
#include "game/houseads/VantorAds.h"
#include "tests/faults/GameRun.h"
#include "tests/faults/GoodBackend.h"
#include "tests/faults/SavedGame.h"
#include "tests/support/FaultServer.h"

using testsupport::Fault;
using testsupport::FaultName;
using testsupport::FaultReply;
using testsupport::FaultServer;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kFailed = "Orvanta: Ads download Failed.";
constexpr const char* kComplete = "Orvanta: Ads download Complete.";
// Over the 64 MiB cap of a download.
constexpr std::int64_t kOverDownloadCap = std::int64_t(65) << 20;

std::string CreativePath(const std::string& link) { return std::string(faults::kCreativesFolder) + link; }

bool Pending(Fault f) { return f == Fault::Hang || f == Fault::Trickle; }
// A 200 with a body: for a creative, whatever bytes come are the creative.
bool Delivers(Fault f) {
  return f == Fault::Ok || f == Fault::Refusal || f == Fault::Garbage || f == Fault::WrongShape || f == Fault::OneLine;
}

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Every path below `dir` (links not followed) with the content of each file or the target
// of each link: a folder's whole state, to compare before and after.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> all;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string name = fs::relative(it->path(), dir).string();
    if (it->is_symlink()) {
      all[name] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      all[name] = faults::ReadAll(it->path());
    } else {
      all[name] = "<folder>";
    }
  }
  return all;
}

// The download's temporary files ("." + name + ".part-XXXXXX") anywhere below `dir`.
std::vector<std::string> PartFiles(const fs::path& dir) {
  std::vector<std::string> parts;
  for (const auto& [name, content] : Snapshot(dir))
    if (name.find(".part-") != std::string::npos) parts.push_back(name);
  return parts;
}

int CreativeRequests(const FaultServer& server) {
  int n = 0;
  for (const testsupport::LoggedRequest& r : server.Requests()) n += r.path.starts_with(faults::kCreativesFolder);
  return n;
}

// A frame that waited on a download would spend its whole limit off the CPU; a busy shared
// machine has been seen to preempt a frame for almost 2 s.
constexpr double kLongestFrameWaitMs = 10000;

// The run played, no frame blocked, and the save is whole with the levels won.
void ExpectPlayedAndSaved(const faults::RunResult& run, const fs::path& data, int levelBefore = 1) {
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(run.timedOut);
  EXPECT_GE(faults::LevelsWon(run), 1) << run.out;
  if (run.longestFrameWaitMs) {
    EXPECT_LT(*run.longestFrameWaitMs, kLongestFrameWaitMs);
  }
  std::optional<SaveData> saved = faults::LoadSavedGame(data);
  ASSERT_TRUE(saved.has_value()) << "the save file did not load as it was written";
  EXPECT_GE(saved->Level, levelBefore + 1);
  EXPECT_FALSE(run.Has("ERROR: AddressSanitizer")) << run.err;
}

faults::RunResult RunAgainst(const FaultServer& server, const fs::path& data, double seconds = 20,
                             const std::function<void()>& beforeExec = {}, bool frameLog = true) {
  return faults::RunGame(data, seconds, {"--backend", server.Url()}, 120s, beforeExec, frameLog);
}

// [SECTION] Creative downloads in a whole run

// The video of project 5 answered with each fault (Ok for comparison); the rest of the
// backend answers properly.
class CreativeDownloadFault : public ::testing::TestWithParam<Fault> {};

TEST_P(CreativeDownloadFault, LeavesNoPartialFileAndTheGamePlaysOn) {
  const Fault fault = GetParam();
  FaultServer server({.fault = fault, .body = fault == Fault::Ok ? "video bytes" : ""},
                     {.oversizeBytes = kOverDownloadCap});
  faults::AnswerProperly(server);
  const fs::path data = faults::TempFolder("boatgame-houseads-");
  const faults::RunResult run = RunAgainst(server, data);

  ExpectPlayedAndSaved(run, data);
  // Once, and a redirect loop's three redirects that the request follows.
  EXPECT_EQ(server.Count(CreativePath(faults::kGoodVideoLink)), fault == Fault::RedirectLoop ? 4 : 1);
  EXPECT_TRUE(PartFiles(data).empty()) << "a temporary file was left behind";
  const fs::path video = data / faults::kGoodVideoLink;
  std::string behaviour;
  if (fault == Fault::Ok) {
    EXPECT_EQ(faults::ReadAll(video), "video bytes");
    EXPECT_TRUE(run.Has(kComplete)) << run.err;
    EXPECT_FALSE(run.Has(kFailed));
    behaviour = "the file stored under its name, the format ready";
  } else {
    EXPECT_FALSE(fs::exists(video)) << "nothing under the creative's name";
    EXPECT_FALSE(run.Has(kComplete)) << "the file is never counted, so the format is not ready";
    if (!Pending(fault)) {
      EXPECT_TRUE(run.Has(kFailed)) << run.err;
    }
    behaviour = Pending(fault) ? "still downloading at the end of the run (within its limits): no file under its name, "
                                 "the temporary file removed at exit, the format not ready"
                               : "\"Ads download Failed.\" with the error, no file under its name, no temporary file left, "
                                 "the format not ready";
  }
  faults::Record({.area = "house-ad creative download (whole run)",
                  .fault = std::string(FaultName(fault)),
                  .behaviour = behaviour + "; game played and saved, no frame blocked",
                  .progressLost = !faults::LoadSavedGame(data).has_value()});
  fs::remove_all(data);
}

std::vector<Fault> DownloadFaults() {
  std::vector<Fault> faults{Fault::Ok};
  for (Fault f : testsupport::AllFaults())
    if (!Delivers(f)) faults.push_back(f);
  return faults;
}

INSTANTIATE_TEST_SUITE_P(TransportFaults, CreativeDownloadFault, ::testing::ValuesIn(DownloadFaults()),
                         [](const ::testing::TestParamInfo<Fault>& info) { return std::string(FaultName(info.param)); });

// [SECTION] Hostile file links and planted links in a whole run

struct LinkCase {
  const char* name;
  // Plants what the case needs in the data folder and the outside folder; returns the link.
  std::function<std::string(const fs::path& data, const fs::path& outside)> plant;
  const char* reason;  // in the failure line
  friend void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }
};

const std::vector<LinkCase>& LinkCases() {
  static const std::vector<LinkCase> cases = {
      {"ClimbsOut",
       [](const fs::path&, const fs::path& o) { return "../" + o.filename().string() + "/video.mp4"; },
       "climbs out"},
      {"ClimbsOutLater",
       [](const fs::path&, const fs::path& o) { return "5/../../" + o.filename().string() + "/video.mp4"; },
       "climbs out"},
      {"AbsolutePath", [](const fs::path&, const fs::path& o) { return (o / "theirs.mp4").string(); }, "absolute path"},
      {"Backslashes",
       [](const fs::path&, const fs::path& o) { return "5\\..\\..\\" + o.filename().string() + "\\video.mp4"; },
       "backslash"},
      {"TheSaveFile", [](const fs::path&, const fs::path&) { return std::string("SavedGame.json"); },
       "no file in a project folder"},
      {"ProjectFolderLinkedOut",
       [](const fs::path& d, const fs::path& o) {
         fs::create_directory_symlink(o, d / "5");
         return std::string("5/video.mp4");
       },
       "symbolic link"},
      {"CreativeLinkedToAFileOutside",
       [](const fs::path& d, const fs::path& o) {
         fs::create_directories(d / "5");
         fs::create_symlink(o / "theirs.mp4", d / "5" / "video.mp4");
         return std::string("5/video.mp4");
       },
       "symbolic link"},
      {"FolderInsideLinkedOut",
       [](const fs::path& d, const fs::path& o) {
         fs::create_directories(d / "5");
         fs::create_directory_symlink(o, d / "5" / "deep");
         return std::string("5/deep/video.mp4");
       },
       "symbolic link"},
  };
  return cases;
}

class HostileLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(HostileLink, IsRefusedAndNothingOutsideTheCacheIsTouched) {
  const LinkCase& c = GetParam();
  const fs::path data = faults::TempFolder("boatgame-houseads-");
  const fs::path outside = faults::TempFolder("boatgame-outside-");
  WriteText(outside / "theirs.mp4", "their own file");
  const std::string link = c.plant(data, outside);
  FaultServer server({.fault = Fault::Ok, .body = "the server's bytes"});
  faults::AnswerProperly(server);
  server.Answer(faults::kCreativeListPath, {.fault = Fault::Ok, .body = faults::CreativeList({{4, link}})});
  const auto outsideBefore = Snapshot(outside);

  const faults::RunResult run = RunAgainst(server, data);

  ExpectPlayedAndSaved(run, data);
  EXPECT_EQ(Snapshot(outside), outsideBefore) << "the folder outside the cache changed";
  EXPECT_EQ(CreativeRequests(server), 0) << "a refused link is not fetched";
  EXPECT_TRUE(run.Has(kFailed)) << run.err;
  EXPECT_TRUE(run.Has(c.reason)) << run.err;
  EXPECT_FALSE(run.Has(kComplete));
  EXPECT_TRUE(PartFiles(data).empty());
  for (const auto& [name, content] : Snapshot(data)) EXPECT_NE(content, "the server's bytes") << name;
  // The outside folder's name changes from run to run; the report names it OUTSIDE.
  std::string shown = link;
  for (std::size_t at; (at = shown.find(outside.filename().string())) != std::string::npos;)
    shown.replace(at, outside.filename().string().size(), "OUTSIDE");
  faults::Record({.area = "house-ad file links (whole run)",
                  .fault = std::string(c.name) + " (\"" + shown + "\")",
                  .behaviour = std::string("refused as a failed download (") + c.reason +
                               "), nothing fetched, no file of the game and nothing outside the cache written, read or "
                               "deleted; game played and saved",
                  .progressLost = !faults::LoadSavedGame(data).has_value()});
  fs::remove_all(data);
  fs::remove_all(outside);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, HostileLink, ::testing::ValuesIn(LinkCases()),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// [SECTION] The clean-up of old project folders in a whole run

TEST(HouseAdCleanUp, RemovesOnlyFoldersOfProjectsNoLongerPromoted) {
  const fs::path data = faults::TempFolder("boatgame-houseads-");
  const fs::path outside = faults::TempFolder("boatgame-outside-");
  WriteText(outside / "keep" / "precious.txt", "mine");
  WriteText(data / "12" / "old.png", "a creative of a project no longer promoted");
  fs::create_directory_symlink(outside / "keep", data / "12" / "linked");  // a link inside a stale folder
  fs::create_directories(data / "007");                                    // reads as 7, promoted
  fs::create_directories(data / "tmp");
  WriteText(data / "tmp" / "note.txt", "not a project");
  WriteText(data / "13", "a file with a number for a name");
  fs::create_directory_symlink(outside / "keep", data / "99");  // a link named like a project
  const auto outsideBefore = Snapshot(outside);
  FaultServer server({.fault = Fault::Ok, .body = "video bytes"});
  faults::AnswerProperly(server);
  server.Answer(faults::kCataloguePath,
                {.fault = Fault::Ok, .body = "{\"Data\":[{\"Id\":5},{\"Id\":7}]}\n{\"Data\":[]}"});

  const faults::RunResult run = RunAgainst(server, data);

  ExpectPlayedAndSaved(run, data);
  EXPECT_FALSE(fs::exists(data / "12")) << "the stale project folder goes";
  EXPECT_TRUE(fs::is_directory(data / "007"));
  EXPECT_EQ(faults::ReadAll(data / "tmp" / "note.txt"), "not a project");
  EXPECT_EQ(faults::ReadAll(data / "13"), "a file with a number for a name");
  EXPECT_TRUE(fs::is_symlink(data / "99")) << "a link is never followed or removed";
  EXPECT_EQ(Snapshot(outside), outsideBefore) << "nothing behind the links was deleted";
  EXPECT_EQ(faults::ReadAll(data / faults::kGoodVideoLink), "video bytes") << "the promoted project's creative is fetched";
  faults::Record({.area = "house-ad cache clean-up (whole run)",
                  .fault = "stale project folder with a link inside, a link named like a project, a numbered file, "
                           "\"007\" and \"tmp\" planted in the data folder",
                  .behaviour = "only the stale project folder was deleted (its link removed, not followed); the link, "
                               "the file, \"007\", \"tmp\" and everything outside stayed; game played and saved",
                  .progressLost = !faults::LoadSavedGame(data).has_value()});
  fs::remove_all(data);
  fs::remove_all(outside);
}

// [SECTION] A full disk during a download in a whole run

TEST(HouseAdDisk, AFullDiskDuringADownloadLeavesNoPartialFileAndTheGameGoesOn) {
  faults::SmallDisk disk(256);
  const fs::path data = disk.dir / "data";
  fs::create_directories(data);
  // A first run, offline, earns progress.
  const faults::RunResult first = faults::RunGame(data, 20, {"--backend", "http://127.0.0.1:1"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const int levelBefore = faults::LoadSavedGame(data).value_or(SaveData{}).Level;
  ASSERT_GT(levelBefore, 1);

  // The video is larger than the disk.
  FaultServer server({.fault = Fault::Ok, .body = std::string(1 << 20, 'v')});
  faults::AnswerProperly(server);
  std::function<void()> limit;
  std::string how = "a 256 KiB tmpfs";
  if (!disk.mounted) {
    // Without the right to mount: no file may grow past 64 KiB, more than a save and less
    // than the video (writes beyond fail with EFBIG, as they fail with ENOSPC on a full disk).
    limit = [] {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit r{64 << 10, 64 << 10};
      ::setrlimit(RLIMIT_FSIZE, &r);
    };
    how = "a file-size limit of 64 KiB (no tmpfs: mounting was refused)";
  }
  // Level 2 takes longer than level 1: 30 s to win it.
  const faults::RunResult run = RunAgainst(server, data, 30, limit, disk.mounted);

  ExpectPlayedAndSaved(run, data, levelBefore - 1);
  EXPECT_TRUE(run.Has(std::string(kFailed) + "Cannot write")) << run.err;
  EXPECT_FALSE(fs::exists(data / faults::kGoodVideoLink)) << "nothing under the creative's name";
  EXPECT_TRUE(PartFiles(data).empty()) << "the temporary file is removed, and its room with it";
  faults::Record({.area = "house-ad creative download (whole run)",
                  .fault = "disk full during the download (" + how + ")",
                  .behaviour = "\"Ads download Failed.\" with the write error, no file under its name, the temporary "
                               "file removed; the save whole, the game played on",
                  .progressLost = !faults::LoadSavedGame(data).has_value()});
}

// [SECTION] An older cached file and a download that fails, in a headless engine

// Project 5 with a video, an image and an icon; its video and icon were cached long ago
// (the engine's wall clock is set 30 days ahead) and are fetched again, the image is new.
class StaleCreatives : public ::testing::Test {
 protected:
  void Boot(Fault fault, const fs::path& dataDir = {}, std::string body = {}) {
    ResetFrameworkState();
    server = std::make_unique<FaultServer>(FaultReply{.fault = fault, .body = std::move(body)},
                                           FaultServer::Limits{.oversizeBytes = kOverDownloadCap});
    server->Answer(CreativePath("5/image.png"), {.fault = Fault::Ok, .body = "image bytes"});
    harness = std::make_unique<engine::Harness>(engine::EngineDef{.dataDir = dataDir});
    SharedUtils::EnableLogs = true;
    SharedUtils::ProjectID = 42;
    LMRSettings::Instance().BackendURL = server->Url("");
    root = VantorAds::CacheRoot();
    WriteText(root / "5" / "video.mp4", "older video");
    WriteText(root / "5" / "icon.png", "older icon");
    engine::GameObject* quillon = engine::GameObject::Create("Quillon");
    ads = quillon->AddComponent<VantorAds>();
    ads->projects = {5};
    ads->ImportCreativeList({5},
                            {{"Other Sea", 5, 4, "5/video.mp4", "s"},
                             {"Other Sea", 5, 2, "5/image.png", "s"},
                             {"Other Sea", 5, 1, "5/icon.png", "s"}},
                            {});
    ads->isInitialized = true;
    ads->ShuffleAdCounters();
    ads->wallClock = [] { return std::chrono::system_clock::now() + std::chrono::hours(24 * 30); };
  }
  void TearDown() override {
    harness.reset();
    server.reset();
    ResetFrameworkState();
  }

  bool WebIdle() {
    auto* web = harness->engine().GetSystem<engine::WebSystem>();
    return !web || web->ActiveCount() == 0;
  }
  // Frames until every transfer has ended, letting wall time pass (the server answers in
  // wall time), then the real second after which a written download is counted.
  bool Settle(std::chrono::seconds limit = 30s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!WebIdle()) {
      if (std::chrono::steady_clock::now() > end) return false;
      harness->Step();
      std::this_thread::sleep_for(1ms);
    }
    harness->RunSeconds(1.1);
    return true;
  }
  std::string Read(const std::string& link) const { return faults::ReadAll(root / link); }

  std::unique_ptr<FaultServer> server;
  std::unique_ptr<engine::Harness> harness;
  fs::path root;
  VantorAds* ads = nullptr;
};

class StaleCreativeFault : public StaleCreatives, public ::testing::WithParamInterface<Fault> {};

TEST_P(StaleCreativeFault, KeepsTheOlderFileWholeAndTheFormatNotReady) {
  const Fault fault = GetParam();
  Boot(fault);
  ads->RequestVideoAd();
  ads->RequestInterstitialAd();  // the new image and the stale icon
  if (Pending(fault)) {
    // The frames go on while the downloads wait; the files keep their older bytes.
    for (int i = 0; i < 200; ++i) {
      harness->Step();
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(Read("5/video.mp4"), "older video");
    EXPECT_FALSE(ads->isVideoAdReady);
    server.reset();  // the server goes away: the transfers end as failures
  }
  ASSERT_TRUE(Settle());

  EXPECT_TRUE(PartFiles(root).empty());
  EXPECT_EQ(Read("5/image.png"), "image bytes");
  std::string behaviour;
  if (Delivers(fault)) {
    // A 200 reply is the creative, whatever its bytes: it replaces the older file whole.
    EXPECT_NE(Read("5/video.mp4"), "older video");
    EXPECT_FALSE(Read("5/video.mp4").empty());
    EXPECT_TRUE(ads->isVideoAdReady);
    EXPECT_TRUE(ads->isInterstitialAdReady);
    behaviour = "a 200 reply is the creative: the older file replaced whole by its bytes, the formats ready";
  } else {
    EXPECT_EQ(Read("5/video.mp4"), "older video");
    EXPECT_EQ(Read("5/icon.png"), "older icon");
    EXPECT_FALSE(ads->isVideoAdReady);
    EXPECT_EQ(ads->videoFilesCounter, 0);
    EXPECT_FALSE(ads->isInterstitialAdReady) << "one of its two files failed";
    EXPECT_EQ(ads->interstitialFilesCounter, 1) << "the image alone was counted";
    int failures = 0;
    for (const engine::LogLine& line : harness->log().Lines()) failures += line.text.starts_with(kFailed);
    EXPECT_EQ(failures, 2) << "one line per failed file";
    behaviour = std::string(Pending(fault) ? "frames went on while it waited; ended by the server going away: " : "") +
                "\"Ads download Failed.\" with the error, the older files kept byte for byte, no temporary file "
                "left, the formats not ready (a two-file format with one file fetched stays not ready)";
  }
  faults::Record({.area = "house-ad creative download over an older cached file (headless engine)",
                  .fault = std::string(FaultName(fault)),
                  .behaviour = behaviour,
                  .progressLost = false});
}

INSTANTIATE_TEST_SUITE_P(EveryFault, StaleCreativeFault, ::testing::ValuesIn(testsupport::AllFaults()),
                         [](const ::testing::TestParamInfo<Fault>& info) { return std::string(FaultName(info.param)); });

class StaleCreativeDisk : public StaleCreatives {};

TEST_F(StaleCreativeDisk, AFullDiskKeepsTheOlderFile) {
  faults::SmallDisk disk(128);
  if (!disk.mounted) GTEST_SKIP() << "no right to mount a small tmpfs (the whole run above covers a full disk without it)";
  Boot(Fault::Ok, disk.dir, std::string(1 << 20, 'v'));
  disk.Fill();
  ads->RequestVideoAd();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Read("5/video.mp4"), "older video");
  EXPECT_FALSE(ads->isVideoAdReady);
  EXPECT_TRUE(PartFiles(root).empty());
  EXPECT_TRUE(harness->log().Contains(std::string(kFailed) + "Cannot write")) << harness->log().Lines().back().text;
  harness.reset();  // the engine leaves the tmpfs before it goes
  faults::Record({.area = "house-ad creative download over an older cached file (headless engine)",
                  .fault = "disk full during the download (a full 128 KiB tmpfs)",
                  .behaviour = "\"Ads download Failed.\" with the write error, the older file kept byte for byte, "
                               "the temporary file removed, the format not ready",
                  .progressLost = false});
}

}  // namespace
