/*
 * Drives the static AdNetwork interface on a headless engine and checks the events, objects,
 * settings and log lines that result. The fixture's listeners turn each event into a string in one
 * shared vector; tests advance simulated time with Step and RunSeconds, then compare that vector
 * with literal strings. The network's state outlives a single test, so it is reset around each
 * one, and the listeners are subscribed again after every such reset. The later tests build
 * engines of their own or read back the JSON-lines file that the network writes in the harness's
 * data directory.
 */
#include "sdks/adnetwork/AdNetwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "engine/render/Screen.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiTesting.h"
#include "tests/support/CallMatchers.h"

using adnetwork::AdError;
using adnetwork::AdNetwork;
using adnetwork::BannerPosition;
using adnetwork::BannerSize;
using adnetwork::Placement;
using adnetwork::ShownAd;

namespace {

// A fresh network on a fresh engine; every event it raises lands in `events`, in order,
// with the frame it arrived in.
class AdNetworkTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the harness's engine already exists when the
  // resolution is set and the network is reset.
  AdNetworkTest() {
    engine::Screen::SetResolution(1280, 720);
    Fresh();
  }
  // The network is static and its delegates capture this fixture, so it is reset here, before the
  // members go. The time scale is static too, and one test lowers it to 0.01.
  ~AdNetworkTest() override {
    AdNetwork::Reset();
    engine::Time::timeScale = 1;
  }

  // The network of a fresh process, with short loads and the listeners subscribed.
  void Fresh() {
    // Reset has to come first: it discards settings and listeners, so whatever is set or
    // subscribed before it would be lost.
    AdNetwork::Reset();
    events.clear();
    // The tests pick their time windows around this value: 0.3 s is still inside a load, 0.6 s or
    // 1 s is past it.
    AdNetwork::Settings().loadSeconds = 0.5;
    // With 3 s, a video watched for 3.5 s earns its reward and one watched for 1.5 s does not.
    AdNetwork::Settings().rewardedVideoSeconds = 3;
    adnetwork::AdEvents& e = AdNetwork::Events();
    Listen(e.onInitializationCompleted, "InitializationCompleted");
    ListenError(e.onInitializationFailed, "InitializationFailed");
    Listen(e.onBannerLoaded, "BannerLoaded");
    ListenError(e.onBannerLoadFailed, "BannerLoadFailed");
    Listen(e.onInterstitialReady, "InterstitialReady");
    ListenError(e.onInterstitialLoadFailed, "InterstitialLoadFailed");
    Listen(e.onInterstitialOpened, "InterstitialOpened");
    Listen(e.onInterstitialClosed, "InterstitialClosed");
    ListenError(e.onInterstitialShowFailed, "InterstitialShowFailed");
    e.onRewardedVideoAvailabilityChanged.Add(engine::Delegate<bool>(this, [this](bool available) {
      events.push_back(std::string("RewardedVideoAvailabilityChanged(") + (available ? "true" : "false") + ")");
    }));
    Listen(e.onRewardedVideoOpened, "RewardedVideoOpened");
    Listen(e.onRewardedVideoClosed, "RewardedVideoClosed");
    // The placement is flattened to its name, reward name and amount, for example
    // "RewardedVideoRewarded(DefaultRewardedVideo, Coins, 1)".
    e.onRewardedVideoRewarded.Add(engine::Delegate<const Placement&>(this, [this](const Placement& p) {
      events.push_back("RewardedVideoRewarded(" + p.placementName + ", " + p.rewardName + ", " +
                       std::to_string(p.rewardAmount) + ")");
    }));
    ListenError(e.onRewardedVideoShowFailed, "RewardedVideoShowFailed");
  }

  // The lambda keeps its own copy of the name, because it runs long after this call has returned.
  void Listen(engine::Event<>& event, std::string name) {
    event.Add(engine::Delegate<>(this, [this, name] { events.push_back(name); }));
  }
  void ListenError(engine::Event<const AdError&>& event, std::string name) {
    // Code and description both go into the string, for example "InterstitialShowFailed(1004, No
    // interstitial is loaded)", so one comparison checks the event and its reason.
    event.Add(engine::Delegate<const AdError&>(
        this, [this, name](const AdError& e) { events.push_back(name + "(" + std::to_string(e.code) + ", " + e.description + ")"); }));
  }

