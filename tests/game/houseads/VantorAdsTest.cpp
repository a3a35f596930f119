// The house-ad engine's start-up, creative cache and rotation, against a backend on
// 127.0.0.1 started by each test, in a fresh data folder.
#include "game/houseads/VantorAds.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/core/Scene.h"
#include "engine/headless/Harness.h"
#include "engine/net/WebRequest.h"
#include "game/core/GameManager.h"
#include "game/core/LMRSettings.h"
#include "game/core/QNSettings.h"
#include "game/core/SharedUtils.h"
#include "game/houseads/VantorUtils.h"
#include "tests/support/HttpTestServer.h"

namespace fs = std::filesystem;
using testsupport::Fields;
using testsupport::HttpReply;

namespace {

// Start-up posts to these two routes in this order, and the second form carries the ids read from
// the first reply. A count of zero on kCreativeList therefore shows that start-up stopped at the
// catalogue.
constexpr const char* kCatalogue = "/vantorads/scripts/fetchcpproject.php";
constexpr const char* kCreativeList = "/vantorads/scripts/fetchcpadurl.php";
const std::string kSignature = "a-signature-of-the-maker-at-the-backend-0123";
// The reason for a failure is appended straight after the full stop, with no space between. Tests
// match this text as a prefix and look for the reason in the rest of the line.
constexpr const char* kFailed = "Orvanta: Ads download Failed.";

// The parameters are ordered for short calls, not in the order of the record: the braces below
// fill CrossPromoURL by position as name, project, type, file link, store link. Several of those
// are strings, so reordering the record's members could swap them without a compile error.
CrossPromoURL Entry(std::int32_t project, AdTypes type, std::string link, std::string name = "App",
                    std::string store = "https://store.example/app") {
  return {std::move(name), project, static_cast<std::int32_t>(type), std::move(link), std::move(store)};
}

// Rows go out with AdType as a number, the form the reader accepts; a row with the text "icon" is
// one of the bad replies tested below. Starting from json::array() makes an empty list go out as
// {"Data":[]} and not as null.
std::string CreativeListReply(const std::vector<CrossPromoURL>& entries) {
  nlohmann::json data = nlohmann::json::array();
  for (const CrossPromoURL& e : entries)
    data.push_back({{"Name", e.Name}, {"Project", e.Project}, {"AdType", e.AdType}, {"FileLink", e.FileLink},
                    {"DownloadLink", e.DownloadLink}});
  return nlohmann::json{{"Data", data}}.dump();
}

// The catalogue's two lines: the ids under `key`, then the promo messages.
std::string CatalogueReply(const std::vector<int>& ids, const std::vector<PromoText>& promo = {},
                           const char* key = "Id") {
  // Both start as arrays so that an empty one is written as [] and not null. CatalogueReply({5})
  // gives {"Data":[{"Id":5}]}, a line break, then {"Data":[]}.
  nlohmann::json first = nlohmann::json::array(), second = nlohmann::json::array();
  for (int id : ids) first.push_back({{key, id}});
  for (const PromoText& p : promo) second.push_back({{"Project", p.Project}, {"PromoMessage", p.PromoMessage}});
  return nlohmann::json{{"Data", first}}.dump() + "\n" + nlohmann::json{{"Data", second}}.dump();
}

// Creates the missing parent folders, so a test can plant a cached file for a project whose folder
// does not exist yet. The temporary stream closes at the end of its statement, so the bytes are
// written out before the engine looks at the file.
void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}
// A file that cannot be opened reads as an empty string, so comparing with a non-empty text also
// proves that the file exists.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// Sorted because a directory iterator gives no fixed order. The sort is by bytes: "13" comes
// before "5", and capitals before small letters. A symbolic link is listed under its own name and
// not followed.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each test runs the real component in a headless engine against a local HTTP server. Reboot
// replaces the engine and the process-wide state but keeps the server, so its replies and request
// log carry over; tests that loop over cases clear that log themselves. Most tests take one of two
// ways in: Start runs the whole start-up over HTTP, while Imported sets up the state after it
// directly. Settle then drives frames until the downloads are finished and counted.
class VantorAdsTest : public ::testing::Test {
 protected:
  VantorAdsTest() { Reboot(); }
  ~VantorAdsTest() override {
    // The engine goes first, while the framework state and the class-wide events its components
    // may use on destruction still exist. The outside folder goes last, when nothing is running
    // that could touch it.
    harness.reset();
    ResetFrameworkState();
    ClearEvents();
    if (!outside.empty()) fs::remove_all(outside);
  }

  // A new process on `dataDir` (a fresh folder when empty): logging on, the project known,
  // the backend pointed at the test server, every format switched off.
  void Reboot(fs::path dataDir = {}) {
    // The old engine must be gone before the shared state is reset, and the settings are written
    // after the reset, which would otherwise undo them. A test that wants another project id,
    // platform or orientation sets it after Reboot and before Initialize.
    harness.reset();
    ResetFrameworkState();
    ClearEvents();
    harness = std::make_unique<engine::Harness>(engine::EngineDef{.dataDir = std::move(dataDir)});
    SharedUtils::EnableLogs = true;
    SharedUtils::ProjectID = 42;
    SharedUtils::Signature = kSignature;
    LMRSettings::Instance().BackendURL = server.Url("");
    SwitchFormats(false);
  }
  // The events belong to the class, not to an engine, so they outlive the harness. Listeners here
  // capture locals of a test by reference; one left behind would write to a dead variable when a
  // later test raises the event.
  static void ClearEvents() {
    VantorAds::OnAdsInitialized().Clear();
    VantorAds::OnVideoAdReady().Clear();
  }
  // With the formats off, a finished start-up prepares no ads on its own, so a test sees just the
  // effect of the request it makes. The Request methods still work when called directly.
  static void SwitchFormats(bool on) {
    QNSettings& q = QNSettings::Instance();
    q.enableIconAd = q.enableBannerAd = q.enableInterstitialAd = q.enableIntersitialVideoAd = q.enableVideoAd =
        q.enableNativeAd = q.enableNativeVideoAd = on;
  }

  // The object is kept across scene loads, because the scene tests check the component's listeners
  // after the active scene has changed. Initialize is left to the caller, so a test can set fields
  // or add listeners first.
  VantorAds* AddEngine() {
    engine::GameObject* quillon = engine::GameObject::Create("Quillon");
    engine::DontDestroyOnLoad(quillon);
    return quillon->AddComponent<VantorAds>();
  }
  // An engine whose start-up read this catalogue and creative list (as ConfigureBaseAds
  // does, without the backend).
  VantorAds* Imported(const std::vector<std::int32_t>& catalogue, const std::vector<CrossPromoURL>& entries) {
    // The order matters: the import builds the records and the format lists, and the shuffle then
    // works on those lists, taking the seeds 0 to 6. Without isInitialized a Request call would
    // begin the start-up instead of preparing a creative.
    VantorAds* ads = AddEngine();
    ads->projects = catalogue;
    ads->ImportCreativeList(catalogue, entries, {});
    ads->isInitialized = true;
    ads->ShuffleAdCounters();
    return ads;
  }

