// boatgame --headless --autoplay against a backend that is not there, or whose endpoints
// answer with every fault of the fault server one at a time (the others answering
// properly). Whatever the backend does, the game starts, plays and saves its levels,
// no frame waits on the network, the failure is logged and the steps that depend on the
// failed reply do not run.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "game/core/BackendService.h"
#include "tests/faults/GameRun.h"
#include "tests/faults/SavedGame.h"
#include "tests/support/FaultServer.h"

using testsupport::Fault;
using testsupport::FaultName;
using testsupport::FaultReply;
using testsupport::FaultServer;
namespace fs = std::filesystem;

namespace {

constexpr const char* kProbe = "/";
const std::string kProjectPath(BackendService::FetchProjectPath);
const std::string kPlacementsPath(BackendService::FetchAdPlacementsPath);

constexpr const char* kGoodProject =
    R"({"TestAds":true,"ShowAds":true,"ShowCrossPromo":false,"EnableLog":true,"CampaignType":0,"CampaignOverride":0})";
constexpr const char* kGoodPlacements = R"({"Data":[{"Placement":"MainMenu","PlacementType":"Network","Use":1}]})";

constexpr const char* kOffline = "Could not connect to server. Please check your internet connection. Trying again after 1 minute.";
constexpr const char* kOnline = "Internet connection is available. Initializing the framework !";
constexpr const char* kProjectFetched = "Lumora: Project record fetched from server for Project ID: 1001 - Platform: Google";
constexpr const char* kPlacementsFetched =
    "Lumora: Project ad placements fetched from server for Project ID: 1001 - Platform: Google";

// A frame that waited for a hanging or trickling reply would spend the request's 30 s limit
// off the CPU; a busy shared machine has been seen to preempt a frame for almost 2 s.
constexpr double kLongestFrameWaitMs = 10000;

// What a fault amounts to for the caller of a request.
enum class Kind { Transport, Refusal, Unreadable, Pending };
Kind KindOf(Fault f) {
  switch (f) {
    case Fault::Refusal: return Kind::Refusal;
    case Fault::Garbage:
    case Fault::WrongShape:
    case Fault::OneLine: return Kind::Unreadable;
    case Fault::Trickle:
    case Fault::Hang: return Kind::Pending;
    default: return Kind::Transport;
  }
}

// The failure line of a transport fault, as the engine's request words it.
std::string TransportError(Fault f) {
  switch (f) {
    case Fault::Status500: return "Lumora: HTTP/1.1 500 Internal Server Error";
    case Fault::Status404: return "Lumora: HTTP/1.1 404 Not Found";
    case Fault::Truncated: return "Lumora: transfer closed with 4096 bytes remaining to read";
    case Fault::Oversize: return "Lumora: The reply is larger than the limit of";
    case Fault::Reset: return "Lumora: Recv failure: Connection reset by peer";
    case Fault::RedirectLoop: return "Lumora: Maximum (3) redirects followed";
    case Fault::RedirectScheme: return "Lumora: Protocol \"file\" not supported or disabled in libcurl";
    default: return "?";
  }
}

// The form posts the server received at `path` (a followed redirect arrives as a GET).
int Posts(const FaultServer& server, const std::string& path) {
  int n = 0;
  for (const testsupport::LoggedRequest& r : server.Requests()) n += r.method == "POST" && r.path == path;
  return n;
}

// The line a fetch logs for a failure (none while the reply is still pending).
std::string FailureLine(Kind kind, Fault f, const std::string& refusal, const std::string& unreadable) {
  switch (kind) {
    case Kind::Transport: return TransportError(f);
    case Kind::Refusal: return refusal + " for Project ID: 1001 - Platform: Google";
    case Kind::Unreadable: return unreadable;
    case Kind::Pending: return "";
  }
  return "";
}

// The run's common outcome: it played, nothing blocked, the progress is saved whole.
void ExpectPlayedAndSaved(const faults::RunResult& run, const fs::path& data) {
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(run.timedOut);
  EXPECT_GE(faults::LevelsWon(run), 1) << run.out;
  ASSERT_TRUE(run.longestFrameWaitMs.has_value());
  EXPECT_LT(*run.longestFrameWaitMs, kLongestFrameWaitMs);
  std::optional<SaveData> saved = faults::LoadSavedGame(data);
  ASSERT_TRUE(saved.has_value()) << "the save file did not load as it was written";
  EXPECT_EQ(saved->Level, 1 + faults::LevelsWon(run));
}

struct Case {
  std::string path;
  Fault fault;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.path << " " << FaultName(c.fault); }
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string endpoint = info.param.path == kProbe ? "Probe" : info.param.path == kProjectPath ? "Project" : "Placements";
  return endpoint + "_" + std::string(FaultName(info.param.fault));
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const std::string& path : {std::string(kProbe), kProjectPath, kPlacementsPath})
    for (Fault f : testsupport::AllFaults()) {
      // One line where two are expected is a fault of the ad-id reply only: for these
      // endpoints {"Data":[]} is a valid (empty) reply.
      if (f == Fault::OneLine) continue;
      cases.push_back({path, f});
    }
  return cases;
}

