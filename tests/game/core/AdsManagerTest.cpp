// The placement policy over a recording wrapper registered as the mediation layer
// registers the real one: the calls it receives are the policy's decisions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameworkFixture.h"
#include "RecordingStandIns.h"
#include "game/core/AdsManager.h"
#include "game/core/LMRSettings.h"
#include "game/core/QN_Wrapper.h"
#include "game/core/SaveData.h"
#include "game/core/SharedUtils.h"

namespace {

// Each test calls AdsManager and compares its results, its log lines and the calls noted in
// `wrapper`, in order. SetUp gives the baseline; a test changes only the switches and readiness
// flags its case needs.
class AdsManagerTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    SharedUtils::EnableLogs = true;
    LMRSettings& s = LMRSettings::Instance();
    s.EnableAdvertisements = true;
    s.EnableCrossPromo = true;
    // Both takes part in the house-ad rotation, CrossPromo tries a house ad first, Network goes
    // straight to the network interstitial, and MainMenu is switched off. PlayerSelection has no
    // entry, which the undefined-placement case relies on.
    s.AdPlacement = {{true, PlacementNames::LevelComplete, PlacementTypes::Both},
                     {true, PlacementNames::LevelFailed, PlacementTypes::CrossPromo},
                     {true, PlacementNames::PauseScreen, PlacementTypes::Network},
                     {false, PlacementNames::MainMenu, PlacementTypes::Network}};
    GameManager::Instance().InitializeGame();
    // The lambda reads `live` each time it runs, so a test can make the wrapper vanish without
    // registering again.
    QN_Wrapper::Register({.instance = [this] { return live ? &wrapper : nullptr; }});
  }
  RecordingWrapper wrapper;
  bool live = true;
};

// Covers a registered getter that returns null, then no registration at all. ShowAds returns true
// in both, so true does not mean that an ad was shown.
TEST_F(AdsManagerTest, WithoutAWrapperNothingIsShownAndNothingBreaks) {
  live = false;
  EXPECT_TRUE(AdsManager::ShowAds(PlacementNames::LevelComplete));
  AdsManager::ShowBanner(PlacementNames::MainMenu);
  AdsManager::LevelStartEvent(3);
  EXPECT_FALSE(AdsManager::IsRewardVideoAvailable());
  EXPECT_GE(log().Count("Lumora: Quillon Instance Not Available !"), 3);
  EXPECT_EQ(SaveData::Instance->VantorAdsConditionalCounter, 0) << "the rotation does not move";
  QN_Wrapper::Unregister();
  EXPECT_TRUE(AdsManager::ShowAds(PlacementNames::PauseScreen)) << "nothing registered at all";
  EXPECT_TRUE(wrapper.calls.empty());
}