  // Asked anew on each call, because Reboot moves the data folder.
  fs::path Root() const { return VantorAds::CacheRoot(); }
  // A folder outside the data folder, removed at the end.
  const fs::path& Outside() {
    if (outside.empty()) outside = engine::MakeTempFolder("houseads-outside-");
    return outside;
  }
  // Clearing the path makes the next Outside() create another folder, so a file planted by one
  // case of a loop is not there for the next.
  void NewOutside() {
    if (!outside.empty()) fs::remove_all(outside);
    outside.clear();
  }

  void Serve(const std::string& catalogue, const std::string& creatives) {
    server.Reply("POST", kCatalogue, {200, catalogue});
    server.Reply("POST", kCreativeList, {200, creatives});
  }
  // The route is the fixed prefix plus the file link just as the creative list gives it;
  // Downloads() reports paths with the same prefix.
  void ServeCreative(const std::string& link, std::string body) {
    server.Reply("GET", std::string("/vantorads/ads/") + link, {200, std::move(body), "application/octet-stream"});
  }
  // Start-up sends its forms by POST and creatives are fetched by GET, so the method alone
  // separates downloads from start-up traffic.
  std::vector<std::string> Downloads() const {
    std::vector<std::string> paths;
    for (const auto& r : server.Requests())
      if (r.method == "GET") paths.push_back(r.path);
    return paths;
  }

  // No web system counts as idle, since an engine that never made a request may not have one.
  bool WebIdle() {
    auto* web = harness->engine().GetSystem<engine::WebSystem>();
    return !web || web->ActiveCount() == 0;
  }
  // Frames until every request has ended and every finished download has been counted
  // (a download is counted one real second after it was written).
  void Settle() {
    // A request that has ended can be followed by another, as the creative list follows the
    // catalogue, so one wait is not enough. Each round waits for idle, lets the counting delay
    // pass and returns if the web is still idle then. A failed ASSERT here leaves only this
    // helper: the test is marked as failed but carries on after the call.
    for (int round = 0; round < 4; ++round) {
      ASSERT_TRUE(harness->StepUntil(
          [&] {
            if (WebIdle()) return true;
            // Headless frames run faster than real time, so the pause gives the server's thread
            // time to answer before the frame limit is used up.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return false;
          },
          20000));
      // Slightly more than the one second between writing a download and counting it, so the ready
      // flags are up to date on return.
      harness->RunSeconds(1.1);
      if (WebIdle()) return;
    }
  }
  void Start(VantorAds* ads) {
    ads->Initialize();
    Settle();
  }

  // Keeps the lines that begin with the engine's own prefix, so tests can compare the exact list
  // without other log output getting in the way.
  std::vector<std::string> OrvantaLines() const {
    std::vector<std::string> lines;
    for (const auto& l : harness->log().Lines())
      if (l.text.rfind("Orvanta: ", 0) == 0) lines.push_back(l.text);
    return lines;
  }

  // Declared before the harness so that it is built first, as Reboot in the constructor needs its
  // address, and destroyed after it, so a running engine does not lose its backend.
  testsupport::HttpTestServer server;
  std::unique_ptr<engine::Harness> harness;
  fs::path outside;
};

// [SECTION] Start-up

TEST_F(VantorAdsTest, StartUpPostsBothFormsInOrderAndBuildsOneRecordPerCatalogueProject) {
  SharedUtils::Platform = Platforms::Apple;
  SharedUtils::Brand = Brands::Ambergate;
  SharedUtils::Category = ProjectCategory::Puzzle;
  Serve(CatalogueReply({5, 9}, {{5, "Play five"}, {9, "Nine!"}, {77, "Not promoted"}, {9, "Nine again"}}),
        CreativeListReply({Entry(9, AdTypes::VIDEO, "9/v.mp4", "Nine"), Entry(5, AdTypes::ICON, "5/i.png", "Five")}));
  int initialized = 0;
  // A listener is a pair of owner and callback. The owner's address is what later removes a
  // listener, so a plain counter serves as its own owner.
  VantorAds::OnAdsInitialized().Add({&initialized, [&] { ++initialized; }});
  VantorAds* ads = AddEngine();
  Start(ads);

  const auto catalogue = server.RequestsTo(kCatalogue);
  ASSERT_EQ(catalogue.size(), 1u);
  EXPECT_EQ(catalogue[0].fields, (Fields{{"ProjectId", "42"},
                                         {"Signature", kSignature},
                                         {"Platform", "Apple"},
                                         {"Brand", "Ambergate"},
                                         {"Category", "Puzzle"}}));
  const auto list = server.RequestsTo(kCreativeList);
  ASSERT_EQ(list.size(), 1u);
  // Ids are numbered from 1 in catalogue order, and Count repeats how many there are: the
  // catalogue 5, 9 gives ProjectId1=5, ProjectId2=9 and Count=2.
  EXPECT_EQ(list[0].fields, (Fields{{"ProjectId1", "5"},
                                    {"ProjectId2", "9"},
                                    {"Signature", kSignature},
                                    {"Platform", "Apple"},
                                    {"Count", "2"}}));

  EXPECT_TRUE(ads->isInitialized);
  EXPECT_EQ(initialized, 1);
  EXPECT_EQ(ads->projects, (std::vector<std::int32_t>{5, 9}));
  // The creative list names project 9 first, yet the records follow the catalogue: 5 at index 0
  // and 9 at index 1. Both messages for 9 are kept in reply order, and the one for 77 is dropped
  // because the catalogue does not hold it.
  ASSERT_EQ(ads->adData.size(), 2u);
  EXPECT_EQ(ads->adData[0].project, 5);
  EXPECT_EQ(ads->adData[0].name, "Five");
  EXPECT_EQ(ads->adData[0].promoMessage, (std::vector<std::string>{"Play five"}));
  EXPECT_EQ(ads->adData[1].project, 9);
  EXPECT_EQ(ads->adData[1].promoMessage, (std::vector<std::string>{"Nine!", "Nine again"}));
  // The format lists hold indexes into adData, not project ids: the icon belongs to project 5 at
  // index 0, the video to project 9 at index 1.
  EXPECT_EQ(ads->IconAds, (std::vector<std::int32_t>{0}));
  EXPECT_EQ(ads->VideoAds, (std::vector<std::int32_t>{1}));
  EXPECT_EQ(ads->seedValue, 6) << "the seven lists were shuffled with the seeds 0 to 6";
  EXPECT_TRUE(Downloads().empty()) << "every format is switched off";
}