  // The network started and answered.
  void Start() {
    // The answer to Init arrives in the next frame, hence the step before the check. The
    // completion event is then cleared, so tests start from an empty list.
    AdNetwork::Init("test-app-key");
    h.Step();
    // A failed ASSERT leaves only this helper; the calling test carries on with the failure
    // recorded.
    ASSERT_TRUE(AdNetwork::IsInitialized());
    events.clear();
  }

  // The events raised while running `seconds` more.
  std::vector<std::string> EventsWithin(double seconds) {
    // Clearing first means that events already raised inside an earlier call are lost here. Tests
    // that care about those check `events` before calling this. The result is a copy, and the same
    // events also stay in `events`.
    events.clear();
    h.RunSeconds(seconds);
    return events;
  }

  // Presses the button and runs one frame, so that events due in the next frame have arrived on
  // return. True does not prove that the button's handler ran: a button covered by an ad also
  // gives true.
  bool Click(const std::string& name) {
    if (!engine::ui::ClickButton(name)) return false;
    h.Step();
    return true;
  }

  // A missing object gives a zero rectangle, which then fails the size checks. An object that is
  // found must carry a UiRect.
  static engine::Rect ScreenRectOf(const std::string& name) {
    engine::GameObject* o = engine::GameObject::Find(name);
    return o ? o->GetComponent<engine::UiRect>()->screenRect() : engine::Rect{};
  }

  // A missing object and one without a Text both give an empty string, so a comparison fails with
  // a readable message instead of crashing the test.
  static std::string TextOf(const std::string& name) {
    engine::GameObject* o = engine::GameObject::Find(name);
    engine::Text* t = o ? o->GetComponent<engine::Text>() : nullptr;
    return t ? t->text() : "";
  }

  // Both members outlive the destructor's body, so its Reset runs while the engine and the event
  // list still exist.
  engine::Harness h;
  std::vector<std::string> events;
};

using Events = std::vector<std::string>;

// [SECTION] Start

TEST_F(AdNetworkTest, StartCallsAreRecordedInOrderWithTheirValues) {
  // Arguments are recorded as text: booleans as "true" or "false", enumerators by name. No frame
  // runs between Init and LoadBanner, so the record is made at the call and does not wait for the
  // network to start.
  AdNetwork::SetConsent(false);
  AdNetwork::SetMetaData("do_not_sell", "true");
  AdNetwork::SetMetaData("is_child_directed", "false");
  AdNetwork::ValidateIntegration();
  AdNetwork::Init("85460dcd");
  AdNetwork::LoadBanner(BannerSize::Smart, BannerPosition::Bottom);
  AdNetwork::OnApplicationPause(true);
  EXPECT_TRUE(testsupport::CallsAre(AdNetwork::Calls(), {{"SetConsent", {"false"}},
                                                         {"SetMetaData", {"do_not_sell", "true"}},
                                                         {"SetMetaData", {"is_child_directed", "false"}},
                                                         {"ValidateIntegration", {}},
                                                         {"Init", {"85460dcd"}},
                                                         {"LoadBanner", {"Smart", "Bottom"}},
                                                         {"OnApplicationPause", {"true"}}}));
  EXPECT_EQ(AdNetwork::Consent(), false);
  EXPECT_EQ(AdNetwork::MetaData("do_not_sell"), "true");
  // A key that was not set gives nullopt, which differs from a key set to an empty value.
  EXPECT_EQ(AdNetwork::MetaData("AdColony_COPPA"), std::nullopt);
  EXPECT_TRUE(h.log().Contains(engine::LogLevel::Info, "integration check"));
}