// Among these cases only the placement with no entry returns false; one that is switched off
// returns true and shows nothing. LevelFailed with house ads off shows nothing either: it does not
// fall back to the network.
TEST_F(AdsManagerTest, PlacementDecisions) {
  struct Case {
    PlacementNames placement;
    bool ads, crossPromo;
    bool result;
    const char* logged;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {PlacementNames::PlayerSelection,
       true,
       true,
       false,
       "Placement not defined for PlayerSelection in LMRSettings !",
       {}},
      {PlacementNames::PauseScreen, false, true, true, "Ads are turned off for this Project !", {}},
      {PlacementNames::MainMenu, true, true, true, "Ads are turned off for this Placement !", {}},
      {PlacementNames::PauseScreen,
       true,
       true,
       true,
       "Show Advertisement Called ----------> Placement Name : PauseScreen",
       {"ShowInterstitial"}},
      // No house interstitial ready: the network one is asked for and the banner stays.
      {PlacementNames::LevelFailed,
       true,
       true,
       true,
       "Show Advertisement Called ----------> Placement Name : LevelFailed",
       {"ShowInterstitial"}},
      {PlacementNames::LevelFailed, true, false, true, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(EnumName(c.placement) + (c.ads ? " ads" : " no ads") +
                 (c.crossPromo ? " house" : " no house"));
    wrapper.calls.clear();
    LMRSettings::Instance().EnableAdvertisements = c.ads;
    LMRSettings::Instance().EnableCrossPromo = c.crossPromo;
    EXPECT_EQ(AdsManager::ShowAds(c.placement), c.result);
    // An empty text skips the log check. The log is not cleared between cases, so each text must
    // differ from the earlier ones, or an old line would satisfy it.
    if (*c.logged) {
      EXPECT_TRUE(log().Contains(std::string("Lumora: ") + c.logged));
    }
    EXPECT_EQ(wrapper.Shown(), c.shown);
  }
}

// The recorder notes a house request even when nothing is ready for it: with only the image ready
// the calls are HouseVideo, HouseImage, HideBanner, while a ready video ends the search at
// HouseVideo.
TEST_F(AdsManagerTest, HouseInterstitialPrefersVideoAndHidesTheBanner) {
  wrapper.houseVideoReady = true;
  wrapper.houseImageReady = true;
  AdsManager::ShowAds(PlacementNames::LevelFailed);
  EXPECT_EQ(wrapper.calls, (std::vector<std::string>{"HouseVideo", "HideBanner"}));
  EXPECT_TRUE(
      log().Contains("Show CrossPromo Interstitial Video Called ----------> Placement Name : LevelFailed"));
  wrapper.calls.clear();
  wrapper.houseVideoReady = false;
  AdsManager::ShowAds(PlacementNames::LevelFailed);
  EXPECT_EQ(wrapper.calls, (std::vector<std::string>{"HouseVideo", "HouseImage", "HideBanner"}));
}

TEST_F(AdsManagerTest, RotationShowsHouseAdsAtCallsOneSixAndTwelveAndSavesTheCounter) {
  wrapper.houseImageReady = true;
  std::vector<int> houseCalls;
  for (int call = 1; call <= 13; ++call) {
    wrapper.calls.clear();
    AdsManager::ShowAds(PlacementNames::LevelComplete);
    // A house turn asks for the video first, so HouseVideo leads although only the image is ready.
    // front() needs a non-empty list, so each turn must reach the wrapper.
    if (wrapper.calls.front() == "HouseVideo") houseCalls.push_back(call);
  }
  EXPECT_EQ(houseCalls, (std::vector<int>{1, 6, 12}));
  // Thirteen calls leave 1, not 13: the counter starts over within the run instead of growing.
  EXPECT_EQ(SaveData::Instance->VantorAdsConditionalCounter, 1);
  // Zeroed in memory first, so the 1 found after loading can only come from the save file.
  SaveData::Instance->VantorAdsConditionalCounter = 0;
  LMR_SaveSystem::LoadProgress();
  EXPECT_EQ(SaveData::Instance->VantorAdsConditionalCounter, 1) << "saved with the record";

  LMRSettings::Instance().EnableCrossPromo = false;
  wrapper.calls.clear();
  AdsManager::ShowAds(PlacementNames::LevelComplete);
  EXPECT_EQ(wrapper.calls, (std::vector<std::string>{"ShowInterstitial"}));
  EXPECT_EQ(SaveData::Instance->VantorAdsConditionalCounter, 1) << "house ads off: the counter stays";
}

TEST_F(AdsManagerTest, BeforeInitialisationEveryCallNudgesTheWrapperAndShowsNothing) {
  wrapper.initialized = false;
  EXPECT_TRUE(AdsManager::ShowAds(PlacementNames::LevelComplete));
  AdsManager::LevelCompletedEvent(2);
  // One Initialize for each call, ad request and analytics event alike; the level event itself
  // does not reach the wrapper.
  EXPECT_EQ(wrapper.calls, (std::vector<std::string>{"Initialize", "Initialize"}));
  EXPECT_EQ(log().Count("Lumora: Quillon Instance Not Initialized !"), 2);
  EXPECT_EQ(SaveData::Instance->VantorAdsConditionalCounter, 0);
}

TEST_F(AdsManagerTest, DirectRequestsAndAnalyticsReachTheWrapper) {
  wrapper.rewardedReady = true;
  // MainMenu is switched off in SetUp's placements, yet its banner is requested: ShowBanner does
  // not go by that switch.
  AdsManager::ShowBanner(PlacementNames::MainMenu);
  AdsManager::ShowCrosspromoVideo();
  AdsManager::HideCrosspromoVideo();
  AdsManager::ShowCrosspromoNativeAd();
  // The first native request found no video and went on to the image; with the video ready, the
  // second stops at NativeVideo.
  wrapper.nativeVideoReady = true;
  AdsManager::ShowCrosspromoNativeAd();
  AdsManager::HideCrosspromoNativeAd();
  AdsManager::SceneLoadEvent("GamePlay");
  AdsManager::SceneLoadEvent("GamePlay", 4);
  AdsManager::LevelStartEvent(4);
  AdsManager::LevelCompletedEvent(4);
  AdsManager::LevelFailedEvent(5);
  EXPECT_TRUE(AdsManager::IsRewardVideoAvailable());
  EXPECT_EQ(wrapper.calls, (std::vector<std::string>{
                               "ShowBanner", "ShowCrosspromoVideo", "HideCrosspromoVideo", "NativeVideo",
                               "NativeImage", "NativeVideo", "SceneLoad GamePlay", "SceneLoad GamePlay 4",
                               "LevelStart 4", "LevelWin 4", "LevelFailed 5"}));
  EXPECT_TRUE(log().Contains("Lumora: Show Banner Called ----------> Placement Name : MainMenu"));

  wrapper.calls.clear();
  LMRSettings::Instance().EnableCrossPromo = false;
  AdsManager::ShowCrosspromoVideo();
  AdsManager::ShowCrosspromoNativeAd();
  EXPECT_TRUE(wrapper.calls.empty()) << "house ads off";
}

TEST_F(AdsManagerTest, ARewardedVideoRunsItsRewardOnceAndOnlyWhenEarned) {
  int rewards = 0;
  auto reward = [&rewards] { ++rewards; };
  wrapper.initialized = false;
  wrapper.rewardedReady = true;
  EXPECT_FALSE(AdsManager::ShowRewardedVideo(reward));
  EXPECT_EQ(wrapper.calls, (std::vector<std::string>{"Initialize"}));
  wrapper.initialized = true;
  wrapper.rewardedReady = false;
  EXPECT_FALSE(AdsManager::ShowRewardedVideo(reward)) << "none available";
  wrapper.rewardedReady = true;
  EXPECT_TRUE(AdsManager::ShowRewardedVideo(reward));
  EXPECT_TRUE(AdsManager::ShowRewardedVideo(reward)) << "a second request replaces the first";
  EXPECT_EQ(wrapper.Count("ShowRewardedVideo"), 2);
  EXPECT_EQ(rewards, 0) << "nothing before the reward is earned";
  // Two shows passed the same reward, but only the latest is held: the first Invoke runs it,
  // taking the count from 0 to 1, and the second finds none left.
  wrapper.rewardedCompleted.Invoke();
  wrapper.rewardedCompleted.Invoke();
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(wrapper.rewardedCompleted.Count(), 1) << "subscribed once";
}

TEST_F(AdsManagerTest, TheGameManagerCreatesTheWrapperObjectThroughTheRegisteredStep) {
  int created = 0;
  // SetUp has already used the game manager, so it is reset to make the next Instance() a first
  // access again, this time with ensureObject registered.
  GameManager::ResetInstance();
  QN_Wrapper::Register({.instance = [] { return nullptr; }, .ensureObject = [&created] { ++created; }});
  GameManager::Instance();
  GameManager::Instance();
  EXPECT_EQ(created, 1) << "once, at the game manager's first access";
}

}  // namespace