// Calls the parser directly, without a server. The reason text is shown if a parse fails, to tell
// which of the two keys was refused.
TEST_F(VantorAdsTest, CatalogueIdsReadUnderEitherKeyInReplyOrder) {
  for (const char* key : {"Id", "Project"}) {
    std::string why;
    auto catalogue = VantorAds::ReadCatalogue(CatalogueReply({5, 9}, {{9, "x"}}, key), why);
    ASSERT_TRUE(catalogue) << key << ": " << why;
    EXPECT_EQ(catalogue->projects, (std::vector<std::int32_t>{5, 9})) << key;
    ASSERT_EQ(catalogue->promoTexts.size(), 1u);
    EXPECT_EQ(catalogue->promoTexts[0].PromoMessage, "x");
  }
  std::string why;
  EXPECT_TRUE(VantorAds::ReadCatalogue(CatalogueReply({5}) + "\r\n", why)) << "a line break of \\r\\n reads too";
}

TEST_F(VantorAdsTest, CreativeListFillsRecordsAndFormatListsOfCatalogueProjectsOnly) {
  VantorAds* ads = AddEngine();
  ads->ImportCreativeList({5, 9, 11},
                          {
                              Entry(5, AdTypes::INTERSTITIAL, "5/a.png", "Five", "store-5"),
                              Entry(77, AdTypes::ICON, "77/i.png", "Outside"),
                              Entry(5, AdTypes::ICON, "5/icon-1.png", "Renamed", "store-x"),
                              Entry(5, AdTypes::INTERSTITIAL, ""),
                              Entry(5, AdTypes::ICON, "5/icon-2.png"),
                              Entry(5, AdTypes::INTERSTITIAL, "5/b.png"),
                              Entry(5, AdTypes::INTERSTITIALVIDEO, "5/iv.mp4"),
                              Entry(9, AdTypes::ICON, "", "Nine"),
                              Entry(9, AdTypes::REWARDED, "9/r.mp4"),
                              Entry(9, AdTypes::VIDEO, "9/v.mp4"),
                          },
                          {{5, "five"}, {77, "outside"}});
  // Three records for three catalogue ids: project 11 gets one although no row mentions it, and 77
  // gets none although a row does.
  ASSERT_EQ(ads->adData.size(), 3u);
  const AdData& five = ads->adData[0];
  EXPECT_EQ(five.name, "Five") << "the first entry names the project, whatever its kind";
  EXPECT_EQ(five.downloadLink, "store-5");
  EXPECT_EQ(five.iconFileLink, "5/icon-2.png") << "the later icon entry wins";
  // The empty link keeps its place between the two images, so the positions that the image counter
  // walks through match the rows of the reply.
  EXPECT_EQ(five.interstitialFileLink, (std::vector<std::string>{"5/a.png", "", "5/b.png"}));
  EXPECT_EQ(five.interstitialVideoLink, (std::vector<std::string>{"5/iv.mp4"}));
  EXPECT_TRUE(five.videoFileLink.empty());
  EXPECT_EQ(five.promoMessage, (std::vector<std::string>{"five"}));
  // -1 means that no image has been used yet; the first request steps it to 0.
  EXPECT_EQ(five.interstitialFileCounter, -1);

  const AdData& nine = ads->adData[1];
  EXPECT_EQ(nine.name, "Nine");
  // The optional tells two cases apart: project 9 has an icon row with an empty link, while
  // project 11 has no icon row and holds no value.
  ASSERT_TRUE(nine.iconFileLink.has_value()) << "an icon entry with an empty link still sets the link";
  EXPECT_EQ(*nine.iconFileLink, "");
  // The REWARDED row for 9/r.mp4 does not end up among the video links.
  EXPECT_EQ(nine.videoFileLink, (std::vector<std::string>{"9/v.mp4"}));
  EXPECT_FALSE(nine.promoMessage.has_value());

  const AdData& eleven = ads->adData[2];
  EXPECT_EQ(eleven.project, 11);
  EXPECT_EQ(eleven.name, "");
  EXPECT_FALSE(eleven.iconFileLink.has_value());

  using L = std::vector<std::int32_t>;
  // No row is of a banner, native or native-video kind, yet those lists are filled from what a
  // project has. Index 0 has an icon, large images and an interstitial video and so joins six
  // lists; index 1 has an empty icon and a video and joins just the video list.
  EXPECT_EQ(ads->IconAds, L{0}) << "twice an icon, once in the list; an empty icon joins none";
  EXPECT_EQ(ads->BannerAds, L{0});
  EXPECT_EQ(ads->InterstitialAds, L{0});
  EXPECT_EQ(ads->NativeAds, L{0});
  EXPECT_EQ(ads->InterstitialVideoAds, L{0});
  EXPECT_EQ(ads->NativeVideoAds, L{0});
  EXPECT_EQ(ads->VideoAds, L{1});

  const std::vector<CrossPromoURL> url{Entry(5, AdTypes::INTERSTITIAL, "a"), Entry(9, AdTypes::INTERSTITIAL, "b"),
                                       Entry(5, AdTypes::INTERSTITIAL, "")};
  // The kind is passed as its number, and 2 selects the INTERSTITIAL rows here. The row of project
  // 9 is left out and the empty link is kept.
  EXPECT_EQ(VantorAds::GetLinks(5, 2, url), (std::vector<std::string>{"a", ""}));
  EXPECT_TRUE(VantorAds::GetLinks(5, 4, url).empty());
  // A project without messages gives no value rather than an empty list, which is how its record
  // comes to hold no promoMessage.
  EXPECT_FALSE(VantorAds::GetPromoMessages(3, {{5, "x"}}).has_value());
}

