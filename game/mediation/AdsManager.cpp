#include "game/mediation/AdsManager.h"

#include "game/core/LMRSettings.h"
#include "game/core/SharedUtils.h"

// [SECTION] Wrapper access
// WRAPPER SLOT: the mediation wrapper (Quillon, reached through its Instance) is not
// part of this build yet. Until it lands no instance can exist, so every
// wrapper-dependent call below logs the not-available warning and does nothing, which
// is what it does whenever the wrapper is missing. The calls into the wrapper go where
// the comments "wrapper:" stand.

bool AdsManager::IsQNAvailable() {
  SharedUtils::ShowWarning_LMR("Quillon Instance Not Available !");
  return false;
}

// [SECTION] Placement decision

bool AdsManager::ShowAds(PlacementNames placementName) {
  auto placement = LMRSettings::GetPlacementByName(placementName);
  if (!placement) {
    SharedUtils::ShowWarning_LMR("Placement not defined for " + EnumName(placementName) + " in LMRSettings !");
    return false;
  }
  if (!LMRSettings::IsAdvertisementsEnabled()) {
    SharedUtils::ShowWarning_LMR("Ads are turned off for this Project !");
    return true;
  }
  if (!placement->Use) {
    SharedUtils::ShowMessage_LMR("Ads are turned off for this Placement !");
    return true;
  }
  switch (placement->PlacementType) {
    case PlacementTypes::Network: ShowAdvertisement(placement->PlacementName); break;
    case PlacementTypes::CrossPromo: ShowHouseAdvertisement(placement->PlacementName); break;
    case PlacementTypes::Both: ShowHouseAdvertisementConditional(placement->PlacementName); break;
  }
  return true;
}

void AdsManager::ShowAdvertisement(PlacementNames) {
  if (!IsQNAvailable()) return;
  // wrapper: initialised check, the "Show Advertisement Called" message, ShowInterstitial().
}

void AdsManager::ShowHouseAdvertisement(PlacementNames) {
  if (!LMRSettings::IsCrossPromoEnabled()) return;
  if (!IsQNAvailable()) return;
  // wrapper: initialised check, house interstitial video, else image, else ShowAdvertisement.
}

void AdsManager::ShowHouseAdvertisementConditional(PlacementNames placementName) {
  if (!LMRSettings::IsCrossPromoEnabled()) {
    ShowAdvertisement(placementName);  // the rotation counter does not move
    return;
  }
  if (!IsQNAvailable()) return;  // the rotation counter does not move
  // wrapper: initialised check, then the rotation on VantorAdsConditionalCounter and a save.
}

// [SECTION] Banner, house video, rewarded video

void AdsManager::HideBanner() {
  if (!IsQNAvailable()) return;
  // wrapper: initialised check, "Hide Banner Called ---------->", HideBanner().
}

void AdsManager::HideCrosspromoVideo() {
  if (!IsQNAvailable()) return;
  // wrapper: initialised check and house ads on, "Hide Crosspromo Video Called ---------->".
}

bool AdsManager::IsRewardVideoAvailable() {
  // Without a wrapper there is no rewarded video to offer (asked without the warning).
  return false;
}

// [SECTION] Analytics forwarders

void AdsManager::SceneLoadEvent(const std::string&) {
  if (!IsQNAvailable()) return;
  // wrapper: initialised check, SceneLoadEvent(scene).
}

void AdsManager::SceneLoadEvent(const std::string&, std::int32_t) {
  if (!IsQNAvailable()) return;
  // wrapper: initialised check, SceneLoadEvent(scene, level).
}

void AdsManager::LevelStartEvent(std::int32_t) {
  if (!IsQNAvailable()) return;
  // wrapper: initialised check, LevelStartEvent(level).
}

void AdsManager::LevelCompletedEvent(std::int32_t) {
  if (!IsQNAvailable()) return;
  // wrapper: initialised check, LevelWinEvent(level).
}

void AdsManager::LevelFailedEvent(std::int32_t) {
  if (!IsQNAvailable()) return;
  // wrapper: initialised check, LevelFailedEvent(level).
}