class BackendEndpointFault : public ::testing::TestWithParam<Case> {};

TEST_P(BackendEndpointFault, IsLoggedKeepsTheValuesAndTheGamePlaysOn) {
  const Case& c = GetParam();
  FaultServer server({.fault = Fault::Ok, .body = "ok"});
  server.Answer(kProjectPath, {.fault = Fault::Ok, .body = kGoodProject});
  server.Answer(kPlacementsPath, {.fault = Fault::Ok, .body = kGoodPlacements});
  server.Answer(c.path, {.fault = c.fault});
  const fs::path data = faults::TempFolder("boatgame-faults-");
  const faults::RunResult run = faults::RunGame(data, 20, {"--backend", server.Url()});

  ExpectPlayedAndSaved(run, data);
  const Kind kind = KindOf(c.fault);
  std::string behaviour;
  if (c.path == kProbe) {
    if (kind == Kind::Transport) {
      EXPECT_TRUE(run.Has(kOffline));
      EXPECT_EQ(server.Count(kProjectPath), 0);
      behaviour = "probe failed: the offline message, no fetch, retried after a minute";
    } else if (kind == Kind::Pending) {
      EXPECT_FALSE(run.Has(kOnline));
      EXPECT_EQ(server.Count(kProjectPath), 0);
      behaviour = "probe still waiting (within its timeout): no fetch yet";
    } else {
      // Any reply at all means the network is there.
      EXPECT_TRUE(run.Has(kOnline));
      EXPECT_TRUE(run.Has(kProjectFetched));
      behaviour = "any reply counts as online: the fetches go on";
    }
  } else if (c.path == kProjectPath) {
    EXPECT_TRUE(run.Has(kOnline));
    EXPECT_FALSE(run.Has(kProjectFetched));
    EXPECT_EQ(server.Count(kPlacementsPath), 0) << "the placement fetch follows only a good project reply";
    EXPECT_EQ(Posts(server, kProjectPath), 1) << "the project request is not repeated (redirects are followed as GETs)";
    const std::string logged = FailureLine(kind, c.fault, "Lumora: Project record not synced to server",
                                           "Lumora: the project record from the server could not be read (");
    if (!logged.empty()) {
      EXPECT_TRUE(run.Has(logged)) << logged << "\n" << run.err;
    }
    behaviour = kind == Kind::Pending ? "still waiting (within its timeout): nothing after it runs yet"
                                      : "logged; shipped switches kept; placement fetch skipped";
  } else {
    EXPECT_TRUE(run.Has(kProjectFetched));
    EXPECT_FALSE(run.Has(kPlacementsFetched));
    EXPECT_EQ(Posts(server, kPlacementsPath), 1);
    const std::string logged = FailureLine(kind, c.fault, "Lumora: Project ad placements were not synced to server",
                                           "Lumora: the ad placement table from the server could not be read (");
    if (!logged.empty()) {
      EXPECT_TRUE(run.Has(logged)) << logged << "\n" << run.err;
    }
    behaviour = kind == Kind::Pending ? "still waiting (within its timeout); the game plays on"
                                      : "logged; shipped placement table kept";
  }
  EXPECT_FALSE(run.Has("ERROR: AddressSanitizer")) << run.err;
  faults::Record({.area = "backend " + (c.path == kProbe ? std::string("probe") : c.path),
                  .fault = std::string(FaultName(c.fault)),
                  .behaviour = behaviour + "; game played, no frame blocked",
                  .progressLost = !faults::LoadSavedGame(data).has_value()});
  fs::remove_all(data);
}

INSTANTIATE_TEST_SUITE_P(EveryEndpointAndFault, BackendEndpointFault, ::testing::ValuesIn(AllCases()), CaseName);

TEST(BackendUnreachable, TheProbeRepeatsEachMinuteAndTheGamePlaysWithTheShippedSettings) {
  const fs::path data = faults::TempFolder("boatgame-faults-");
  const std::string nowhere = "http://127.0.0.1:" + std::to_string(testsupport::UnusedPort());
  // 130 s of the virtual clock: the probe at the start, after one minute and after two.
  const faults::RunResult run = faults::RunGame(data, 130, {"--backend", nowhere}, std::chrono::seconds(240));
  ExpectPlayedAndSaved(run, data);
  EXPECT_EQ(run.Count(kOffline), 3) << run.err;
  EXPECT_FALSE(run.Has(kOnline));
  EXPECT_GE(faults::LevelsWon(run), 3);
  faults::Record({.area = "backend",
                  .fault = "unreachable at start",
                  .behaviour = "the probe message once a minute (3 in 130 s), no fetch, shipped settings; levels played and saved",
                  .progressLost = !faults::LoadSavedGame(data).has_value()});
  fs::remove_all(data);
}

}  // namespace