// Every bad reply ends the start-up where it is, with the line the case gives (none where
// the refusal is silent), and leaves the engine not initialised.
TEST_F(VantorAdsTest, BadRepliesEndTheStartUpUninitialised) {
  const std::string goodCatalogue = CatalogueReply({5});
  const std::string goodList = CreativeListReply({Entry(5, AdTypes::ICON, "5/i.png")});
  struct Case {
    const char* what;
    HttpReply catalogue;
    HttpReply list;
    const char* logged;  // a line holding this, or nullptr: no Orvanta line at all
    bool listAsked;
  };
  // The cases follow the order of start-up. A catalogue that is refused or unreadable ends it
  // before the creative list is requested, so listAsked is false; in the later cases the catalogue
  // is good and the list is at fault. A refused catalogue is silent, while a refused list logs the
  // server's own words.
  const Case cases[] = {
      {"catalogue refusal", {200, "Invalid signature"}, {200, goodList}, nullptr, false},
      {"no promo message", {200, goodCatalogue + " No Promo Message Synced"}, {200, goodList}, nullptr, false},
      {"catalogue HTTP error", {500, "oops"}, {200, goodList}, "Orvanta: HTTP/1.1 500 Internal Server Error", false},
      {"catalogue not JSON", {200, "hello\nworld"}, {200, goodList}, "catalogue from the server could not be read", false},
      {"catalogue of one line", {200, R"({"Data":[{"Id":5}]})"}, {200, goodList}, "could not be read", false},
      {"catalogue of the wrong shape", {200, "{\"Data\":5}\n{\"Data\":[]}"}, {200, goodList}, "could not be read", false},
      {"catalogue id as text", {200, "{\"Data\":[{\"Id\":\"five\"}]}\n{\"Data\":[]}"}, {200, goodList},
       "could not be read", false},
      {"list refusal", {200, goodCatalogue}, {200, "Sorry, signature mismatch"}, "Orvanta: Sorry, signature mismatch",
       true},
      {"list HTTP error", {200, goodCatalogue}, {404, "gone"}, "Orvanta: HTTP/1.1 404 Not Found", true},
      {"list not JSON", {200, goodCatalogue}, {200, "<html>"}, "creative list from the server could not be read", true},
      {"list of the wrong shape", {200, goodCatalogue}, {200, R"({"Data":[{"Project":5,"AdType":"icon"}]})"},
       "could not be read", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new harness brings an empty log, so a line from an earlier case cannot satisfy this one.
    // The server is not replaced, which is why its request log is cleared separately.
    Reboot();
    server.ClearLog();
    server.Reply("POST", kCatalogue, c.catalogue);
    server.Reply("POST", kCreativeList, c.list);
    VantorAds* ads = AddEngine();
    Start(ads);
    EXPECT_FALSE(ads->isInitialized);
    EXPECT_TRUE(ads->adData.empty());
    EXPECT_EQ(server.Count(kCreativeList), c.listAsked ? 1 : 0);
    if (c.logged) {
      EXPECT_TRUE(harness->log().Contains(c.logged)) << "missing: " << c.logged;
    } else {
      // The streamed part is evaluated only when the check fails, that is when there is at least
      // one line, so front() is not called on an empty list.
      EXPECT_TRUE(OrvantaLines().empty()) << OrvantaLines().front();
    }
  }
}

TEST_F(VantorAdsTest, WithoutAProjectIdNothingIsAsked) {
  // -1 stands for a project that has not been created. It is set after the constructor's Reboot,
  // which writes 42.
  SharedUtils::ProjectID = -1;
  VantorAds* ads = AddEngine();
  Start(ads);
  EXPECT_EQ(OrvantaLines(), (std::vector<std::string>{"Orvanta: Project Id Not Created. Sync Project First"}));
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_FALSE(ads->isInitialized);
}

TEST_F(VantorAdsTest, EmptyCatalogueInitialisesWithoutAdsAndClearsEveryProjectFolder) {
  // With an empty catalogue no project is promoted, so the folder "5" is stale. "tmp" does not
  // read as a project id and has to stay.
  fs::create_directories(Root() / "5");
  fs::create_directories(Root() / "tmp");
  Serve(CatalogueReply({}), CreativeListReply({}));
  int initialized = 0;
  VantorAds::OnAdsInitialized().Add({&initialized, [&] { ++initialized; }});
  VantorAds* ads = AddEngine();
  Start(ads);
  EXPECT_TRUE(ads->isInitialized);
  // The engine counts as initialised, but the event is not raised, so listeners are not told of
  // ads that do not exist.
  EXPECT_EQ(initialized, 0);
  EXPECT_TRUE(harness->log().Contains("Orvanta: No Ids Fetched. Please check the server"));
  // The second form is posted even without ids: it has no ProjectId fields and a Count of 0. If
  // the request is absent, at(0) throws and the test fails cleanly instead of reading past the
  // end.
  EXPECT_EQ(server.RequestsTo(kCreativeList).at(0).fields,
            (Fields{{"Signature", kSignature}, {"Platform", "Google"}, {"Count", "0"}}));
  EXPECT_FALSE(fs::exists(Root() / "5"));
  EXPECT_TRUE(fs::exists(Root() / "tmp"));
}

// A start-up that is waiting for its reply is not started again by a request, and one that
// failed is, without a second subscription to scene changes.
TEST_F(VantorAdsTest, StartUpRunsOnceAtATimeAndARequestRetriesAFailedOne) {
  // The delay keeps the first start-up waiting while the three calls below are made without a
  // frame between them. The refusal then leaves the engine not initialised, ready for the second
  // half of the test.
  server.Reply("POST", kCatalogue, {200, "Invalid signature", "text/plain", std::chrono::milliseconds(100)});
  const int subscribers = engine::SceneManager::activeSceneChanged().Count();
  VantorAds* ads = AddEngine();
  ads->Initialize();
  ads->RequestIconAd();
  ads->Initialize();
  Settle();
  EXPECT_EQ(server.Count(kCatalogue), 1);
  EXPECT_FALSE(ads->isInitialized);

  // The refusal is still being served, so this start-up fails as well. What counts is the second
  // catalogue request, made by an ordinary ad request.
  ads->RequestInterstitialAd();
  Settle();
  EXPECT_EQ(server.Count(kCatalogue), 2) << "a request of a not-started engine starts it again";
  EXPECT_EQ(engine::SceneManager::activeSceneChanged().Count(), subscribers + 1);
}

TEST_F(VantorAdsTest, ViewTemplatesLoadForTheGameOrientation) {
  for (Orientation orientation : {Orientation::Landscape, Orientation::Portrait}) {
    SCOPED_TRACE(EnumName(orientation));
    Reboot();
    SharedUtils::ProjectID = -1;  // nothing to ask the backend
    SharedUtils::GameOrientation = orientation;
    auto build = [] { return engine::GameObject::Create("view"); };
    // Each orientation gets a different view, the video for portrait and the icon for landscape.
    // Which of the two pointers is set therefore shows which folder was searched; a view that is
    // not registered leaves its pointer null.
    engine::Resources::RegisterTemplate("VantorInteractive/Quillon/VantorAds/Prefabs/Portrait/VideoAd", build);
    engine::Resources::RegisterTemplate("VantorInteractive/Quillon/VantorAds/Prefabs/Landscape/IconAd", build);
    VantorAds* ads = AddEngine();
    ads->Initialize();
    const bool portrait = orientation == Orientation::Portrait;
    EXPECT_EQ(ads->videoTemplate != nullptr, portrait);
    EXPECT_EQ(ads->iconTemplate != nullptr, !portrait);
    EXPECT_EQ(ads->bannerTemplate, nullptr);
    EXPECT_EQ(ads->nativeVideoTemplate, nullptr);
  }
}

// [SECTION] The creative cache

TEST_F(VantorAdsTest, CleanUpDeletesOnlyRealFoldersOfProjectsNoLongerPromoted) {
  // With 5 and 7 promoted, "007" reads as 7 and is kept. "12", "-3" and " 8 " read as ids that are
  // not promoted and are deleted. "2147483648" is one more than a 32-bit id can hold, so like
  // "tmp" it is no id and stays.
  for (const char* name : {"5", "12", "007", "tmp", "-3", " 8 ", "2147483648"}) fs::create_directories(Root() / name);
  WriteText(Root() / "12" / "i.png", "old");
  WriteText(Root() / "SavedGame.json", "{}");
  WriteText(Root() / "preferences.json", "{}");
  // The name reads as a stale id, but this is a file; the clean-up deletes folders, so it must
  // survive.
  WriteText(Root() / "13", "a file with a number for a name");
  WriteText(Outside() / "keep" / "precious.txt", "mine");
  fs::create_directory_symlink(Outside() / "keep", Root() / "99");        // a link named like a project
  fs::create_directory_symlink(Outside() / "keep", Root() / "12" / "in");  // a link inside a stale folder

  VantorAds* ads = AddEngine();
  ads->projects = {5, 7};
  ads->CleanExtraAds();
  EXPECT_EQ(Names(Root()), (std::vector<std::string>{"007", "13", "2147483648", "5", "99", "SavedGame.json",
                                                      "preferences.json", "tmp"}))
      << "12, -3 and \" 8 \" read as stale project ids";
  // The stale folder 12 held a link to this place. Deleting the folder has to remove the link
  // itself and leave its target whole.
  EXPECT_EQ(ReadText(Outside() / "keep" / "precious.txt"), "mine") << "no link was followed";
}

// A process killed in the middle of a download leaves its temporary file; the next start
// removes it from the projects it keeps and nothing else.
TEST_F(VantorAdsTest, CleanUpRemovesDownloadsCutOffInKeptFolders) {
  // A cut download is named with a dot, the file name, ".part-" and six characters. The two near
  // misses below stay: ".part-abcdef" has no file name before the mark, and "toolong" has seven
  // characters. The copy in "deep" shows that subfolders are searched too.
  WriteText(Root() / "5" / ".icon.png.part-a1B2c3", "cut");
  WriteText(Root() / "5" / "deep" / ".video.mp4.part-XyZ789", "cut");
  WriteText(Root() / "5" / "icon.png", "whole");
  WriteText(Root() / "5" / ".part-abcdef", "not a download's name");
  WriteText(Root() / "5" / ".icon.png.part-toolong", "not a download's name");
  WriteText(Root() / ".SavedGame.json.part-a1B2c3", "outside the project folders");
  WriteText(Outside() / "keep" / ".mine.part-a1B2c3", "mine");
  fs::create_directory_symlink(Outside() / "keep", Root() / "5" / "in");

  VantorAds* ads = AddEngine();
  ads->projects = {5};
  ads->CleanExtraAds();
  EXPECT_EQ(Names(Root() / "5"),
            (std::vector<std::string>{".icon.png.part-toolong", ".part-abcdef", "deep", "icon.png", "in"}));
  EXPECT_TRUE(Names(Root() / "5" / "deep").empty());
  EXPECT_TRUE(fs::exists(Root() / ".SavedGame.json.part-a1B2c3"));
  EXPECT_EQ(ReadText(Outside() / "keep" / ".mine.part-a1B2c3"), "mine") << "no link was followed";
}

TEST_F(VantorAdsTest, CachedFileIsReusedBelow168HoursAndFetchedAgainAt168) {
  VantorAds* ads = Imported({5}, {Entry(5, AdTypes::ICON, "5/icon.png")});
  WriteText(Root() / "5" / "icon.png", "cached");
  // The creation time comes from the file system and is not something the test can set back, so
  // the clock is moved instead. The assertion stops the test if no creation time can be read.
  auto created = engine::FileCreationTime(Root() / "5" / "icon.png");
  ASSERT_TRUE(created);
  ServeCreative("5/icon.png", "fetched");

  // The age is read from the file's own creation time; the clock is set past it.
  ads->wallClock = [&] { return *created + std::chrono::minutes(167 * 60 + 54); };  // 167.9 h
  ads->RequestIconAd();
  EXPECT_TRUE(ads->isIconAdReady) << "a fresh file counts at once";
  EXPECT_TRUE(Downloads().empty());

  // Exactly 168 hours already counts as too old, so the limit itself belongs to the stale side.
  ads->wallClock = [&] { return *created + std::chrono::hours(168); };
  ads->RequestIconAd();
  // The request takes back the ready flag it had set before, so an ad is not offered while its
  // file is being replaced.
  EXPECT_FALSE(ads->isIconAdReady);
  Settle();
  EXPECT_EQ(Downloads(), (std::vector<std::string>{"/vantorads/ads/5/icon.png"}));
  EXPECT_TRUE(ads->isIconAdReady);
  EXPECT_EQ(ReadText(Root() / "5" / "icon.png"), "fetched");
  EXPECT_TRUE(harness->log().Contains("Orvanta: Ads download Complete."));
}

// A failed or cut download logs the failure, is not counted and leaves the older file
// whole, with no partial file beside it.
TEST_F(VantorAdsTest, FailedDownloadKeepsTheOlderFile) {
  struct Case {
    const char* what;
    std::function<void(httplib::Response&)> reply;
    const char* exactLine;  // nullptr: the transport's own text follows the failure text
  };
  const Case cases[] = {
      {"error status", [](httplib::Response& res) { res.status = 404; res.set_content("none", "text/plain"); },
       "Orvanta: Ads download Failed.HTTP/1.1 404 Not Found"},
      {"cut transfer",
       [](httplib::Response& res) {
         // Returning false from the provider ends the transfer after seven bytes, so the client
         // sees a body that breaks off and not a short but complete file.
         res.set_chunked_content_provider("application/octet-stream", [](std::size_t, httplib::DataSink& sink) {
           sink.write("partial", 7);
           return false;  // the connection drops before the body ends
         });
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reboot();
    server.Route("GET", "/vantorads/ads/5/v.mp4", [&](const httplib::Request&, httplib::Response& res) { c.reply(res); });
    WriteText(Root() / "5" / "v.mp4", "older video");
    VantorAds* ads = Imported({5}, {Entry(5, AdTypes::VIDEO, "5/v.mp4")});
    // Thirty days are 720 hours, well past the limit of 168, so the cached video is stale and a
    // download is really tried.
    ads->wallClock = [] { return std::chrono::system_clock::now() + std::chrono::hours(24 * 30); };
    ads->RequestVideoAd();
    Settle();
    EXPECT_FALSE(ads->isVideoAdReady);
    EXPECT_EQ(ads->videoFilesCounter, 0);
    EXPECT_EQ(ReadText(Root() / "5" / "v.mp4"), "older video");
    // The temporary file of the failed download must be gone as well, leaving just the older video
    // in the folder.
    EXPECT_EQ(Names(Root() / "5"), (std::vector<std::string>{"v.mp4"}));
    const auto lines = OrvantaLines();
    ASSERT_EQ(lines.size(), 1u);
    if (c.exactLine) {
      EXPECT_EQ(lines[0], c.exactLine);
    } else {
      EXPECT_EQ(lines[0].rfind(kFailed, 0), 0u) << lines[0];
      EXPECT_GT(lines[0].size(), std::string(kFailed).size()) << "the error text follows directly";
    }
  }
}

// A link from the server names a file inside the cache folder or nothing at all: each of
// these is a failed download, with nothing fetched, written, read or counted outside.
TEST_F(VantorAdsTest, HostileLinksAreRefusedAndNothingOutsideTheCacheIsTouched) {
  struct Case {
    const char* what;
    std::function<std::string(const fs::path& outside)> link;  // plants what it needs
    const char* reason;
  };
  const Case cases[] = {
      {"climbing out", [](const fs::path&) { return std::string("../outside.mp4"); }, "climbs out"},
      {"climbing out later", [](const fs::path&) { return std::string("5/../../outside.mp4"); }, "climbs out"},
      {"absolute path to a fresh file",
       [](const fs::path& o) {
         // A file written a moment ago would pass the age check. If the path were accepted, the ad
         // would turn ready without any download, which the ready flag below would show.
         WriteText(o / "fresh.mp4", "theirs");
         return (o / "fresh.mp4").string();
       },
       "absolute path"},
      {"backslashes", [](const fs::path&) { return std::string("5\\..\\..\\outside.mp4"); }, "backslash"},
      {"empty segment", [](const fs::path&) { return std::string("5//v.mp4"); }, "empty segment"},
      {"control character", [](const fs::path&) { return std::string("5/v\x01.mp4"); }, "control character"},
      {"planted folder link",
       [](const fs::path& o) {
         // The project folder itself becomes a link that leaves the cache. The text of the link
         // "5/v.mp4" is faultless, so the refusal has to come from looking at the folders on disk.
         fs::create_directory_symlink(o, VantorAds::CacheRoot() / "5");
         return std::string("5/v.mp4");
       },
       "symbolic link"},
      {"planted file link to a fresh file",
       [](const fs::path& o) {
         WriteText(o / "fresh.mp4", "theirs");
         fs::create_directories(VantorAds::CacheRoot() / "5");
         fs::create_symlink(o / "fresh.mp4", VantorAds::CacheRoot() / "5" / "v.mp4");
         return std::string("5/v.mp4");
       },
       "symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reboot();
    server.ClearLog();
    NewOutside();
    // Called after Reboot, because some cases plant links in the cache folder of the engine now
    // running.
    const std::string link = c.link(Outside());
    // Taken after the case has planted its files, so a difference later can only come from what
    // the engine did.
    const std::vector<std::string> before = Names(Outside());
    VantorAds* ads = Imported({5}, {Entry(5, AdTypes::VIDEO, link)});
    ads->RequestVideoAd();
    Settle();
    EXPECT_FALSE(ads->isVideoAdReady);
    // The refusal comes before the network: no request is sent for a link that may not be stored.
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(Names(Outside()), before);
    if (fs::exists(Outside() / "fresh.mp4")) {
      EXPECT_EQ(ReadText(Outside() / "fresh.mp4"), "theirs");
    }
    const auto lines = OrvantaLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(kFailed, 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
  }

  // The download routine itself writes only inside the cache folder.
  Reboot();
  NewOutside();
  VantorAds* ads = Imported({5}, {Entry(5, AdTypes::VIDEO, "5/v.mp4")});
  ServeCreative("x.mp4", "bytes");
  // Starts the routine directly with a target outside the cache, past the link checks that a
  // request makes. The address is served and would succeed, so the routine's own check of the
  // target is what stops the write.
  ads->StartRoutine(ads->AdDownloadHandler(server.Url("/vantorads/ads/x.mp4"), (Outside() / "x.mp4").string(),
                                           AdTypes::VIDEO, 1));
  Settle();
  EXPECT_TRUE(Names(Outside()).empty());
  EXPECT_TRUE(harness->log().Contains("Orvanta: Ads download Failed.the file lies outside the cache folder"));
}

// The cache folder is the data folder: a link that does not lead into a project folder
// would replace the save file or another file of the game with the server's bytes.
TEST_F(VantorAdsTest, LinksOutsideAProjectFolderAreRefusedAndTheGamesFilesStay) {
  // "SavedGame.json", "preferences.json" and "5" have no folder part, and "tmp" is not a number.
  // "007" and "+5" could be read as numbers but are not the plain spelling of an id, and
  // "./5/v.mp4" does not start with the project folder.
  for (const char* link : {"SavedGame.json", "preferences.json", "5", "tmp/v.mp4", "007/v.mp4", "+5/v.mp4", "./5/v.mp4"}) {
    SCOPED_TRACE(link);
    Reboot();
    server.ClearLog();
    WriteText(Root() / "SavedGame.json", "the player's progress");
    WriteText(Root() / "preferences.json", "the player's settings");
    // The bytes are on offer, so a link that slipped through would really be fetched and written;
    // the checks below do not pass just because the server had nothing to give.
    ServeCreative(link, "the server's bytes");
    VantorAds* ads = Imported({5}, {Entry(5, AdTypes::VIDEO, link)});
    ads->RequestVideoAd();
    Settle();
    EXPECT_FALSE(ads->isVideoAdReady);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(ReadText(Root() / "SavedGame.json"), "the player's progress");
    EXPECT_EQ(ReadText(Root() / "preferences.json"), "the player's settings");
    EXPECT_TRUE(harness->log().Contains("Orvanta: Ads download Failed.the file link names no file in a project folder"));
  }
}

// [SECTION] Rotation and requests

TEST_F(VantorAdsTest, RotationWalksTheShuffledListThenReshufflesWithTheNextSeed) {
  std::vector<CrossPromoURL> entries;
  for (int p : {5, 6, 7}) {
    entries.push_back(Entry(p, AdTypes::INTERSTITIAL, std::to_string(p) + "/a.png"));
    entries.push_back(Entry(p, AdTypes::ICON, std::to_string(p) + "/i.png"));
    // The files are cached in advance, so each request below turns ready at once and the rotation
    // can be followed without stepping frames.
    WriteText(Root() / std::to_string(p) / "a.png", "image");
    WriteText(Root() / std::to_string(p) / "i.png", "icon");
  }
  VantorAds* ads = Imported({5, 6, 7}, entries);
  std::vector<std::int32_t> expected{0, 1, 2};
  VantorUtils::Shuffle(expected, 2);  // the third list shuffled at start
  EXPECT_EQ(ads->InterstitialAds, expected);

  for (int position = 0; position < 3; ++position) {
    ads->RequestInterstitialAd();
    // The current value is a position in the shuffled list. The project behind it is found in two
    // steps: the list gives the index of the record, and the record gives the id.
    EXPECT_EQ(ads->currentInterstitial, position);
    EXPECT_TRUE(ads->isInterstitialAdReady);
  }
  EXPECT_EQ(ads->seedValue, 6);
  ads->RequestInterstitialAd();
  // The second shuffle starts from the order the first one left, not from 0, 1, 2. The expected
  // list is therefore shuffled again in place, with the seed 7 that follows the last seed of the
  // start-up.
  VantorUtils::Shuffle(expected, 7);
  EXPECT_EQ(ads->seedValue, 7);
  EXPECT_EQ(ads->currentInterstitial, 0);
  EXPECT_EQ(ads->InterstitialAds, expected);
  EXPECT_TRUE(Downloads().empty());

  // A list of one prepares its project every time, each time after the first taking a seed.
  VantorAds* single = Imported({5}, {Entry(5, AdTypes::ICON, "5/i.png")});
  // The first request finds position 0 unused and leaves the seed at 6. The second and third each
  // reach the end of the one-entry list and reshuffle, which takes the seeds 7 and 8.
  for (int seed : {6, 7, 8}) {
    single->RequestIconAd();
    EXPECT_EQ(single->currentIcon, 0);
    EXPECT_EQ(single->seedValue, seed);
  }
}

TEST_F(VantorAdsTest, ImagePositionsAreSharedBetweenInterstitialAndNative) {
  VantorAds* ads = Imported({5}, {Entry(5, AdTypes::ICON, "5/i.png"), Entry(5, AdTypes::INTERSTITIAL, "5/a.png"),
                                  Entry(5, AdTypes::INTERSTITIAL, "5/b.png")});
  WriteText(Root() / "5" / "i.png", "icon");
  WriteText(Root() / "5" / "a.png", "first");  // the second image is not cached yet
  ServeCreative("5/b.png", "second");

  ads->RequestInterstitialAd();
  // One counter per project serves both formats. It goes from -1 to 0 for the interstitial, to 1
  // for the native ad, and wraps to 0 on the third request because there are two images.
  EXPECT_EQ(ads->adData[0].interstitialFileCounter, 0);
  EXPECT_TRUE(ads->isInterstitialAdReady);
  ads->RequestNativeAd();
  EXPECT_EQ(ads->adData[0].interstitialFileCounter, 1);
  // Position 1 is b.png, which is not on disk, so the native ad has to wait for the download.
  EXPECT_FALSE(ads->isNativeAdReady);
  Settle();
  EXPECT_TRUE(ads->isNativeAdReady);
  EXPECT_EQ(Downloads(), (std::vector<std::string>{"/vantorads/ads/5/b.png"}));
  ads->RequestInterstitialAd();
  EXPECT_EQ(ads->adData[0].interstitialFileCounter, 0);
}

TEST_F(VantorAdsTest, AllFreshInterstitialVideoIsReadyBeforeItsRequestReturns) {
  VantorAds* ads = Imported({5}, {Entry(5, AdTypes::ICON, "5/i.png"), Entry(5, AdTypes::INTERSTITIAL, "5/a.png"),
                                  Entry(5, AdTypes::INTERSTITIALVIDEO, "5/iv.mp4")});
  // An interstitial video is prepared from three files: the icon, a large image and the video.
  // With all of them cached there is nothing to wait for, so no frame is stepped before the
  // checks.
  for (const char* f : {"i.png", "a.png", "iv.mp4"}) WriteText(Root() / "5" / f, "cached");
  ads->RequestInterstitialVideoAd();
  EXPECT_TRUE(ads->isInterstitialVideoAdReady);
  // The counter of finished files is back at 0 once the format is ready, so the next request
  // counts from the start.
  EXPECT_EQ(ads->interstitialVideoFilesCounter, 0);
  EXPECT_EQ(ads->adData[0].interstitialVideoCounter, 0);
  // The format also takes an image position, from the same counter that the interstitial and
  // native ads use.
  EXPECT_EQ(ads->adData[0].interstitialFileCounter, 0);
  EXPECT_TRUE(server.Requests().empty());
}

// A project in the interstitial-video list without a large image cannot be prepared: the
// missing file is a failed download and the format stays not ready.
TEST_F(VantorAdsTest, InterstitialVideoWithoutAnImageStaysNotReady) {
  VantorAds* ads = Imported({5}, {Entry(5, AdTypes::ICON, "5/i.png"), Entry(5, AdTypes::INTERSTITIALVIDEO, "5/iv.mp4")});
  // The icon and the video are cached, so the missing image is the one thing that can keep the
  // format from being ready.
  for (const char* f : {"i.png", "iv.mp4"}) WriteText(Root() / "5" / f, "cached");
  ads->RequestInterstitialVideoAd();
  Settle();
  EXPECT_FALSE(ads->isInterstitialVideoAdReady);
  EXPECT_EQ(OrvantaLines(), (std::vector<std::string>{"Orvanta: Ads download Failed.the project has no image"}));
  EXPECT_EQ(ads->GetPromoText(0), "") << "a project without messages draws none";
}

TEST_F(VantorAdsTest, PromoTextIsDrawnAnewFromTheProjectsMessages) {
  VantorAds* ads = AddEngine();
  ads->ImportCreativeList({5}, {Entry(5, AdTypes::ICON, "5/i.png")}, {{5, "first"}, {9, "other"}, {5, "second"}});
  std::set<std::string> drawn;
  // Two hundred draws make it practically certain that both messages turn up. The set also shows
  // that "other", which belongs to project 9, is not drawn.
  for (int i = 0; i < 200; ++i) drawn.insert(ads->GetPromoText(0));
  EXPECT_EQ(drawn, (std::set<std::string>{"first", "second"}));
  EXPECT_EQ(ads->GetPromoText(1), "") << "an index without a project draws nothing";
}

TEST_F(VantorAdsTest, VideoReadyIsRaisedOnceAfterTheVideoFormatIsReady) {
  VantorAds* ads = Imported({5}, {Entry(5, AdTypes::ICON, "5/i.png"), Entry(5, AdTypes::VIDEO, "5/v.mp4")});
  ServeCreative("5/v.mp4", "video");
  ServeCreative("5/i.png", "icon");
  std::vector<bool> readyWhenRaised;
  // Storing the flag at each call checks two things at once: the length of the list shows how
  // often the event was raised, and the value shows that the flag was set before it.
  VantorAds::OnVideoAdReady().Add({&readyWhenRaised, [&] { readyWhenRaised.push_back(ads->isVideoAdReady); }});
  ads->RequestIconAd();
  ads->RequestVideoAd();
  Settle();
  EXPECT_TRUE(ads->isIconAdReady);
  EXPECT_EQ(readyWhenRaised, (std::vector<bool>{true}));
}

TEST_F(VantorAdsTest, LeavingForAnySceneButTheMainMenuCancelsAWaitingVideo) {
  // Without a project id Initialize asks the backend nothing, but it still subscribes to scene
  // changes, which is the part this test needs.
  SharedUtils::ProjectID = -1;
  engine::SceneManager::Register("MainMenu", [] {});
  engine::SceneManager::Register("Level", [] {});
  VantorAds* ads = AddEngine();
  ads->Initialize();
  // This is the state of a video that was asked for before its file was ready: ShowVideoAd waits
  // on the event.
  VantorAds::OnVideoAdReady().Add({ads, &VantorAds::ShowVideoAd});
  ASSERT_TRUE(engine::SceneManager::LoadScene("MainMenu"));
  // The frames let the load take place and the change of scene reach its subscribers.
  harness->Step(2);
  EXPECT_EQ(VantorAds::OnVideoAdReady().Count(), 1);
  ASSERT_TRUE(engine::SceneManager::LoadScene("Level"));
  harness->Step(2);
  EXPECT_EQ(VantorAds::OnVideoAdReady().Count(), 0);
}

TEST_F(VantorAdsTest, HidingTheVideoCancelsAVideoStillOnItsWay) {
  SharedUtils::ProjectID = -1;
  VantorAds* ads = AddEngine();
  int others = 0;
  VantorAds::OnVideoAdReady().Add({&others, [&] { ++others; }});
  // Two listeners with different owners: hiding the video has to remove the one owned by the
  // engine and leave the other, so clearing the whole event would fail the last check.
  VantorAds::OnVideoAdReady().Add({ads, &VantorAds::ShowVideoAd});
  ads->DestroyAd(AdTypes::ICON);
  EXPECT_EQ(VantorAds::OnVideoAdReady().Count(), 2) << "only the video's own hiding cancels it";
  ads->DestroyAd(AdTypes::VIDEO);
  EXPECT_EQ(VantorAds::OnVideoAdReady().Count(), 1) << "the other listener stays";
}

// The class-wide event outlives the component: a destroyed engine is no longer called.
TEST_F(VantorAdsTest, DestroyedEngineLeavesTheClassWideEventAndSceneChanges) {
  SharedUtils::ProjectID = -1;
  // Counted before the engine exists, so the last check shows that destruction takes back the
  // subscription made by Initialize.
  const int sceneSubscribers = engine::SceneManager::activeSceneChanged().Count();
  VantorAds* ads = AddEngine();
  ads->Initialize();
  VantorAds::OnVideoAdReady().Add({ads, &VantorAds::ShowVideoAd});
  int others = 0;
  VantorAds::OnVideoAdReady().Add({&others, [&] { ++others; }});
  engine::DestroyImmediate(ads->gameObject());
  harness->Step();
  EXPECT_EQ(VantorAds::OnVideoAdReady().Count(), 1);
  // A listener left behind would now call into a destroyed component. The other listener must
  // still be reached, exactly once.
  VantorAds::OnVideoAdReady().Invoke();
  EXPECT_EQ(others, 1);
  EXPECT_EQ(engine::SceneManager::activeSceneChanged().Count(), sceneSubscribers);
}

// With every format on, one start fetches each file; the next start finds them all fresh
// and every format is ready without a single download.
TEST_F(VantorAdsTest, SecondStartIsReadyFromTheCacheWithoutDownloads) {
  // Four files are enough for the seven formats, because banner and native views reuse the icon,
  // the images and the interstitial video.
  const std::vector<CrossPromoURL> entries{
      Entry(5, AdTypes::ICON, "5/i.png"), Entry(5, AdTypes::INTERSTITIAL, "5/a.png"),
      Entry(5, AdTypes::VIDEO, "5/v.mp4"), Entry(5, AdTypes::INTERSTITIALVIDEO, "5/iv.mp4")};
  Serve(CatalogueReply({5}, {{5, "Play"}}), CreativeListReply(entries));
  for (const CrossPromoURL& e : entries) ServeCreative(e.FileLink, "bytes of " + e.FileLink);
  // Made by the test so that it outlives the first engine: the second start has to find the files
  // that the first one wrote.
  const fs::path dataDir = engine::MakeTempFolder("houseads-data-");
  auto ready = [](VantorAds* a) {
    return std::vector<bool>{a->isIconAdReady,  a->isBannerAdReady, a->isInterstitialAdReady,
                             a->isInterstitialVideoAdReady, a->isVideoAdReady, a->isNativeAdReady,
                             a->isNativeVideoAdReady};
  };
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    Reboot(dataDir);
    // Needed after each Reboot, which switches the formats off again. With them on, the start-up
    // itself requests each format.
    SwitchFormats(true);
    server.ClearLog();
    VantorAds* ads = AddEngine();
    ads->Initialize();
    // Stops at the frame in which start-up ends, where Settle would run on for more than a second.
    // That is what lets the second start prove that the formats are ready at that moment.
    harness->StepUntil(
        [&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return ads->isInitialized;
        },
        20000);
    if (start == 1) {
      EXPECT_EQ(ready(ads), std::vector<bool>(7, true)) << "ready as the start-up ends";
      EXPECT_TRUE(Downloads().empty());
    }
    Settle();
    EXPECT_EQ(ready(ads), std::vector<bool>(7, true));
    EXPECT_EQ(ReadText(dataDir / "5" / "iv.mp4"), "bytes of 5/iv.mp4");
  }
  // The engine must be gone before its data folder is deleted, or it could still use files there
  // while shutting down.
  harness.reset();
  fs::remove_all(dataDir);
}

}  // namespace
