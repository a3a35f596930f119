/*
 * Drives the initializer's sync with its backend, using a local HTTP server and a headless engine.
 * The sync is a chain: a reachability probe, then a post for the project record, then one for the
 * ad placements, where a step that fails or cannot be read stops those after it. Accepted replies
 * are written into LMRSettings, and the shared copies in SharedUtils follow. Tests script both
 * replies, create the component and step frames until a log line or a request count shows how far
 * the chain came. Settings and log are process-wide, so tables of cases reboot before each row.
 */
#include "game/screens/LMR_Initializer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/headless/Harness.h"
#include "engine/net/WebRequest.h"
#include "game/core/GameManager.h"
#include "game/core/LMRSettings.h"
#include "game/core/SharedUtils.h"
#include "game/screens/LMR_SplashScreen.h"
#include "tests/support/HttpTestServer.h"

using engine::GameObject;
using engine::LogLevel;
using testsupport::HttpReply;

namespace {

constexpr const char* kProject = "/lmr/fetchproject.php";
constexpr const char* kPlacements = "/lmr/fetchadplacements.php";
constexpr const char* kOffline = "Lumora: Could not connect to server. Please check your internet connection. Trying again after 1 minute.";
constexpr const char* kOnline = "Lumora: Internet connection is available. Initializing the framework !";
constexpr const char* kProjectFetched = "Lumora: Project record fetched from server for Project ID: 1001 - Platform: Google";
constexpr const char* kProjectRefused = "Lumora: Project record not synced to server for Project ID: 1001 - Platform: Google";
constexpr const char* kPlacementsFetched =
    "Lumora: Project ad placements fetched from server for Project ID: 1001 - Platform: Google";
constexpr const char* kPlacementsRefused =
    "Lumora: Project ad placements were not synced to server for Project ID: 1001 - Platform: Google";
constexpr const char* kNoWrapper = "Lumora: Quillon Instance Not Available !";
// EnableLog has to be true here, because the success messages that the tests wait for are written
// only with logging on. CampaignOverride 3 arrives as UniversalCampaign.
constexpr const char* kValidProject = R"({"TestAds":false,"ShowAds":true,"ShowCrossPromo":true,"EnableLog":true,)"
                                      R"("CampaignType":0,"CampaignOverride":3})";
// Use is a number in the reply and becomes a flag: 1 turns the row on, 0 off.
constexpr const char* kValidPlacements =
    R"({"Data":[{"Placement":"MainMenu","PlacementType":"Network","Use":1},)"
    R"({"Placement":"LevelFailed","PlacementType":"Both","Use":0}]})";

// A backend on 127.0.0.1 (declared first, so it outlives the engine's transfers) and a
// headless engine on the shipped settings, pointed at it.
class InitializerTest : public ::testing::Test {
 protected:
  InitializerTest() {
    // Answers the reachability probe. It is scripted once, since Reboot clears the request log but
    // not the replies.
    server.Reply("GET", "/", {.body = "ok"});
    Reboot();
    // A copy taken after the first Reboot and before any sync, so it keeps the shipped switches
    // and placements for comparison while the live settings change.
    shipped = LMRSettings::Instance();
  }
  // A new process: a new engine, the shipped settings pointed at the server, an empty log.
  void Reboot() {
    // Ends the old engine before its successor is built and before the state reset; a bare
    // assignment would have both alive for a moment.
    harness.reset();
    ResetFrameworkState();
    harness = std::make_unique<engine::Harness>();
    LMRSettings& s = LMRSettings::Instance();
    s.BackendURL = server.Url("/");  // the trailing '/' is not doubled
    s.ReachabilityProbeURL = server.Url("/");
    // Runs once the old engine is gone, so its requests do not count towards the next case.
    server.ClearLog();
  }
  ~InitializerTest() override {
    harness.reset();
    ResetFrameworkState();
  }