// Each row checks three moments: nothing inside the call, the answer one frame later, and then
// whether a load is served or refused in the state that the answer left.
TEST_F(AdNetworkTest, InitAnswersInTheNextFrameAndFailsWithoutAKey) {
  struct Case {
    const char* key;
    Events expected;
    bool initialized;
  };
  const Case cases[] = {
      {"85460dcd", {"InitializationCompleted"}, true},
      {"", {"InitializationFailed(1002, The application key is empty)"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    AdNetwork::Init(c.key);
    EXPECT_TRUE(events.empty()) << "answered inside the call";
    h.Step();
    EXPECT_EQ(events, c.expected);
    EXPECT_EQ(AdNetwork::IsInitialized(), c.initialized);
    events.clear();
    // Loads are served only by a started network.
    AdNetwork::LoadInterstitial();
    // One second covers the 0.5 s load delay, so both the automatic rewarded video and the
    // requested interstitial have been answered.
    h.RunSeconds(1);
    // The rewarded video, loaded by the network since the start, comes first.
    const Events served = c.initialized ? Events{"RewardedVideoAvailabilityChanged(true)", "InterstitialReady"}
                                        : Events{"InterstitialLoadFailed(1001, The network is not started)"};
    EXPECT_EQ(events, served);
    // A started network ignores a further Init, so the next row needs a reset one with its
    // listeners back.
    Fresh();
  }
}

// The one event allowed in this second comes from the rewarded video that the first start began to
// load. A second completion would show up beside it.
TEST_F(AdNetworkTest, ASecondStartIsIgnored) {
  Start();
  AdNetwork::Init("another-key");
  EXPECT_EQ(EventsWithin(1), Events{"RewardedVideoAvailabilityChanged(true)"}) << "no second completion";
  EXPECT_TRUE(h.log().Contains(engine::LogLevel::Warning, "already started"));
}

// [SECTION] Banner

TEST_F(AdNetworkTest, ALoadedBannerShowsAtItsEdgeInItsSize) {
  struct Case {
    BannerSize size;
    BannerPosition position;
    float widthUnits;  // 0: the full width of the screen
    float heightUnits;
  };
  // Sizes are in canvas units, so 320 * 2.7 by 50 * 2.7 is 864 by 135; they become pixels only
  // when multiplied by the canvas scale below.
  const Case cases[] = {
      {BannerSize::Banner, BannerPosition::Bottom, 320 * 2.7f, 50 * 2.7f},
      {BannerSize::Large, BannerPosition::Top, 320 * 2.7f, 90 * 2.7f},
      {BannerSize::Rectangle, BannerPosition::Bottom, 300 * 2.7f, 250 * 2.7f},
      {BannerSize::Smart, BannerPosition::Top, 0, 50 * 2.7f},
  };
  Start();
  // This is set after Start, while the first rewarded video is still loading, and that load then
  // raises no event in the windows below.
  AdNetwork::Settings().rewardedVideoFill = false;  // only banner events below
  for (const Case& c : cases) {
    SCOPED_TRACE(adnetwork::BannerSizeName(c.size));
    AdNetwork::LoadBanner(c.size, c.position);
    // The two windows straddle the 0.5 s delay: 0.3 s is too early, and 0.3 + 0.4 = 0.7 s is past
    // it.
    EXPECT_EQ(EventsWithin(0.3), Events{}) << "not before the load delay";
    // From the second row on this also shows that a new load takes the previous banner off the
    // screen at once, not when its successor arrives.
    EXPECT_FALSE(AdNetwork::IsBannerShown());
    EXPECT_EQ(EventsWithin(0.4), Events{"BannerLoaded"});
    EXPECT_TRUE(AdNetwork::IsBannerShown()) << "a loaded banner is displayed at once";
    h.Step();  // laid out
    const engine::Rect r = ScreenRectOf("AdBanner");
    // The banner's rectangle is in pixels while the table is in canvas units, so the scale of the
    // banner's own canvas links the two.
    const float scale = engine::GameObject::Find("AdNetwork Banner")->GetComponent<engine::Canvas>()->scale();
    if (c.widthUnits == 0)
      EXPECT_NEAR(r.width, float(engine::Screen::width()), 1);
    else
      EXPECT_NEAR(r.width, c.widthUnits * scale, 1);
    EXPECT_NEAR(r.height, c.heightUnits * scale, 1);
    EXPECT_NEAR(r.x + r.width / 2, engine::Screen::width() / 2.0f, 1) << "centred";
    // Screen pixels have their origin at the bottom left.
    if (c.position == BannerPosition::Bottom)
      EXPECT_NEAR(r.y, 0, 1);
    else
      EXPECT_NEAR(r.y + r.height, float(engine::Screen::height()), 1);
    EXPECT_NE(TextOf("AdBannerLabel").find("Test Ad"), std::string::npos);
  }
  h.Step();
  // Find returns a single object even if several share the name, so leftovers from the four loads
  // are found by counting over all objects.
  int banners = 0;
  for (const auto& o : h.engine().Objects()) banners += o->name() == "AdBanner";
  EXPECT_EQ(banners, 1) << "each load replaced the banner before";
}

TEST_F(AdNetworkTest, BannerHidesDisplaysAndIsDestroyed) {
  Start();
  AdNetwork::LoadBanner(BannerSize::Banner, BannerPosition::Bottom);
  // One second is enough for the 0.5 s load; hiding and displaying are tested on a banner that has
  // arrived.
  h.RunSeconds(1);
  AdNetwork::HideBanner();
  EXPECT_FALSE(AdNetwork::IsBannerShown());
  AdNetwork::DisplayBanner();
  EXPECT_TRUE(AdNetwork::IsBannerShown());
  AdNetwork::DestroyBanner();
  // The object is looked up only after a frame has passed since the destroy call.
  h.Step();
  EXPECT_FALSE(AdNetwork::IsBannerShown());
  EXPECT_EQ(engine::GameObject::Find("AdBanner"), nullptr);
  // Once destroyed, the banner cannot be brought back: the call logs a warning and shows nothing
  // until another load succeeds.
  AdNetwork::DisplayBanner();
  EXPECT_FALSE(AdNetwork::IsBannerShown());
  EXPECT_TRUE(h.log().Contains(engine::LogLevel::Warning, "DisplayBanner without a loaded banner"));

  // A banner destroyed while it loads never arrives.
  AdNetwork::Settings().rewardedVideoFill = false;
  AdNetwork::LoadBanner(BannerSize::Banner, BannerPosition::Top);
  AdNetwork::DestroyBanner();
  // The window is four times the load delay, so a load that had survived DestroyBanner would have
  // raised its event by now.
  EXPECT_EQ(EventsWithin(2), Events{});
  EXPECT_FALSE(AdNetwork::IsBannerShown());
}

// [SECTION] Failed loads

TEST_F(AdNetworkTest, ALoadWithoutFillFailsWithTheReason) {
  // `fill` points to the settings flag that belongs to the row's ad type, and `load` starts that
  // type. The lambdas capture nothing, which lets them convert to plain function pointers.
  struct Case {
    const char* name;
    bool adnetwork::AdNetworkSettings::*fill;
    void (*load)();
    Events expected;
  };
  const Case cases[] = {
      {"banner", &adnetwork::AdNetworkSettings::bannerFill,
       [] { AdNetwork::LoadBanner(BannerSize::Banner, BannerPosition::Bottom); }, {"BannerLoadFailed(1003, No fill)"}},
      {"interstitial", &adnetwork::AdNetworkSettings::interstitialFill, [] { AdNetwork::LoadInterstitial(); },
       {"InterstitialLoadFailed(1003, No fill)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The order matters: Fresh discards the settings, so the flags are set after it, and before
    // Start so that they hold from the first load on. Rewarded videos are turned off to keep their
    // event out of the window.
    Fresh();
    AdNetwork::Settings().rewardedVideoFill = false;
    AdNetwork::Settings().*c.fill = false;
    Start();
    c.load();
    EXPECT_EQ(EventsWithin(1), c.expected);
    EXPECT_FALSE(AdNetwork::IsBannerShown());
    EXPECT_FALSE(AdNetwork::IsInterstitialReady());
    // With fill back, the next load is served.
    AdNetwork::Settings().*c.fill = true;
    c.load();
    EXPECT_EQ(EventsWithin(1).size(), 1u);
  }
}

// A failed automatic load is silent, since nobody asked for it; only an explicit show reports an
// error. The network tries again by itself after `rewardedRetrySeconds`.
TEST_F(AdNetworkTest, RewardedVideoWithoutFillStaysUnavailableUntilARetryFindsOne) {
  AdNetwork::Settings().rewardedVideoFill = false;
  AdNetwork::Settings().rewardedRetrySeconds = 10;
  Start();
  EXPECT_EQ(EventsWithin(5), Events{});
  EXPECT_FALSE(AdNetwork::IsRewardedVideoAvailable());
  AdNetwork::ShowRewardedVideo();
  EXPECT_EQ(EventsWithin(0.1), Events{"RewardedVideoShowFailed(1004, No rewarded video is available)"});
  AdNetwork::Settings().rewardedVideoFill = true;
  // About 5.1 s have passed by now, so this window runs to about 15.1 s, beyond a first retry
  // after 10 s and its half-second load.
  EXPECT_EQ(EventsWithin(10), Events{"RewardedVideoAvailabilityChanged(true)"});
}

// [SECTION] Interstitial

TEST_F(AdNetworkTest, InterstitialLoadsShowsAndClosesByName) {
  Start();
  AdNetwork::Settings().rewardedVideoFill = false;
  // Lets the rewarded load begun by Start run out without fill, so that the windows below hold
  // interstitial events alone.
  h.RunSeconds(1);
  AdNetwork::ShowInterstitial();
  EXPECT_EQ(EventsWithin(0.1), Events{"InterstitialShowFailed(1004, No interstitial is loaded)"});

  AdNetwork::LoadInterstitial();
  EXPECT_FALSE(AdNetwork::IsInterstitialReady());
  EXPECT_EQ(EventsWithin(1), Events{"InterstitialReady"});
  EXPECT_TRUE(AdNetwork::IsInterstitialReady());

  // EventsWithin leaves what it returned in the vector, so "InterstitialReady" has to be removed
  // before the check for an empty list.
  events.clear();
  AdNetwork::ShowInterstitial();
  EXPECT_TRUE(events.empty()) << "opened inside the call";
  EXPECT_FALSE(AdNetwork::IsInterstitialReady()) << "a shown interstitial is used up";
  h.Step();
  EXPECT_EQ(events, Events{"InterstitialOpened"});
  EXPECT_EQ(AdNetwork::Shown(), ShownAd::Interstitial);
  EXPECT_EQ(TextOf("AdTitle"), "Test Ad");
  EXPECT_NE(TextOf("AdSubtitle").find("Non-personalised"), std::string::npos) << "no consent was given";

  // Time scale near zero (the game paused) does not hold the ad.
  engine::Time::timeScale = 0.01f;
  events.clear();
  ASSERT_TRUE(Click("CloseButton"));
  // The single frame run by Click is enough to deliver the closing, even at this time scale.
  EXPECT_EQ(events, Events{"InterstitialClosed"});
  EXPECT_EQ(AdNetwork::Shown(), ShownAd::None);
  // The event comes first and the object is looked for a frame later.
  h.Step();
  EXPECT_EQ(engine::GameObject::Find("AdInterstitial"), nullptr);
}

TEST_F(AdNetworkTest, TheFullScreenAdCoversTheGamesButtons) {
  Start();
  int gameClicks = 0;
  engine::GameObject* canvas = engine::ui::CreateCanvas("Game", 10);
  // The button fills its canvas, so there is no uncovered corner in which a click could reach it
  // past the ad.
  engine::Button* under = engine::ui::CreateButton(canvas->transform(), "GameButton", engine::ui::RectDef::Fill(), "Play");
  under->onClick.AddListener([&gameClicks] { ++gameClicks; });
  h.RunSeconds(1);  // the rewarded video is available
  AdNetwork::ShowRewardedVideo();
  h.Step(2);
  ASSERT_EQ(AdNetwork::Shown(), ShownAd::RewardedVideo);
  // The click is carried out, hence the true result, but the ad on top takes it and the counter
  // stays at 0. After the ad closes, the same click counts.
  ASSERT_TRUE(Click("GameButton"));
  EXPECT_EQ(gameClicks, 0);
  ASSERT_TRUE(Click("CloseButton"));
  ASSERT_TRUE(Click("GameButton"));
  EXPECT_EQ(gameClicks, 1);
}

TEST_F(AdNetworkTest, OnlyOneFullScreenAdShowsAtATime) {
  Start();
  AdNetwork::LoadInterstitial();
  h.RunSeconds(1);
  AdNetwork::ShowInterstitial();
  // The interstitial opens only in the next frame, yet this second show is already refused: the
  // first call claims the screen as soon as it is made.
  AdNetwork::ShowRewardedVideo();
  // The parentheses stop the macro from splitting the braced list at its comma.
  EXPECT_EQ(EventsWithin(0.1), (Events{"InterstitialOpened", "RewardedVideoShowFailed(1005, An ad is already showing)"}));
  EXPECT_TRUE(AdNetwork::IsRewardedVideoAvailable()) << "the refused video is kept";
}

// [SECTION] Rewarded video

TEST_F(AdNetworkTest, RewardedVideoRewardsOnlyWhenWatchedToTheEnd) {
  struct Case {
    const char* name;
    double watchSeconds;
    bool pausedMeanwhile;  // the application goes to the background while it plays
    Events onClose;
  };
  // The reward needs 3 s of playing time. The first row reaches 3.5 s, the second stops at 1.5 s,
  // and the third also lasts 3.5 s but spends them paused, which does not count. When there is a
  // reward, it is raised before the closing.
  const Case cases[] = {
      {"watched", 3.5, false, {"RewardedVideoRewarded(DefaultRewardedVideo, Coins, 1)", "RewardedVideoClosed"}},
      {"closed early", 1.5, false, {"RewardedVideoClosed"}},
      {"paused", 3.5, true, {"RewardedVideoClosed"}},
  };
  Start();
  EXPECT_EQ(EventsWithin(1), Events{"RewardedVideoAvailabilityChanged(true)"}) << "loaded by the network after the start";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(AdNetwork::IsRewardedVideoAvailable());
    events.clear();
    AdNetwork::ShowRewardedVideo();
    EXPECT_TRUE(events.empty());
    h.Step();
    // Opening uses the video up, so availability turns false in the same frame, after the opened
    // event.
    EXPECT_EQ(events, (Events{"RewardedVideoOpened", "RewardedVideoAvailabilityChanged(false)"}));
    EXPECT_EQ(AdNetwork::Shown(), ShownAd::RewardedVideo);
    EXPECT_EQ(TextOf("AdCountdown"), "Reward in 3 s");
    if (c.pausedMeanwhile) AdNetwork::OnApplicationPause(true);
    // Nothing is raised during playback, even once the 3 s are over; the reward is delivered when
    // the ad is closed.
    EXPECT_EQ(EventsWithin(c.watchSeconds), Events{});
    if (c.pausedMeanwhile) AdNetwork::OnApplicationPause(false);
    // Two closing events mean that the row earns its reward, so one comparison covers both
    // outcomes of the label.
    EXPECT_EQ(TextOf("AdCountdown") == "Reward earned", c.onClose.size() == 2) << TextOf("AdCountdown");
    events.clear();
    ASSERT_TRUE(Click("CloseButton"));
    EXPECT_EQ(events, c.onClose);
    EXPECT_FALSE(AdNetwork::IsRewardedVideoAvailable());
    // Closing starts the next load, which takes 0.5 s. The loop relies on it: the following row
    // begins by asserting that a video is available.
    EXPECT_EQ(EventsWithin(1), Events{"RewardedVideoAvailabilityChanged(true)"}) << "the next one is loaded";
  }
}

// [SECTION] The process

TEST_F(AdNetworkTest, EventsOfAGoneProcessAreDropped) {
  AdNetwork::Init("key");
  AdNetwork::LoadBanner(BannerSize::Banner, BannerPosition::Bottom);
  // Both the answer to Init and the banner load are still pending here, and neither may outlive
  // the reset.
  AdNetwork::Reset();
  // The fixture's listeners went with the reset, so a new one is needed to notice a completion
  // left over from before it.
  AdNetwork::Events().onInitializationCompleted.Add(engine::Delegate<>(this, [this] { events.push_back("new"); }));
  h.RunSeconds(2);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(AdNetwork::IsInitialized());
  EXPECT_TRUE(AdNetwork::Calls().empty());
}

TEST_F(AdNetworkTest, EveryCallIsAppendedToTheCallLog) {
  AdNetwork::SetConsent(true);
  AdNetwork::SetMetaData("do_not_sell", "false");
  // The byte 0xFF cannot occur in UTF-8, and JSON text has to be UTF-8, so this argument tests
  // what the log writes in its place.
  AdNetwork::Init("key \xff");
  AdNetwork::LoadBanner(BannerSize::Large, BannerPosition::Top);
  AdNetwork::IsRewardedVideoAvailable();
  // The file is read while the engine is still running, so each line must have been written out by
  // the time its call returned.
  std::ifstream in(h.dataDir() / "adnetwork.jsonl");
  std::vector<sdks::Call> lines;
  for (std::string line; std::getline(in, line);) {
    nlohmann::json j = nlohmann::json::parse(line);
    lines.push_back({j.at("call").get<std::string>(), j.at("args").get<std::vector<std::string>>()});
  }
  // A fatal check, because the loop below uses the same index for both lists.
  ASSERT_EQ(lines.size(), AdNetwork::Calls().size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The written argument differs from the one passed in, so Init is compared with a literal; the
    // other calls must match the record in memory exactly.
    if (lines[i].name == "Init")
      EXPECT_EQ(lines[i].args, std::vector<std::string>{"key \xEF\xBF\xBD"}) << "not UTF-8: replaced";
    else
      EXPECT_EQ(lines[i], AdNetwork::Calls()[i]);
  }
}

}  // namespace

namespace {

// [SECTION] Settings asset and the record of events

TEST(AdNetworkSettingsAsset, TheShippedAssetServesEveryLoadAfterOneSecondAndAFolderOverridesIt) {
  {
    // These tests build their own engines instead of using the fixture, whose Fresh overwrites the
    // load time. Reset follows the harness, so the settings come from this engine's resources and
    // not from an earlier test.
    engine::Harness h;
    AdNetwork::Reset();
    const adnetwork::AdNetworkSettings& s = AdNetwork::Settings();
    EXPECT_EQ(s.loadSeconds, 1.0);
    EXPECT_EQ(s.fillRate, 1.0);
    EXPECT_TRUE(s.bannerFill && s.interstitialFill && s.rewardedVideoFill);
  }
  struct Case {
    const char* text;
    double loadSeconds;
    double fillRate;
    bool warned;
  };
  // Only the first row is valid, and the fields it leaves out cause no warning. A negative time, a
  // rate above 1, a wrong type and text that is not JSON each give a warning and the default
  // values.
  const Case cases[] = {
      {R"({"loadSeconds": 0.25, "fillRate": 0.5})", 0.25, 0.5, false},
      {R"({"loadSeconds": -1})", 1.0, 1.0, true},
      {R"({"fillRate": 2})", 1.0, 1.0, true},
      {R"({"bannerFill": "yes"})", 1.0, 1.0, true},
      {"not json", 1.0, 1.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::filesystem::path overlay = std::filesystem::temp_directory_path() / "adnetwork-settings-test";
    std::filesystem::create_directories(overlay / "AdNetwork");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the engine below reads it.
    std::ofstream(overlay / "AdNetwork" / "AdNetworkSettings.json") << c.text;
    {
      engine::Harness h(engine::EngineDef{.resourcesOverlay = overlay});
      AdNetwork::Reset();
      EXPECT_EQ(AdNetwork::Settings().loadSeconds, c.loadSeconds);
      EXPECT_EQ(AdNetwork::Settings().fillRate, c.fillRate);
      EXPECT_EQ(h.log().Contains(engine::LogLevel::Warning, "AdNetwork: the settings"), c.warned);
      // The overlaid values are dropped while their engine still exists, so they cannot reach the
      // next row or another test.
      AdNetwork::Reset();
    }
    // The harness has gone with its block, so the folder is no longer in use, and the next row
    // starts with an empty one.
    std::filesystem::remove_all(overlay);
  }
}

TEST_F(AdNetworkTest, AFillRateServesThatShareOfTheLoads) {
  Start();
  AdNetwork::Settings().fillRate = 0.5;
  int ready = 0, failed = 0;
  // At a rate of 0.5, 200 independent draws give about 100 of each outcome with a standard
  // deviation near 7. The bounds of 60 lie more than five deviations away, so chance alone will
  // hardly fail the test.
  for (int i = 0; i < 200; ++i) {
    AdNetwork::LoadInterstitial();
    // The loop walks over the returned copy, so the events that showing and closing add to
    // `events` do not disturb it. Rewarded video events may turn up as well and match neither
    // branch.
    for (const std::string& e : EventsWithin(0.6)) {
      if (e == "InterstitialReady") {
        ++ready;
        AdNetwork::ShowInterstitial();  // used up, so the next load draws again
        h.Step();
        Click("CloseButton");
      } else if (e.starts_with("InterstitialLoadFailed")) {
        ++failed;
      }
    }
  }
  // Each load gets exactly one answer within its window, neither lost nor doubled.
  EXPECT_EQ(ready + failed, 200);
  EXPECT_GT(ready, 60);
  EXPECT_GT(failed, 60);
  AdNetwork::Settings().fillRate = 0;
  AdNetwork::LoadInterstitial();
  EXPECT_EQ(EventsWithin(0.6), (Events{"InterstitialLoadFailed(1003, No fill)"}));
}

TEST_F(AdNetworkTest, EventsAreRecordedUnderTheirNamesBesideTheCalls) {
  AdNetwork::Init("key");
  h.Step();
  AdNetwork::LoadInterstitial();
  h.RunSeconds(0.6);
  AdNetwork::ShowInterstitial();
  h.Step();
  ASSERT_TRUE(Click("CloseButton"));
  // The interstitial was used up by the first show, so this call produces the failure event
  // expected below.
  AdNetwork::ShowInterstitial();
  h.Step();
  h.RunSeconds(1);
  const std::vector<std::string> delivered = AdNetwork::Delivered().Lines();
  const std::vector<std::string> expected = {"InitializationCompleted()", "InterstitialReady()", "InterstitialOpened()",
                                             "InterstitialClosed()", "InterstitialShowFailed(1004, No interstitial is loaded)"};
  // Only presence is checked, since the automatic rewarded video adds events of its own among
  // these.
  for (const std::string& e : expected)
    EXPECT_NE(std::find(delivered.begin(), delivered.end(), e), delivered.end()) << e;
  EXPECT_TRUE(AdNetwork::Delivered().Has("RewardedVideoAvailabilityChanged"));
  EXPECT_FALSE(AdNetwork::Calls().Has("InterstitialClosed")) << "calls and events are kept apart";

  // The file holds calls and events in the order they happened.
  std::ifstream in(h.dataDir() / "adnetwork.jsonl");
  std::vector<std::string> names;
  // Events are stored under the same "call" key as calls, so one pass reads both kinds.
  for (std::string line; std::getline(in, line);) names.push_back(nlohmann::json::parse(line).at("call").get<std::string>());
  // Gives the index of the first line with that name, or the number of lines when there is none.
  // ShowInterstitial was called twice, and the first call is the one compared.
  auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  EXPECT_LT(at("Init"), at("InitializationCompleted"));
  EXPECT_LT(at("LoadInterstitial"), at("InterstitialReady"));
  EXPECT_LT(at("ShowInterstitial"), at("InterstitialOpened"));
  EXPECT_LT(at("InterstitialOpened"), at("InterstitialClosed"));
  // The file holds each call and each event once and nothing else, so its length is the sum of the
  // two records.
  EXPECT_EQ(names.size(), AdNetwork::Calls().size() + AdNetwork::Delivered().size());
}

}  // namespace
