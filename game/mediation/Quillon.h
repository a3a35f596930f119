#pragma once
// Quillon, the mediation wrapper: the one scene-surviving component through which the
// game reaches advertising. It owns the start sequence (consent, ad-ID sync, ad-network
// start, house-ad start), keeps the load state of the network banner, interstitial and
// rewarded video, holds the interstitial pacing gate, forwards house-ad requests to the
// house-ad engine and game events to analytics. The game reaches it through the placement
// policy AdsManager (game/core, over QN_Wrapper), the initializer and the menu's privacy
// button. The components it adds (consent, house ads, analytics, social network) live on
// its own object "Quillon".
#include <cstdint>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "game/core/Enums.h"
#include "game/core/QN_Wrapper.h"

namespace adnetwork {
struct AdError;
struct Placement;
}  // namespace adnetwork

class QN_PrivacyConsent;
class QN_GameAnalytics;
class VantorAds;

class Quillon final : public engine::Component, public QN_Wrapper {
 public:
  // The single live wrapper, or null.
  static Quillon* Instance() { return instance_.Get(); }
  // Makes the wrapper reachable by the framework (QN_Wrapper) and lets the game manager
  // create the "Quillon" object. The game calls it once at boot.
  static void RegisterWithFramework();

  // Multicast callback lists; subscribers add and remove themselves.
  static inline engine::Event<> OnMediationInitialized;
  static inline engine::Event<> OnBannerAdLoaded;
  static inline engine::Event<> OnRewardedVideoCompleted;

  // [SECTION] Fields (all start false or empty)
  bool ConsentGiven = false;  // the consent passed to the ad network
  std::string MED_KEY;        // the ad-network application key in use
  VantorAds* HouseAds() const { return _VantorAds.Get(); }  // null before StartCrosspromo

  // [SECTION] Start sequence
  bool IsInitialized() const override { return isInitialized; }
  // Adds the consent component and starts its flow, the first time only.
  void Initialize() override;
  // Fetches the ad ids, then goes on to LoadConsentView(). A call while a fetch is on its
  // way or after the network started does nothing.
  void StartMediation();
  // The end of the ad-ID fetch, whatever its reply: starts analytics, then the network.
  void LoadConsentView();
  void InitializeMediation();
  void SetGDPRConsent();
  void ShowConsentDialogue() override;
  void HideConsentDialogue();
  void StartAnalytics();

  // [SECTION] Pacing (real time: pausing the game does not hold the wait)
  void StartAdTimer();
  void ResetAdTimer() override;
  bool CanShowAd() const override { return canShowAd; }
  float AdTimer() const { return adTimer; }

  // [SECTION] Network banner
  void RequestBanner();
  bool IsBannerAvailable();
  void ShowBanner() override;
  void HideBanner() override;
  bool IsBannerLoaded() const { return isBannerLoaded; }

  // [SECTION] Network interstitial
  void RequestInterstitial();
  bool IsInterstitialAvailable();
  bool ShowInterstitial() override;
  bool IsInterstitialLoaded() const { return isInterstitialLoaded; }

  // [SECTION] Rewarded video
  bool IsRewardedVideoAvailable() override;  // asks the network; the stored flag is not used
  void ShowRewardedVideo() override;
  engine::Event<>& RewardedVideoCompleted() override { return OnRewardedVideoCompleted; }
  bool LastRewardedAvailability() const { return isRewardedVideoAvailable; }

  // [SECTION] House ads (forwarded to the house-ad engine)
  void StartCrosspromo();
  bool IsCrossPromoInitialized() const;
  void ShowCrosspromoIcon();
  void HideCrosspromoIcon();
  void ShowCrosspromoBanner();
  void HideCrosspromoBanner();
  bool ShowCrosspromoInterstitial() override;
  bool ShowCrosspromoInterstitialVideo() override;
  void ShowCrosspromoVideo() override;
  void ShowCrosspromoVideoWithPosition(float PosX, float PosY);
  void HideCrosspromoVideo() override;
  bool ShowCrosspromoNativeAd() override;
  bool ShowCrosspromoNativeAdWithPosition(float PosX, float PosY);
  bool ShowCrosspromoNativeVideoAd() override;
  bool ShowCrosspromoNativeVideoAdWithPosition(float PosX, float PosY);
  void HideCrosspromoNativeAd();
  void HideCrosspromoNativeVideoAd();
  void DestroyCrossPromo(AdTypes adtype);

  // [SECTION] Analytics forwarding (dropped until StartAnalytics has run)
  void SceneLoadEvent(const std::string& LevelName) override;
  void SceneLoadEvent(const std::string& LevelName, std::int32_t LevelIndex) override;
  void LevelStartEvent(std::int32_t LevelIndex) override;
  void LevelWinEvent(std::int32_t LevelIndex) override;
  void LevelFailedEvent(std::int32_t LevelIndex) override;
  void CrossPromoAdDisplayed(AdTypes adType, const std::string& ApplicationName) override;
  void CrossPromoAdClicked(AdTypes adType, const std::string& ApplicationName) override;

  // [SECTION] Ad-network events
  void BannerAdLoadedEvent();
  void BannerAdLoadFailedEvent(const adnetwork::AdError& error);
  void InterstitialAdReadyEvent();
  void InterstitialAdClosedEvent();
  void RewardedVideoAvailabilityChangedEvent(bool available);
  void RewardedVideoAdRewardedEvent(const adnetwork::Placement& placement);

 protected:
  void OnCreate() override;
  void OnDestroy() override;
  void OnApplicationPause(bool isPaused) override;

 private:
  void SetupBannerDelegates();
  void SetupInterstitialDelegates();
  void SetupRewardedVideoDelegates();
  void RemoveDelegates();
  engine::Routine AdTimerRoutine();

  static inline engine::Ref<Quillon> instance_;

  bool isInitialized = false;
  bool isBannerLoaded = false;
  bool isInterstitialLoaded = false;
  bool isRewardedVideoAvailable = false;
  float adTimer = 0;
  bool canShowAd = false;
  bool fetching_ = false;  // the ad-ID fetch is on its way
  engine::Ref<QN_PrivacyConsent> _Privacy;
  engine::Ref<QN_GameAnalytics> _GameAnalytics;
  engine::Ref<VantorAds> _VantorAds;  // the house-ad engine, once started
};