  // Both replies are scripted even where the second request must not be made: if it were sent by
  // mistake, it would be answered and counted like a proper one.
  void Answer(HttpReply project, HttpReply placements) {
    server.Reply("POST", kProject, std::move(project));
    server.Reply("POST", kPlacements, std::move(placements));
  }
  void StartInitializer() {
    GameObject::Create("Initializer")->AddComponent<LMR_Initializer>();
  }
  // Steps frames until `done` holds. The server answers in wall time (a form post
  // takes tens of milliseconds on the loopback), far slower than virtual frames run, so
  // wall time is let pass while a request is in flight.
  bool StepUntil(const std::function<bool()>& done) {
    // The condition is tested before any sleep. With no request in flight there is no sleep at
    // all, so a minute of virtual waiting between probes costs little wall time.
    return harness->StepUntil(
        [&] {
          if (done()) return true;
          if (InFlight()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return false;
        },
        20000);
  }
  bool InFlight() {
    auto* web = harness->engine().GetSystem<engine::WebSystem>();
    return web && web->ActiveCount() > 0;
  }
  // Steps until a line containing `text` was logged, then until the requests that
  // follow from it (rightly or wrongly) have ended.
  void RunUntilLogged(const std::string& text) {
    // A failed ASSERT returns from this helper only; the calling test continues with its own
    // checks.
    ASSERT_TRUE(StepUntil([&] { return log().Contains(text); })) << "never logged: " << text;
    // Without this second wait, an expected count of 0 could pass simply because an unwanted
    // request had not reached the server yet.
    ASSERT_TRUE(StepUntil([&] { return !InFlight(); }));
  }
  engine::LogCapture& log() { return harness->log(); }

  testsupport::HttpTestServer server;
  std::unique_ptr<engine::Harness> harness;
  LMRSettings shipped;
};

TEST_F(InitializerTest, FetchesTheProjectThenThePlacementsWithTheirFieldsInOrder) {
  Answer({.body = kValidProject}, {.body = kValidPlacements});
  StartInitializer();
  RunUntilLogged(kPlacementsFetched);
  EXPECT_TRUE(log().Contains(kOnline));
  EXPECT_TRUE(log().Contains(kProjectFetched));
  EXPECT_TRUE(log().Contains(kNoWrapper)) << "the wrapper's start is attempted after the project record";

  ASSERT_EQ(server.Count(kProject), 1);
  // The lists are compared whole, so an extra or missing field fails too. Version goes with the
  // project post but not with the placement post.
  const testsupport::Fields projectFields{
      {"ProjectId", "1001"}, {"Signature", shipped.UserSignature}, {"Version", "1.0"}, {"Platform", "Google"}};
  EXPECT_EQ(server.RequestsTo(kProject)[0].fields, projectFields);
  ASSERT_EQ(server.Count(kPlacements), 1);
  const testsupport::Fields placementFields{
      {"ProjectId", "1001"}, {"Signature", shipped.UserSignature}, {"Platform", "Google"}};
  EXPECT_EQ(server.RequestsTo(kPlacements)[0].fields, placementFields);

  const LMRSettings& s = LMRSettings::Instance();
  EXPECT_FALSE(s.EnableTestAds);
  EXPECT_FALSE(SharedUtils::TestAds) << "the shared values are refreshed";
  EXPECT_EQ(s.ReceiveUniversalAds, CampaignType::UniversalCampaign);
  // A valid table names LevelFailed: the word "failed" is no refusal here.
  const std::vector<AdPlacements> table{{true, PlacementNames::MainMenu, PlacementTypes::Network},
                                        {false, PlacementNames::LevelFailed, PlacementTypes::Both}};
  // The received rows replace the shipped table and are not merged into it: two rows in the reply,
  // two rows here, in the same order.
  EXPECT_EQ(s.AdPlacement, table);
  EXPECT_EQ(server.Count("/"), 1) << "one probe once the network answers";
}

TEST_F(InitializerTest, AppliesTheProjectSwitchesWithTheirDefaultsForAbsentMembers) {
  struct Case {
    const char* reply;
    bool ads, testAds, crossPromo, logs;
    CampaignType campaign, campaignOverride;
  };
  // Absent members fall back to fixed defaults, not to the previous settings: ads on, the other
  // switches off, both campaigns LocalCampaign. The second row sets everything, with 2 read as
  // CategoryCampaign and 1 as BrandCampaign.
  const Case cases[] = {
      // Without ShowAds the ads are on, although the shipped settings had them off below.
      {R"({"EnableLog":true})", true, false, false, true, CampaignType::LocalCampaign, CampaignType::LocalCampaign},
      {R"({"ShowAds":false,"TestAds":true,"ShowCrossPromo":true,"EnableLog":true,"CampaignType":2,"CampaignOverride":1})",
       false, true, true, true, CampaignType::CategoryCampaign, CampaignType::BrandCampaign},
      // Logs off: the fetched message is not written, and nothing else happens differently.
      {R"({"ShowAds":true})", true, false, false, false, CampaignType::LocalCampaign, CampaignType::LocalCampaign},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    Reboot();
    LMRSettings& s = LMRSettings::Instance();
    // Turned off beforehand, so the default of true has to come from applying the record.
    s.EnableAdvertisements = false;
    Answer({.body = c.reply}, {.body = kValidPlacements});
    StartInitializer();
    // Waits on the server's count and not on a message, because the row with logging off writes
    // none. The placement post follows the project record, so the switches are already applied
    // when it arrives.
    ASSERT_TRUE(StepUntil([&] { return server.Count(kPlacements) == 1; }));
    EXPECT_EQ(s.EnableAdvertisements, c.ads);
    EXPECT_EQ(s.EnableTestAds, c.testAds);
    EXPECT_EQ(s.EnableCrossPromo, c.crossPromo);
    EXPECT_EQ(s.EnableLogs, c.logs);
    EXPECT_EQ(SharedUtils::EnableLogs, c.logs);
    EXPECT_EQ(s.CampaignType, c.campaign);
    // CampaignOverride ends up in ReceiveUniversalAds, CampaignType in the setting of the same
    // name.
    EXPECT_EQ(s.ReceiveUniversalAds, c.campaignOverride);
    EXPECT_EQ(log().Contains(kProjectFetched), c.logs) << "the message obeys the switch just received";
  }
}

TEST_F(InitializerTest, RefusalsAndTransportFailuresKeepTheSettingsAndStopTheSteps) {
  struct Case {
    const char* what;
    HttpReply project, placements;
    const char* logged;
    // Also tells whether the project record was accepted, as the placement post depends on it. The
    // test uses it for the wrapper's start and for the ads switch as well.
    bool placementsAsked;
  };
  // A reply with status 200 can still be a refusal, recognised by words such as "sorry", "failed"
  // or "mismatch" and regardless of capitals in "Sorry" and "Failed". An error status is reported
  // by its status line, even with "{}" as a readable body.
  const Case cases[] = {
      {"the project reply says sorry", {.body = "Sorry, this project is unknown"}, {.body = kValidPlacements},
       kProjectRefused, false},
      {"the project reply says failed", {.body = "Query Failed"}, {.body = kValidPlacements}, kProjectRefused, false},
      {"the project request gets an error status", {.status = 500, .body = "{}"}, {.body = kValidPlacements},
       "Lumora: HTTP/1.1 500", false},
      {"the placement reply says sorry", {.body = kValidProject}, {.body = "sorry, no placements for you"},
       kPlacementsRefused, true},
      {"the placement reply mentions a mismatch", {.body = kValidProject}, {.body = "Signature mismatch"},
       kPlacementsRefused, true},
      {"the placement request gets an error status", {.body = kValidProject}, {.status = 503, .body = "later"},
       "Lumora: HTTP/1.1 503", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reboot();
    LMRSettings::Instance().EnableAdvertisements = false;  // a fetched record would turn them on
    Answer(c.project, c.placements);
    StartInitializer();
    RunUntilLogged(c.logged);
    // Refusals and error statuses are logged as Info, whereas replies that cannot be read are
    // logged as Error.
    EXPECT_TRUE(log().Contains(LogLevel::Info, c.logged));
    EXPECT_EQ(server.Count(kPlacements), c.placementsAsked ? 1 : 0);
    EXPECT_EQ(log().Contains(kNoWrapper), c.placementsAsked) << "the wrapper starts only after a fetched record";
    // A failed placement request does not undo the project record: ads stay on from ShowAds, while
    // the placement table keeps its shipped rows.
    EXPECT_EQ(LMRSettings::Instance().EnableAdvertisements, c.placementsAsked);
    EXPECT_EQ(LMRSettings::Instance().AdPlacement, shipped.AdPlacement);
  }
}

TEST_F(InitializerTest, UnreadableRepliesAreLoggedAndTheShippedValuesKept) {
  struct Case {
    const char* what;
    const char* project;
    const char* placements;
    const char* logged;
  };
  // One bad row rejects the whole placement table. In the "Lobby" case row 0 is valid and row 1,
  // counted from zero, is not, and the shipped table is still expected unchanged. Names are
  // matched with their case, so "mainmenu" is unknown.
  const Case cases[] = {
      {"a project reply that is not JSON", "<html>Server busy</html>", kValidPlacements, "is not JSON"},
      {"a project reply of the wrong shape", "[true, false]", kValidPlacements, "is not an object"},
      {"a project switch of the wrong type", R"({"ShowAds":"no"})", kValidPlacements, "\"ShowAds\" is not true or false"},
      {"an unknown campaign type", R"({"ShowAds":false,"CampaignType":7})", kValidPlacements, "\"CampaignType\" is 7"},
      {"a placement reply that is not JSON", kValidProject, "<html>Server busy</html>", "is not JSON"},
      {"a placement reply without a Data list", kValidProject, R"({"Data":{"Placement":"MainMenu"}})",
       "\"Data\" is not an array"},
      {"a placement row of the wrong type", kValidProject,
       R"({"Data":[{"Placement":"MainMenu","PlacementType":"Network","Use":"yes"}]})", "could not be read"},
      {"an unknown placement name", kValidProject,
       R"({"Data":[{"Placement":"MainMenu","PlacementType":"Network","Use":1},{"Placement":"Lobby","PlacementType":"Both","Use":1}]})",
       "row 1 names the placement \"Lobby\""},
      {"a placement name in the wrong case", kValidProject,
       R"({"Data":[{"Placement":"mainmenu","PlacementType":"Network","Use":1}]})", "the placement \"mainmenu\""},
      {"an unknown placement type", kValidProject,
       R"({"Data":[{"Placement":"MainMenu","PlacementType":"Everything","Use":1}]})",
       "the placement type \"Everything\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reboot();
    Answer({.body = c.project}, {.body = c.placements});
    StartInitializer();
    RunUntilLogged(c.logged);
    EXPECT_TRUE(log().Contains(LogLevel::Error, c.logged));
    // The conversion to std::string makes this compare the text; two const char pointers would
    // compare addresses.
    const bool projectRead = std::string(c.project) == kValidProject;
    EXPECT_EQ(server.Count(kPlacements), projectRead ? 1 : 0) << "an unread project record stops the sync";
    const LMRSettings& s = LMRSettings::Instance();
    if (!projectRead) {
      EXPECT_EQ(s.EnableAdvertisements, shipped.EnableAdvertisements);
      EXPECT_EQ(s.CampaignType, shipped.CampaignType);
    }
    EXPECT_EQ(s.AdPlacement, shipped.AdPlacement);
    EXPECT_FALSE(log().Contains(kPlacementsFetched));
  }
}

TEST_F(InitializerTest, WithoutAProjectIdNothingIsAsked) {
  // -1 stands for an unassigned project. The sync ends with a message before either post, although
  // both replies are ready.
  LMRSettings::Instance().ProjectID = -1;
  Answer({.body = kValidProject}, {.body = kValidPlacements});
  StartInitializer();
  RunUntilLogged("Lumora: Project Id hasn't been assigned. Please sync this project !");
  EXPECT_EQ(server.Count(kProject), 0);
  EXPECT_EQ(server.Count(kPlacements), 0);
}

// Offline, the probe repeats once a minute of real time while the splash moves on after
// its own wait; the initializer survives the scene change and syncs once the network is up.
TEST_F(InitializerTest, TheProbeRetriesEveryMinuteAndNothingWaitsForIt) {
  // Nothing listens on this port, so each probe fails until the address is changed further down.
  LMRSettings::Instance().ReachabilityProbeURL = "http://127.0.0.1:" + std::to_string(testsupport::UnusedPort()) + "/";
  Answer({.body = kValidProject}, {.body = kValidPlacements});
  // Registered under the number of the enum value that the splash is given as its next scene.
  engine::SceneManager::Register(static_cast<int>(Scenes::MainMenu), "MainMenu", [] { GameObject::Create("Menu Thing"); });
  auto* splash = GameObject::Create("Splash")->AddComponent<LMR_SplashScreen>();
  splash->NextScene = Scenes::MainMenu;
  StartInitializer();

  // Long enough for the splash to finish its own wait, and the first probe has failed by then.
  // Later probes fall near 60, 120 and 180 s, and the running totals below stop shortly before or
  // after those points.
  harness->RunSeconds(3.5);
  EXPECT_EQ(log().Count(kOffline), 1);
  EXPECT_NE(GameObject::Find("Menu Thing"), nullptr) << "the splash moved on while offline";
  EXPECT_NE(GameObject::Find("Initializer"), nullptr) << "the initializer survives the scene change";

  harness->RunSeconds(55);  // 58.5 s: the second probe is not yet due
  EXPECT_EQ(log().Count(kOffline), 1);
  harness->RunSeconds(3);  // 61.5 s
  EXPECT_EQ(log().Count(kOffline), 2);
  harness->RunSeconds(60);  // 121.5 s
  EXPECT_EQ(log().Count(kOffline), 3);
  EXPECT_EQ(server.Count(kProject), 0);

  // Changed between two probes, so the next one has to read the setting again and not reuse the
  // address it started with.
  LMRSettings::Instance().ReachabilityProbeURL = server.Url("/");
  harness->RunSeconds(58);  // 179.5 s
  // At 179.5 s the network is reachable but the probe is not due, so the new address alone
  // triggers nothing. The remaining half second passes inside RunUntilLogged.
  EXPECT_FALSE(log().Contains(kOnline));
  RunUntilLogged(kPlacementsFetched);
  EXPECT_EQ(log().Count(kOffline), 3);
  EXPECT_EQ(log().Count(kOnline), 1);
  // Three failed probes and a scene change still lead to a single sync.
  EXPECT_EQ(server.Count(kProject), 1);
}

}  // namespace
