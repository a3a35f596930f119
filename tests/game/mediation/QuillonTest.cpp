// The mediation wrapper as the game runs it: created by the game manager, started
// against a backend and a consent-lookup service on 127.0.0.1, over the real ad-network,
// analytics and social-network stand-ins.
#include "game/mediation/Quillon.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "engine/net/WebRequest.h"
#include "engine/render/Screen.h"
#include "engine/ui/UiTesting.h"
#include "game/core/AdsManager.h"
#include "game/core/BackendService.h"
#include "game/core/GameManager.h"
#include "game/core/LMRSettings.h"
#include "game/core/QNSettings.h"
#include "game/core/SharedUtils.h"
#include "game/houseads/VantorAds.h"
#include "game/mediation/ConsentDialogue.h"
#include "game/mediation/QN_Facebook.h"
#include "game/mediation/QN_GameAnalytics.h"
#include "game/mediation/QN_PrivacyConsent.h"
#include "sdks/adnetwork/AdNetwork.h"
#include "sdks/analytics/Analytics.h"
#include "sdks/social/Social.h"
#include "tests/support/CallMatchers.h"
#include "tests/support/HttpTestServer.h"

using adnetwork::AdNetwork;
using analytics::Analytics;
using testsupport::HttpReply;

namespace {

// The lookup and the ad-id request go to the same test server, so replies and counts are told
// apart by these paths.
constexpr const char* kLookup = "/getconfig/pubvendors";
const std::string kAdIdPath(BackendService::FetchServerAdIdsPath);
const std::string kNotInEEA = R"({"is_request_in_eea_or_unknown": false})";
const std::string kInEEA = R"({"is_request_in_eea_or_unknown": true})";
// A usable ad-id reply: the Google row sets a 45 s interval, the key comes with blanks.
const std::string kAdIds =
    std::string(R"({"Data":[{"Platform":"Google","BannerSize":3,"BannerPosition":1,"AdTimer":45}]})") + "\n" +
    R"({"Data":[{"Platform":"Google","Network":"ISKey","AdKey":" server-key "},)"
    R"({"Platform":"Google","Network":"GAGameKey","AdKey":"ga-game"},)"
    R"({"Platform":"Google","Network":"GASecretKey","AdKey":"ga-secret"},)"
    R"({"Platform":"Google","Network":"FBAppId","AdKey":"fb-app"}]})";
constexpr const char* kHouseAdsStart = "Orvanta: Initializing Crosspromo!";

// Every test starts from a fresh process state made by the constructor. Tests that loop over cases
// call Reboot again for each one, so no case sees the settings, logs or calls of the one before.
class QuillonTest : public ::testing::Test {
 protected:
  QuillonTest() { Reboot(); }
  // The harness goes first, while the framework state it may still use exists. The time scale is
  // put back because some tests slow the clock.
  ~QuillonTest() override {
    harness.reset();
    ResetFrameworkState();
    engine::Time::timeScale = 1;
  }
  // A new process: the game's registrations, the services pointed at the server, logs on.
  void Reboot() {
    // The old harness is dropped before the reset and before the next one is built; assigning
    // straight from make_unique would construct the new one while the old one was still alive.
    harness.reset();
    ResetFrameworkState();
    harness = std::make_unique<engine::Harness>();
    engine::Screen::SetResolution(1280, 720);
    ConsentDialogue::RegisterTemplates();
    Analytics::RegisterTemplate();
    Quillon::RegisterWithFramework();
    SharedUtils::EnableLogs = true;
    // The server outlives a reboot, so its request counts have to start from zero again for checks
    // such as "one lookup".
    server.ClearLog();
    LMRSettings& s = LMRSettings::Instance();
    s.BackendURL = s.ConsentLookupURL = server.Url("");
    // Ad loads take half a second of engine time, so running one second is enough for a load. A
    // rewarded video lasts two seconds, which a single frame does not reach and three seconds do.
    AdNetwork::Settings().loadSeconds = 0.5;
    AdNetwork::Settings().rewardedVideoSeconds = 2;
  }
  // The wrapper as the game manager's first access creates it.
  Quillon* Create() {
    // Called only for its side effect: the first access to the game manager creates the wrapper
    // returned below.
    GameManager::Instance();
    return Quillon::Instance();
  }
  // Frames until `done`; the server answers in wall time, far slower than virtual frames.
  bool Until(const std::function<bool()>& done) {
    // The 1 ms sleep after each unsuccessful look gives the server's reply time to arrive. These
    // frames advance engine time too, so a test that measures seconds after a start has to read
    // the clock instead of assuming zero.
    return harness->StepUntil(
        [&] {
          if (done()) return true;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return false;
        },
        20000);
  }
  // Initialize() through to the end of the start sequence (analytics is added just
  // before the network starts, on every path).
  void Start(Quillon* q) {
    // Replies must be set on the server before this call. The fatal check below only leaves this
    // helper, so after a timeout the calling test still carries on.
    q->Initialize();
    ASSERT_TRUE(Until([&] { return q->gameObject()->GetComponent<QN_GameAnalytics>() != nullptr; }));
    // One more frame after the analytics component appears, so the steps that follow it have run
    // before a test looks.
    harness->Step();
  }
  // A started wrapper with the usable reply, outside the EEA.
  Quillon* Started() {
    // The consent lookup is a GET and the ad-id request a POST; a reply is registered for one
    // method and path together.
    server.Reply("GET", kLookup, {200, kNotInEEA, "application/json"});
    server.Reply("POST", kAdIdPath, {.body = kAdIds});
    Quillon* q = Create();
    Start(q);
    return q;
  }
  // Index of the first log line containing `text` (-1: none).
  int LineOf(const std::string& text) {
    // The first match wins, so comparing two results gives the order in which the messages first
    // appeared.
    const auto& lines = harness->log().Lines();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].text.find(text) != std::string::npos) return int(i);
    return -1;
  }
  bool Logged(const std::string& text) { return harness->log().Contains(text); }
  // False means the button could not be clicked. After a click one frame runs, so that its effects
  // are in place when the test goes on.
  bool Click(const char* name) {
    if (!engine::ui::ClickButton(name)) return false;
    harness->Step();
    return true;
  }

  // Declared before the harness, so it is ready when the constructor calls Reboot and is destroyed
  // after the harness.
  testsupport::HttpTestServer server;
  std::unique_ptr<engine::Harness> harness;
};

