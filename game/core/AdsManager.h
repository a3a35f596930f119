#pragma once
// The static facade through which every screen asks for ads and reports analytics
// events. Interstitial moments name a placement; the decision reads the project's
// placement table and the rotation counter of the progress record. The mediation wrapper
// is reached through QN_Wrapper (registered by the mediation layer); every
// wrapper-dependent call first checks that it exists and is initialised.
#include <cstdint>
#include <functional>
#include <string>

#include "game/core/Enums.h"

class QN_Wrapper;

struct AdsManager {
  // Whether the mediation wrapper's instance exists; warns "Quillon Instance Not Available !" when not.
  static bool IsQNAvailable();
  // Whether the wrapper is initialised; when not, warns "Quillon Instance Not Initialized !"
  // and asks it to initialise. Call only after IsQNAvailable().
  static bool IsQNInitialized();

  // The placement decision: false only when the placement is not in the table.
  static bool ShowAds(PlacementNames placementName);
  static void ShowAdvertisement(PlacementNames placementName);       // network interstitial
  static void ShowHouseAdvertisement(PlacementNames placementName);  // house interstitial, network fallback
  static void ShowHouseAdvertisementConditional(PlacementNames placementName);  // the rotation

  static void ShowBanner(PlacementNames placementName);  // the placement table is not consulted
  static void HideBanner();
  static void ShowCrosspromoVideo();
  static void HideCrosspromoVideo();
  static void ShowCrosspromoNativeAd();  // native video first, else the native image
  static void HideCrosspromoNativeAd();  // no effect
  // False without a wrapper: nothing can be shown, so no revive is offered.
  static bool IsRewardVideoAvailable();
  // Plays a rewarded video when the wrapper is ready and has one; `onRewarded` runs once,
  // when the player has earned the reward (not at all when the video is closed early or
  // none could be shown). False when nothing was shown. A later request replaces an
  // earlier one still waiting for its reward.
  static bool ShowRewardedVideo(std::function<void()> onRewarded);
  // Forgets a reward still waiting (a new process, for tests).
  static void DropPendingReward();

  // [SECTION] Analytics forwarders (dropped while the wrapper is missing or not initialised)
  static void SceneLoadEvent(const std::string& CurrentScene);
  static void SceneLoadEvent(const std::string& CurrentScene, std::int32_t LevelIndex);
  static void LevelStartEvent(std::int32_t levelIndex);
  static void LevelCompletedEvent(std::int32_t levelIndex);
  static void LevelFailedEvent(std::int32_t levelIndex);

 private:
  // The wrapper when it exists and is initialised (with the warnings above), else null.
  static QN_Wrapper* ReadyWrapper();
};
