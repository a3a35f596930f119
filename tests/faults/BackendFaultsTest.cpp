// boatgame --headless --autoplay against a backend that is not there, or whose endpoints
// answer with every fault of the fault server one at a time (the others answering
// properly, see GoodBackend.h). Whatever the backend does, the game starts, plays and saves its levels,
// no frame waits on the network, the failure is logged and the steps that depend on the
// failed reply do not run.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Platform.h"
#include "tests/faults/GameRun.h"
#include "tests/faults/GoodBackend.h"
#include "tests/faults/SavedGame.h"
#include "tests/support/FaultServer.h"

using testsupport::Fault;
using testsupport::FaultName;
using testsupport::FaultReply;
using testsupport::FaultServer;
namespace fs = std::filesystem;

namespace {

using faults::kAdIdsPath;
using faults::kCataloguePath;
using faults::kConsentPath;
using faults::kCreativeListPath;
using faults::kPlacementsPath;
using faults::kProjectPath;
constexpr const char* kProbe = faults::kProbePath;

constexpr const char* kShippedKey = "demo-google-app-key";  // QNSettings.json
constexpr const char* kServerKey = "server-app-key";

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
    case Fault::Status500: return "HTTP/1.1 500 Internal Server Error";
    case Fault::Status404: return "HTTP/1.1 404 Not Found";
    case Fault::Truncated: return "transfer closed with 4096 bytes remaining to read";
    case Fault::Oversize: return "The reply is larger than the limit of";
    case Fault::Reset: return "Recv failure: Connection reset by peer";
    case Fault::RedirectLoop: return "Maximum (3) redirects followed";
    case Fault::RedirectScheme: return "Protocol \"file\" not supported or disabled in libcurl";
    default: return "?";
  }
}

// The form posts the server received at `path` (a followed redirect arrives as a GET).
int Posts(const FaultServer& server, const std::string& path) {
  int n = 0;
  for (const testsupport::LoggedRequest& r : server.Requests()) n += r.method == "POST" && r.path == path;
  return n;
}

// The line a fetch logs for a failure (none while the reply is still pending): `prefix`
// and the request's error for a transport fault, else the refusal or unreadable line.
std::string FailureLine(Kind kind, Fault f, const std::string& prefix, const std::string& refusal,
                        const std::string& unreadable) {
  switch (kind) {
    case Kind::Transport: return prefix + TransportError(f);
    case Kind::Refusal: return refusal;
    case Kind::Unreadable: return unreadable;
    case Kind::Pending: return "";
  }
  return "";
}

// The creative downloads the server was asked for.
int CreativeDownloads(const FaultServer& server) {
  int n = 0;
  for (const testsupport::LoggedRequest& r : server.Requests()) n += r.path.starts_with(faults::kCreativesFolder);
  return n;
}

// The ad network's recorded calls (sdks/adnetwork's adnetwork.jsonl in the data folder).
std::string AdNetworkCalls(const fs::path& data) { return faults::ReadAll(data / "adnetwork.jsonl"); }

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
  const std::string& p = info.param.path;
  const std::string endpoint = p == kProbe              ? "Probe"
                               : p == kProjectPath      ? "Project"
                               : p == kPlacementsPath   ? "Placements"
                               : p == kAdIdsPath        ? "AdIds"
                               : p == kCataloguePath    ? "Catalogue"
                               : p == kCreativeListPath ? "CreativeList"
                                                        : "Consent";
  return endpoint + "_" + std::string(FaultName(info.param.fault));
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const std::string& path : {std::string(kProbe), kProjectPath, kPlacementsPath, kAdIdsPath, std::string(kConsentPath),
                                   std::string(kCataloguePath), std::string(kCreativeListPath)})
    for (Fault f : testsupport::AllFaults()) {
      // One line where two are expected: {"Data":[]} is a valid (empty) reply of the
      // project, placement and creative-list endpoints, and any reply will do for the probe.
      if (f == Fault::OneLine && path != kAdIdsPath && path != kConsentPath && path != kCataloguePath) continue;
      cases.push_back({path, f});
    }
  return cases;
}

class BackendEndpointFault : public ::testing::TestWithParam<Case> {};