// [SECTION] Creation and the start sequence

TEST_F(QuillonTest, TheGameManagerCreatesOneWrapperThatSurvivesAndLaterCopiesGo) {
  Quillon* q = Create();
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->gameObject()->name(), "Quillon");
  EXPECT_EQ(QN_Wrapper::Instance(), q);
  // A second object with the same component, as a reloaded scene would bring. The frame that
  // follows gives it time to remove itself before the objects are counted.
  engine::GameObject* copy = engine::GameObject::Create("Quillon");
  copy->AddComponent<Quillon>();
  harness->Step();
  EXPECT_EQ(Quillon::Instance(), q);
  EXPECT_EQ(engine::FindObjectsOfType<Quillon>().size(), 1u) << "the later copy destroyed its own object";
  EXPECT_FALSE(q->IsInitialized());
  EXPECT_TRUE(AdNetwork::Calls().empty()) << "nothing ad-related runs before Initialize";
}

TEST_F(QuillonTest, StartRunsConsentThenAdIdsThenNetworkThenHouseAds) {
  Quillon* q = Started();
  const int lookup = LineOf("Orvanta: Region Status : NotInEEA");
  const int mediation = LineOf("Orvanta: Initializing Mediation!");
  const int fetching = LineOf("Orvanta: Fetching mediation data from server !");
  const int fetched = LineOf("Orvanta: Mediation data fetched from server !");
  const int analyticsStart = LineOf("Orvanta: Initializing Analytics !");
  const int network = LineOf("AdNetwork: starting with the application key");
  const int house = LineOf(kHouseAdsStart);
  // A missing line yields -1. With the first index at least 0 and each later one strictly greater,
  // the chain proves that every message was logged as well as their order.
  EXPECT_GE(lookup, 0);
  EXPECT_LT(lookup, mediation);
  EXPECT_LT(mediation, fetching);
  EXPECT_LT(fetching, fetched);
  EXPECT_LT(fetched, analyticsStart);
  EXPECT_LT(analyticsStart, network);
  EXPECT_LT(network, house);
  ASSERT_NE(q->HouseAds(), nullptr);
  EXPECT_EQ(q->HouseAds()->gameObject(), q->gameObject()) << "the house-ad engine lives on the wrapper's object";

  EXPECT_TRUE(q->IsInitialized());
  EXPECT_EQ(q->MED_KEY, "server-key") << "the server's key, trimmed";
  EXPECT_TRUE(q->ConsentGiven);
  // The list is compared as a whole, in order: consent and the metadata flags come before Init.
  // The do_not_sell value is the opposite of consent, hence "false" here.
  EXPECT_TRUE(testsupport::CallsAre(AdNetwork::Calls(), {{"SetConsent", {"true"}},
                                                         {"SetMetaData", {"do_not_sell", "false"}},
                                                         {"SetMetaData", {"is_child_directed", "false"}},
                                                         {"SetMetaData", {"AdColony_COPPA", "false"}},
                                                         {"SetMetaData", {"AppLovin_AgeRestrictedUser", "false"}},
                                                         {"Init", {"server-key"}}}))
      << "no integration check with Validation off, and no banner or interstitial requested at start";
  // Init being called and the network reporting itself ready are separate events, so the second
  // one is waited for.
  EXPECT_TRUE(Until([] { return AdNetwork::IsInitialized(); }));
  // Analytics and the social network started with the keys the import handed them.
  EXPECT_TRUE(Analytics::IsInitialized());
  // Index 0 is the same platform slot that other tests fill by hand with SetPlatformKeys; here the
  // ad-id reply filled it.
  EXPECT_EQ(Analytics::Keys(0).gameKey, "ga-game");
  EXPECT_NE(q->gameObject()->GetComponent<QN_Facebook>(), nullptr);
  EXPECT_TRUE(social::Social::IsInitialized());
  EXPECT_EQ(social::Social::Activations(), 1);
  EXPECT_EQ(server.Count(kLookup), 1);
  EXPECT_EQ(server.Count(kAdIdPath), 1);

  q->Initialize();
  harness->Step();
  EXPECT_EQ(server.Count(kLookup), 1) << "a second Initialize finds the consent component and does nothing";
}

