#pragma once
// The static facade through which every screen asks for ads and reports analytics
// events. Interstitial moments name a placement; the decision reads the project's
// placement table. Every wrapper-dependent call first checks that the mediation wrapper
// exists (and is initialised).
#include <cstdint>
#include <string>

#include "game/core/Enums.h"

struct AdsManager {
  // Whether the mediation wrapper's instance exists; warns "Quillon Instance Not Available !" when not.
  static bool IsQNAvailable();

  // The placement decision: false only when the placement is not in the table.
  static bool ShowAds(PlacementNames placementName);
  static void ShowAdvertisement(PlacementNames placementName);          // network interstitial
  static void ShowHouseAdvertisement(PlacementNames placementName);     // house interstitial, network fallback
  static void ShowHouseAdvertisementConditional(PlacementNames placementName);  // the rotation

  static void HideBanner();
  static void HideCrosspromoVideo();
  // False without a wrapper: nothing can be shown, so no revive is offered.
  static bool IsRewardVideoAvailable();

  // [SECTION] Analytics forwarders (dropped while the wrapper is missing or not initialised)
  static void SceneLoadEvent(const std::string& CurrentScene);
  static void SceneLoadEvent(const std::string& CurrentScene, std::int32_t LevelIndex);
  static void LevelStartEvent(std::int32_t levelIndex);
  static void LevelCompletedEvent(std::int32_t levelIndex);
  static void LevelFailedEvent(std::int32_t levelIndex);
};