TEST_P(BackendEndpointFault, IsLoggedKeepsTheValuesAndTheGamePlaysOn) {
  const Case& c = GetParam();
  FaultServer server({.fault = Fault::Ok, .body = "video bytes"});
  faults::AnswerProperly(server);
  server.Answer(c.path, {.fault = c.fault});
  const fs::path data = faults::TempFolder("boatgame-faults-");
  const faults::RunResult run = faults::RunGame(data, 20, {"--backend", server.Url()});

  ExpectPlayedAndSaved(run, data);
  const Kind kind = KindOf(c.fault);
  const bool pending = kind == Kind::Pending;
  std::string behaviour, logged;
  if (c.path == kProbe) {
    if (kind == Kind::Transport) {
      EXPECT_TRUE(run.Has(kOffline));
      EXPECT_EQ(server.Count(kProjectPath), 0);
      behaviour = "probe failed: the offline message, no fetch, retried after a minute";
    } else if (pending) {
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
    logged = FailureLine(kind, c.fault, "Lumora: ",
                         "Lumora: Project record not synced to server for Project ID: 1001 - Platform: Google",
                         "Lumora: the project record from the server could not be read (");
    behaviour = pending ? "still waiting (within its timeout): nothing after it runs yet"
                        : "logged; shipped switches kept; placement fetch and wrapper start skipped";
  } else if (c.path == kPlacementsPath) {
    EXPECT_TRUE(run.Has(kProjectFetched));
    EXPECT_FALSE(run.Has(kPlacementsFetched));
    EXPECT_EQ(Posts(server, kPlacementsPath), 1);
    logged = FailureLine(kind, c.fault, "Lumora: ",
                         "Lumora: Project ad placements were not synced to server for Project ID: 1001 - Platform: Google",
                         "Lumora: the ad placement table from the server could not be read (");
    behaviour = pending ? "still waiting (within its timeout); the game plays on" : "logged; shipped placement table kept";
  } else if (c.path == kAdIdsPath) {
    EXPECT_EQ(server.Count(kConsentPath), 1);
    EXPECT_EQ(Posts(server, kAdIdsPath), 1);
    EXPECT_FALSE(run.Has("Orvanta: Mediation data fetched from server !"));
    EXPECT_EQ(AdNetworkCalls(data).find(kServerKey), std::string::npos);
    if (!pending) {
      EXPECT_NE(AdNetworkCalls(data).find(kShippedKey), std::string::npos) << "the network starts with the shipped key";
    }
    logged = FailureLine(kind, c.fault, "Orvanta: ", "Orvanta: Invalid Signature",
                         "Orvanta: the mediation data from the server could not be read (");
    behaviour = pending ? "still waiting (within its timeout): the network not started yet"
                        : "logged; shipped keys kept; the ad network started with the shipped key";
  } else if (c.path == kCataloguePath || c.path == kCreativeListPath) {
    const bool catalogue = c.path == kCataloguePath;
    EXPECT_EQ(Posts(server, kCataloguePath), 1) << "the start-up is not repeated";
    EXPECT_EQ(Posts(server, kCreativeListPath), catalogue ? 0 : 1) << "the creative list follows only a good catalogue";
    EXPECT_EQ(CreativeDownloads(server), 0) << "no creative is fetched without both lists";
    EXPECT_FALSE(fs::exists(data / "5" / "video.mp4"));
    const std::string what = catalogue ? "catalogue" : "creative list";
    // A refused catalogue ends the start-up without a line; a refused creative list logs the reply.
    logged = FailureLine(kind, c.fault, "Orvanta: ", catalogue ? "" : "Orvanta: Invalid Signature",
                         "Orvanta: the house-ad " + what + " from the server could not be read (");
    if (catalogue && kind == Kind::Refusal) {
      EXPECT_FALSE(run.Has("Orvanta: the house-ad catalogue")) << run.err;
    }
    behaviour = pending ? "still waiting (within its timeout): house ads not started yet"
                        : (kind == Kind::Refusal && catalogue ? "ended without a line (an error reply)" : "logged") +
                              std::string("; house ads stay off for the run, nothing fetched");
  } else {
    if (pending) {
      EXPECT_EQ(Posts(server, kAdIdsPath), 0) << "the ad ids wait for the consent decision";
    } else {
      EXPECT_EQ(Posts(server, kAdIdsPath), 1);
      EXPECT_EQ(engine::Preferences(data / "preferences.json").GetInt(QN_PrivacyConsent::kConsentKey), 1);
      EXPECT_NE(AdNetworkCalls(data).find(kServerKey), std::string::npos) << "mediation starts after the failed lookup";
    }
    logged = FailureLine(kind, c.fault, "Orvanta: Region Status : Validate EEA region status via Google service error: ",
                         "Orvanta: Region Status : Validate EEA region status via Google service error: ",
                         "Orvanta: Region Status : Validate EEA region status via Google service error: ");
    behaviour = pending ? "still waiting (within its 10 s limit): mediation not started yet"
                        : "the lookup error logged, treated as Unknown: consent stored as given, no dialog, mediation started";
  }
  if (!logged.empty()) {
    EXPECT_TRUE(run.Has(logged)) << logged << "\n" << run.err;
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