TEST_F(QuillonTest, EveryAdIdFaultStillStartsTheNetworkWithTheShippedKey) {
  struct Case {
    const char* name;
    HttpReply reply;
    const char* logged;
  };
  // A usable reply has two lines, each a JSON object whose Data is an array. "one line" is valid
  // JSON but lacks the second line, and "wrong shape" has both lines but an object where the first
  // array belongs.
  const Case cases[] = {
      {"refusal", {.body = "Invalid Signature"}, "Orvanta: Invalid Signature"},
      {"no data", {.body = "No Data"}, "Orvanta: Mediation data is not available on the server for this project!"},
      {"one line", {.body = R"({"Data":[]})"}, "could not be read"},
      {"not JSON", {.body = "<html>\n</html>"}, "could not be read"},
      {"wrong shape", {.body = "{\"Data\":{}}\n{\"Data\":[]}"}, "could not be read"},
      {"server error", {.status = 500, .body = "oops"}, "Orvanta: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reboot();
    server.Reply("GET", kLookup, {200, kNotInEEA, "application/json"});
    server.Reply("POST", kAdIdPath, c.reply);
    Quillon* q = Create();
    // Read before the start, so it is the key as shipped and not something a reply could have
    // changed.
    const std::string shippedKey = QNSettings::GetMediationKey_Google();
    Start(q);
    EXPECT_TRUE(Logged(c.logged));
    EXPECT_FALSE(Logged("Mediation data fetched from server !"));
    EXPECT_TRUE(q->IsInitialized());
    EXPECT_EQ(q->MED_KEY, shippedKey);
    // A usable reply would have set 45, as in kAdIds, so 20 shows that nothing was imported.
    EXPECT_EQ(q->AdTimer(), 20.0f) << "the shipped interval stays";
    EXPECT_TRUE(AdNetwork::Calls().Has("Init"));
    EXPECT_TRUE(Logged(kHouseAdsStart));
  }
}

TEST_F(QuillonTest, AnEmptyKeyStopsTheNetworkButHouseAdsAndAnalyticsStillStart) {
  server.Reply("GET", kLookup, {200, kNotInEEA, "application/json"});
  // A usable reply without a key for the build's platform replaces the shipped one.
  server.Reply("POST", kAdIdPath,
               {.body = "{\"Data\":[]}\n{\"Data\":[{\"Platform\":\"Apple\",\"Network\":\"ISKey\",\"AdKey\":\"a\"}]}"});
  Quillon* q = Create();
  bool announced = false;
  // The event is static and the lambda captures a local by reference, so the same delegate is kept
  // and removed again before the test ends.
  auto onInit = engine::Delegate<>(this, [&announced] { announced = true; });
  Quillon::OnMediationInitialized += onInit;
  Start(q);
  Quillon::OnMediationInitialized -= onInit;
  // Start still returns normally here, because it waits for the analytics component, which is
  // added even when the network is not started.
  EXPECT_FALSE(q->IsInitialized());
  EXPECT_FALSE(announced);
  EXPECT_TRUE(Logged("Orvanta: Mediation key is empty. Aborting initialization !"));
  EXPECT_TRUE(AdNetwork::Calls().empty()) << "the network is not touched";
  EXPECT_TRUE(Logged(kHouseAdsStart));
  EXPECT_NE(q->gameObject()->GetComponent<QN_GameAnalytics>(), nullptr);

  // The placement policy keeps refusing and nudges the wrapper, which does nothing more.
  EXPECT_TRUE(AdsManager::ShowAds(PlacementNames::LevelComplete));
  EXPECT_TRUE(Logged("Lumora: Quillon Instance Not Initialized !"));
  harness->Step();
  // Still the one lookup from the start: the nudge did not run the sequence again.
  EXPECT_EQ(server.Count(kLookup), 1);
}

TEST_F(QuillonTest, ConsentInTheEEAWaitsForTheDialogAndItsAnswerReachesTheNetwork) {
  struct Case {
    const char* button;
    bool consent;
  };
  // Closing the dialog counts as a refusal, accepting it as consent. Both answers let the start go
  // on; only the values passed to the network differ.
  for (const Case c : {Case{"CloseConsentDialogue", false}, Case{"AcceptConsentStatus", true}}) {
    SCOPED_TRACE(c.button);
    Reboot();
    // Set after Reboot, which resets the settings, and before the wrapper is created. It adds the
    // ValidateIntegration call expected below.
    QNSettings::Instance().Validation = true;
    server.Reply("GET", kLookup, {200, kInEEA, "application/json"});
    server.Reply("POST", kAdIdPath, {.body = kAdIds});
    Quillon* q = Create();
    // Start is not used here, as it would wait for analytics, which cannot come until the dialog
    // has been answered.
    q->Initialize();
    auto* privacy = q->gameObject()->GetComponent<QN_PrivacyConsent>();
    ASSERT_TRUE(Until([&] { return privacy->Dialog() != nullptr; }));
    // A further second with the dialog open gives a start that does not wait for the answer time
    // to show itself.
    harness->RunSeconds(1);
    EXPECT_FLOAT_EQ(engine::Time::timeScale, 0.001f);
    EXPECT_EQ(server.Count(kAdIdPath), 0) << "no ad-id request while the dialog is up";
    EXPECT_FALSE(q->IsInitialized());

    ASSERT_TRUE(Click(c.button));
    ASSERT_TRUE(Until([&] { return q->gameObject()->GetComponent<QN_GameAnalytics>() != nullptr; }));
    EXPECT_FLOAT_EQ(engine::Time::timeScale, 1.0f);
    EXPECT_EQ(q->ConsentGiven, c.consent);
    EXPECT_EQ(AdNetwork::Consent(), c.consent);
    // Refused consent turns do_not_sell on: false consent gives "true", true consent gives
    // "false".
    EXPECT_EQ(AdNetwork::MetaData("do_not_sell"), c.consent ? "false" : "true");
    const std::vector<std::string> names = AdNetwork::Calls().Names();
    // Fatal, because the index size - 2 would wrap around on a shorter list.
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], "ValidateIntegration") << "with Validation on, checked just before the start";
    EXPECT_EQ(names.back(), "Init");

    // Reopened from the menu and accepted: only the flag changes; the network keeps what
    // it was started with.
    q->ShowConsentDialogue();
    // The dialog slows the game again when reopened. In the refused round the flag then flips from
    // false to true, while the Init count stays at 1, so the network is not told.
    EXPECT_FLOAT_EQ(engine::Time::timeScale, 0.001f);
    ASSERT_TRUE(Click("AcceptConsentStatus"));
    EXPECT_TRUE(q->ConsentGiven);
    EXPECT_EQ(AdNetwork::Calls().Count("Init"), 1);
    EXPECT_EQ(server.Count(kAdIdPath), 1);
  }
}

TEST_F(QuillonTest, AFailedConsentLookupCountsAsConsentAndTheStartGoesOn) {
  // A server error leaves the region unknown, and the wrapper then takes consent as given without
  // showing the dialog.
  server.Reply("GET", kLookup, {500, "down", "text/plain"});
  server.Reply("POST", kAdIdPath, {.body = kAdIds});
  Quillon* q = Create();
  Start(q);
  EXPECT_TRUE(Logged("Orvanta: Region Status : Validate EEA region status via Google service error: "));
  // The result is also stored in the player preferences, not just held in the wrapper.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("ConsentGiven"), 1);
  EXPECT_TRUE(q->IsInitialized());
  EXPECT_EQ(AdNetwork::Consent(), true);
}

// [SECTION] Pacing

TEST_F(QuillonTest, ThePacingGateCountsRealTimeFromCreationAndFromEveryReset) {
  // Times within a case must rise, as each step runs the engine forward from where the previous
  // one ended.
  struct Step {
    double at;             // real seconds since creation
    const char* action;    // "reset", "pause", or "" (only look)
    bool open;             // the gate right after
  };
  struct Case {
    const char* name;
    bool enabled;
    std::vector<Step> steps;
  };
  // The wait is 20 s. A reset at 40 opens the gate at 60, so 59 is closed and 61 open. With resets
  // at 25 and 30 the first wait ends at 45, so 46 is open; had the second reset restarted the
  // wait, the gate would stay closed until 50.
  const Case cases[] = {
      {"opens at 20 s", true, {{5, "", false}, {19.9, "", false}, {21, "", true}}},
      {"paused game", true, {{0.1, "pause", false}, {21, "", true}}},
      {"closed at 40 s", true, {{40, "reset", false}, {59, "", false}, {61, "", true}}},
      // A running wait is not cancelled: the first reset's wait opens the gate.
      {"two resets 5 s apart", true, {{25, "reset", false}, {30, "reset", false}, {44, "", false}, {46, "", true}}},
      {"pacing off", false, {{0.1, "", true}, {1, "reset", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reboot();
    // Set before Create, because the first wait begins when the wrapper is created.
    QNSettings::Instance().EnableTimer = c.enabled;
    Quillon* q = Create();
    const double start = engine::Time::unscaledTime;
    for (const Step& s : c.steps) {
      SCOPED_TRACE(s.at);
      // Runs only the time still left to the step's mark, so overshoot from earlier steps does not
      // add up.
      harness->RunSeconds(start + s.at - engine::Time::unscaledTime);
      if (std::string(s.action) == "reset") q->ResetAdTimer();
      // The game clock almost stops, yet the gate must still open at 21 s; a wait on scaled time
      // would keep it closed.
      if (std::string(s.action) == "pause") engine::Time::timeScale = LMRSettings::GetPauseTimeScale();
      EXPECT_EQ(q->CanShowAd(), s.open);
    }
    // Undoes the pause, so the next case starts at normal speed.
    engine::Time::timeScale = 1;
  }
}

TEST_F(QuillonTest, AClosedGateRefusesEveryInterstitialWithItsMessage) {
  Quillon* q = Create();
  // Five seconds is well inside the 20 s wait that began at creation.
  harness->RunSeconds(5);
  EXPECT_FALSE(q->ShowInterstitial());
  EXPECT_TRUE(Logged("Orvanta: Cannot show interstitial before 30 seconds !"));
  EXPECT_FALSE(q->ShowCrosspromoInterstitial());
  EXPECT_FALSE(q->ShowCrosspromoInterstitialVideo());
  // The two crosspromo calls share one message, so it is counted instead of merely looked for.
  EXPECT_EQ(harness->log().Count("Orvanta: Cannot show crosspromo interstitial before 30 seconds !"), 2);
  EXPECT_TRUE(AdNetwork::Calls().empty()) << "a closed gate asks nothing of the network";
}

// A house show answers what the engine did: a format flagged ready whose ad cannot be
// shown (here: nothing in its rotation, as when its files have gone) answers false, so
// the placement policy falls back to a network interstitial.
TEST_F(QuillonTest, HouseShowsAnswerWhetherTheEngineShowedTheAd) {
  Quillon* q = Started();
  // Gets past the wait from creation, so a refusal below cannot come from the pacing gate.
  harness->RunSeconds(21);
  ASSERT_TRUE(q->CanShowAd());
  VantorAds* ads = q->HouseAds();
  ASSERT_NE(ads, nullptr);
  struct Case {
    const char* name;
    // A pointer to the engine's ready flag, so one loop can raise and lower a different flag for
    // each format.
    bool VantorAds::*ready;
    std::function<bool()> show;
  };
  const Case cases[] = {
      {"interstitial", &VantorAds::isInterstitialAdReady, [&] { return q->ShowCrosspromoInterstitial(); }},
      {"interstitial video", &VantorAds::isInterstitialVideoAdReady,
       [&] { return q->ShowCrosspromoInterstitialVideo(); }},
      {"native", &VantorAds::isNativeAdReady, [&] { return q->ShowCrosspromoNativeAd(); }},
      {"native at a position", &VantorAds::isNativeAdReady,
       [&] { return q->ShowCrosspromoNativeAdWithPosition(10, 20); }},
      {"native video", &VantorAds::isNativeVideoAdReady, [&] { return q->ShowCrosspromoNativeVideoAd(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag is forced both ways to tell the two refusals apart: first the format is not ready,
    // then it is ready but the engine has nothing to show. It is lowered again so that the next
    // case starts without it.
    ads->*c.ready = false;
    EXPECT_FALSE(c.show()) << "not ready";
    ads->*c.ready = true;
    EXPECT_FALSE(c.show()) << "ready, but no ad to show";
    ads->*c.ready = false;
  }
}

TEST_F(QuillonTest, TheImportedIntervalAppliesToWaitsStartedAfterIt) {
  Quillon* q = Started();  // created with 20 s; the reply brings 45 s
  EXPECT_EQ(q->AdTimer(), 45.0f);
  // The start has already used up some engine time, so this runs to 21 s on the clock and not for
  // 21 s more.
  harness->RunSeconds(21 - engine::Time::unscaledTime);
  EXPECT_TRUE(q->CanShowAd()) << "the wait started at creation keeps its 20 s";
  q->ResetAdTimer();
  // The new wait lasts 45 s: closed after 44, open after 46. With the old 20 s it would already be
  // open at the first look.
  harness->RunSeconds(44);
  EXPECT_FALSE(q->CanShowAd());
  harness->RunSeconds(2);
  EXPECT_TRUE(q->CanShowAd());
}

// [SECTION] Network ads

TEST_F(QuillonTest, ABannerIsRequestedByTheFirstShowKeptHiddenWhenLoadedAndRenewedWhenHidden) {
  Quillon* q = Started();
  int loadedEvents = 0;
  auto onLoaded = engine::Delegate<>(this, [&loadedEvents] { ++loadedEvents; });
  Quillon::OnBannerAdLoaded += onLoaded;
  // With no banner loaded, the show turns into a request and nothing appears on screen.
  q->ShowBanner();
  EXPECT_TRUE(Logged("Orvanta: Requesting Banner."));
  EXPECT_EQ(AdNetwork::Calls().Named("LoadBanner"), (std::vector<sdks::Call>{{"LoadBanner", {"Banner", "Top"}}}))
      << "size and position from the imported Google row";
  EXPECT_FALSE(q->IsBannerLoaded());
  // Longer than the half-second load, so the banner has arrived and the loaded event has fired
  // once.
  harness->RunSeconds(1);
  EXPECT_TRUE(q->IsBannerLoaded());
  EXPECT_EQ(loadedEvents, 1);
  EXPECT_FALSE(AdNetwork::IsBannerShown()) << "a loaded banner stays hidden until shown";
  EXPECT_TRUE(q->IsBannerAvailable());

  // The same call as before, but with a banner loaded it now takes the showing path.
  q->ShowBanner();
  EXPECT_TRUE(Logged("Orvanta: Showing Banner."));
  EXPECT_TRUE(AdNetwork::IsBannerShown());

  q->HideBanner();
  const std::vector<std::string> names = AdNetwork::Calls().Names();
  ASSERT_GE(names.size(), 2u);
  // Hiding destroys the banner instead of keeping it, so the order matters: the old one is
  // destroyed, then the next is requested.
  EXPECT_EQ(names[names.size() - 2], "DestroyBanner");
  EXPECT_EQ(names.back(), "LoadBanner") << "a fresh hidden banner is asked for at once";
  EXPECT_FALSE(AdNetwork::IsBannerShown());
  // The replacement was only just requested and needs its half second.
  EXPECT_FALSE(q->IsBannerLoaded());
  Quillon::OnBannerAdLoaded -= onLoaded;
}

TEST_F(QuillonTest, AnInterstitialIsLoadedByTheFirstShowShownByTheNextAndRenewedWhenClosed) {
  // Turns pacing off before the wrapper exists, so that only the loading state decides whether an
  // interstitial shows.
  QNSettings::Instance().EnableTimer = false;
  Quillon* q = Started();
  EXPECT_FALSE(q->ShowInterstitial()) << "nothing loaded: requested instead";
  EXPECT_TRUE(AdNetwork::Calls().Has("LoadInterstitial"));
  EXPECT_FALSE(AdNetwork::Calls().Has("ShowInterstitial"));
  harness->RunSeconds(1);
  EXPECT_TRUE(q->IsInterstitialLoaded());
  EXPECT_TRUE(Logged("Orvanta: Interstitial Loaded."));

  // The return value tells a caller whether an ad was really shown: false for the request above,
  // true now.
  EXPECT_TRUE(q->ShowInterstitial());
  harness->Step();
  EXPECT_EQ(AdNetwork::Shown(), adnetwork::ShownAd::Interstitial);
  ASSERT_TRUE(Click("CloseButton"));
  EXPECT_EQ(AdNetwork::Shown(), adnetwork::ShownAd::None);
  // One load came from the first show and one from the close. The second has not finished yet, so
  // the wrapper reports nothing loaded below.
  EXPECT_EQ(AdNetwork::Calls().Count("LoadInterstitial"), 2) << "every close asks for the next one";
  EXPECT_TRUE(AdNetwork::Delivered().Has("InterstitialClosed"));
  EXPECT_FALSE(q->IsInterstitialLoaded());
}

TEST_F(QuillonTest, ARewardedVideoWatchedToTheEndCompletesAndOneClosedEarlyDoesNot) {
  Quillon* q = Started();
  int completed = 0;
  auto onCompleted = engine::Delegate<>(this, [&completed] { ++completed; });
  Quillon::OnRewardedVideoCompleted += onCompleted;
  // The test never asks for a rewarded video to be loaded; after the start it only waits for one
  // to become available.
  ASSERT_TRUE(Until([&] { return q->IsRewardedVideoAvailable(); }));
  EXPECT_TRUE(q->LastRewardedAvailability());
  EXPECT_TRUE(Logged("Orvanta: RewardedVideo Loaded."));

  q->ShowRewardedVideo();
  harness->Step();
  ASSERT_EQ(AdNetwork::Shown(), adnetwork::ShownAd::RewardedVideo);
  // Only one frame of the two-second video has run, so closing it now earns no completion.
  ASSERT_TRUE(Click("CloseButton"));
  EXPECT_EQ(completed, 0) << "closed before the countdown ended";

  // The first show used up the video, so the next one has to become available before it can be
  // shown.
  ASSERT_TRUE(Until([&] { return q->IsRewardedVideoAvailable(); }));
  q->ShowRewardedVideo();
  harness->RunSeconds(3);
  ASSERT_TRUE(Click("CloseButton"));
  EXPECT_EQ(completed, 1);
  EXPECT_TRUE(Logged("Orvanta: RewardedVideo completed."));
  Quillon::OnRewardedVideoCompleted -= onCompleted;

  q->ShowRewardedVideo();  // none available right after a show: nothing happens
  EXPECT_EQ(AdNetwork::Calls().Count("ShowRewardedVideo"), 2);
}

TEST_F(QuillonTest, ThePauseReachesTheNetworkOnlyOnceItStarted) {
  Quillon* q = Create();
  // The wrapper exists but has not been started, so the pause is not passed on. After the start
  // the same broadcast reaches the network exactly once, which also shows that the early one was
  // not kept for later.
  harness->engine().BroadcastApplicationPause(true);
  EXPECT_FALSE(AdNetwork::Calls().Has("OnApplicationPause"));
  Start(q);
  harness->engine().BroadcastApplicationPause(true);
  EXPECT_EQ(AdNetwork::Calls().Named("OnApplicationPause"), (std::vector<sdks::Call>{{"OnApplicationPause", {"true"}}}));
  (void)q;
}

// [SECTION] Analytics

TEST_F(QuillonTest, EventsAreDroppedBeforeTheAnalyticsStartAndReportedAfterIt) {
  Quillon* q = Create();
  // These two are dropped, not queued: the list of sent events below begins with the MainMenu
  // scene and has no entry for level 3.
  q->LevelStartEvent(3);
  q->CrossPromoAdDisplayed(AdTypes::ICON, "Boat Racer");
  EXPECT_TRUE(Analytics::Calls().empty());

  // In a full start the ad-id reply supplies the keys. Here analytics is started directly, so the
  // test sets them itself and needs no server reply.
  analytics::Analytics::SetPlatformKeys(0, "game", "secret");
  q->StartAnalytics();
  EXPECT_TRUE(Logged("Orvanta: Initializing Analytics !"));
  EXPECT_TRUE(Analytics::IsInitialized());
  EXPECT_NE(engine::GameObject::Find("GameAnalytics"), nullptr) << "the SDK's object, under the wrapper's";
  // Without a level the event carries just the scene name; with one, the level follows as a third
  // value.
  q->SceneLoadEvent("MainMenu");
  q->SceneLoadEvent("GamePlay", 4);
  q->LevelStartEvent(4);
  q->LevelWinEvent(7);
  q->LevelFailedEvent(5);
  EXPECT_TRUE(testsupport::CallsAre(Analytics::Sent(), {{"AddProgressionEvent", {"Start", "MainMenu"}},
                                                        {"AddProgressionEvent", {"Start", "GamePlay", "4"}},
                                                        {"AddProgressionEvent", {"Start", "4"}},
                                                        {"AddProgressionEvent", {"Complete", "7"}},
                                                        {"AddProgressionEvent", {"Fail", "5"}}}));
  for (const char* line : {"Orvanta: GameAnalytics: Scene Started -> Scene Name : MainMenu",
                           "Orvanta: GameAnalytics: Scene Started -> Scene Name : GamePlay | Level : 4",
                           "Orvanta: GameAnalytics: Level Start -> Level : 4",
                           "Orvanta: GameAnalytics: Level Win -> Level : 7",
                           "Orvanta: GameAnalytics: Level Fail -> Level : 5"})
    EXPECT_TRUE(Logged(line)) << line;

  q->StartAnalytics();  // a second start adds nothing
  EXPECT_EQ(q->gameObject()->GetComponents<QN_GameAnalytics>().size(), 1u);
}

TEST_F(QuillonTest, HouseAdReportsMapEachKindToItsAnalyticsType) {
  Quillon* q = Create();
  analytics::Analytics::SetPlatformKeys(0, "game", "secret");
  q->StartAnalytics();
  struct Case {
    AdTypes kind;
    bool clicked;
    const char* type;  // "": no event
  };
  // Icon and banner share one type, as do the two interstitial kinds and the two native kinds. A
  // rewarded ad has no type here and must send no event.
  const Case cases[] = {
      {AdTypes::ICON, false, "Banner"},          {AdTypes::BANNER, true, "Banner"},
      {AdTypes::INTERSTITIAL, false, "Interstitial"}, {AdTypes::INTERSTITIALVIDEO, true, "Interstitial"},
      {AdTypes::NATIVE, false, "OfferWall"},     {AdTypes::NATIVEVIDEO, false, "OfferWall"},
      {AdTypes::VIDEO, true, "Video"},           {AdTypes::REWARDED, false, ""},
  };
  for (const Case& c : cases) {
    const std::string kind = EnumName(c.kind);
    SCOPED_TRACE(kind);
    // Events pile up over the loop, so each case looks at the entry added after this size.
    const std::size_t before = Analytics::Sent().size();
    if (c.clicked)
      q->CrossPromoAdClicked(c.kind, "Boat Racer");
    else
      q->CrossPromoAdDisplayed(c.kind, "Boat Racer");
    std::string lower = kind;
    // The cast matters: tolower is undefined for a negative char.
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    // True for a non-empty type, as the first character of "" is the terminator.
    if (*c.type) {
      ASSERT_EQ(Analytics::Sent().size(), before + 1);
      // The placement is a fixed prefix plus the kind in lower case, so a kind named ICON gives
      // "vantoradicon".
      EXPECT_EQ(Analytics::Sent()[before],
                (sdks::Call{"AddAdEvent", {c.clicked ? "Clicked" : "Show", c.type, "vantorad" + lower, "Boat Racer"}}));
    } else {
      EXPECT_EQ(Analytics::Sent().size(), before);
    }
    // The log line is written for every kind, even the rewarded one that sends no event, and keeps
    // the kind's original capitals.
    EXPECT_TRUE(Logged("Orvanta: GameAnalytics: VantorAds [" + kind + "] : " + (c.clicked ? "Clicked" : "Displayed") +
                       " -> Application Name : Boat Racer Platform: Google"));
  }
}

TEST_F(QuillonTest, WithoutTheAnalyticsObjectAnalyticsStaysOff) {
  // Done by hand instead of through Reboot, which would register the analytics template whose
  // absence is tested here.
  harness.reset();
  ResetFrameworkState();
  harness = std::make_unique<engine::Harness>();  // nothing registered under the SDK's path
  Quillon::RegisterWithFramework();
  Quillon* q = Create();
  // Keys are supplied, so the missing object is what keeps analytics off.
  analytics::Analytics::SetPlatformKeys(0, "game", "secret");
  q->StartAnalytics();
  // The failure is logged at error level and the call returns normally.
  EXPECT_TRUE(harness->log().Contains(engine::LogLevel::Error, "analytics stays off"));
  EXPECT_FALSE(Analytics::IsInitialized());
}

}  // namespace
