/*
 * Decides which ad a screen moment gets and passes the request, like the analytics events, to the
 * mediation wrapper. ShowAds looks the placement up in the project settings and picks one of three
 * paths: network interstitial, house interstitial, or a rotation between the two that is counted
 * in the saved progress. Nearly every call that needs the wrapper gets it from ReadyWrapper, and
 * is dropped when that returns null. A rewarded video works across two moments: the request parks
 * its callback in a single slot, and the wrapper's completion event later takes it out and runs
 * it.
 */
#include "game/core/AdsManager.h"

#include "game/core/LMRSettings.h"
#include "game/core/QN_Wrapper.h"
#include "game/core/SaveData.h"
#include "game/core/SharedUtils.h"

// [SECTION] Wrapper access

bool AdsManager::IsQNAvailable() {
  if (QN_Wrapper::Instance()) return true;
  SharedUtils::ShowWarning_LMR("Quillon Instance Not Available !");
  return false;
}

bool AdsManager::IsQNInitialized() {
  QN_Wrapper* wrapper = QN_Wrapper::Instance();
  if (!wrapper) return false;
  if (wrapper->IsInitialized()) return true;
  SharedUtils::ShowWarning_LMR("Quillon Instance Not Initialized !");
  // Starts initialisation but still answers false, so the request that got here is dropped, and a
  // later one goes through once the wrapper reports itself initialised.
  wrapper->Initialize();
  return false;
}

QN_Wrapper* AdsManager::ReadyWrapper() {
  // The order matters: the first check warns about a missing wrapper, while the second returns
  // false for one silently.
  if (!IsQNAvailable() || !IsQNInitialized()) return nullptr;
  return QN_Wrapper::Instance();
}

// [SECTION] Placement decision

bool AdsManager::ShowAds(PlacementNames placementName) {
  // Looked up before the on/off switches, so an undefined placement returns false even while ads
  // are turned off for the project.
  auto placement = LMRSettings::GetPlacementByName(placementName);
  if (!placement) {
    SharedUtils::ShowWarning_LMR("Placement not defined for " + EnumName(placementName) +
                                 " in LMRSettings !");
    return false;
  }
  if (!LMRSettings::IsAdvertisementsEnabled()) {
    SharedUtils::ShowWarning_LMR("Ads are turned off for this Project !");
    // True means the placement was found, not that an ad appeared; the same holds for the
    // switched-off placement below and for the paths that find no ready wrapper.
    return true;
  }
  if (!placement->Use) {
    SharedUtils::ShowMessage_LMR("Ads are turned off for this Placement !");
    return true;
  }
  switch (placement->PlacementType) {
    case PlacementTypes::Network:
      ShowAdvertisement(placement->PlacementName);
      break;
    case PlacementTypes::CrossPromo:
      ShowHouseAdvertisement(placement->PlacementName);
      break;
    case PlacementTypes::Both:
      ShowHouseAdvertisementConditional(placement->PlacementName);
      break;
  }
  return true;
}

void AdsManager::ShowAdvertisement(PlacementNames placementName) {
  QN_Wrapper* wrapper = ReadyWrapper();
  if (!wrapper) return;
  SharedUtils::ShowMessage_LMR("Show Advertisement Called ----------> Placement Name : " +
                               EnumName(placementName));
  wrapper->ShowInterstitial();  // the wrapper logs a closed gate or a missing interstitial
}

void AdsManager::ShowHouseAdvertisement(PlacementNames placementName) {
  // With cross promotion off this path shows nothing at all; the network fallback below is only
  // for a house ad that could not be shown.
  if (!LMRSettings::IsCrossPromoEnabled()) return;
  QN_Wrapper* wrapper = ReadyWrapper();
  if (!wrapper) return;
  // Each attempt reports whether it showed something, so the still interstitial is tried only
  // after the video fails, and the banner is hidden only once a house ad is up.
  if (wrapper->ShowCrosspromoInterstitialVideo()) {
    HideBanner();
    SharedUtils::ShowMessage_LMR("Show CrossPromo Interstitial Video Called ----------> Placement Name : " +
                                 EnumName(placementName));
  } else if (wrapper->ShowCrosspromoInterstitial()) {
    HideBanner();
    SharedUtils::ShowMessage_LMR("Show CrossPromo Interstitial Called ----------> Placement Name : " +
                                 EnumName(placementName));
  } else {
    ShowAdvertisement(placementName);
  }
}

void AdsManager::ShowHouseAdvertisementConditional(PlacementNames placementName) {
  if (!LMRSettings::IsCrossPromoEnabled()) {
    ShowAdvertisement(placementName);  // the rotation counter does not move
    return;
  }
  if (!ReadyWrapper()) return;  // the rotation counter does not move
  if (!SaveData::Instance) {
    // The record is created when the game initialises; a rotation before that has no
    // counter to read or to store, so it shows what the first rotation shows.
    ShowHouseAdvertisement(placementName);
    return;
  }
  // Counters 0 and 5 pick the house ad, the others up to 6 the network. Starting from 0, the shows
  // run house, four network, house, network.
  const std::int32_t counter = SaveData::Instance->VantorAdsConditionalCounter;
  if (counter % 5 == 0)
    ShowHouseAdvertisement(placementName);
  else
    ShowAdvertisement(placementName);
  // After 6 the counter returns to 1, not 0, so from then on it cycles through 1 to 6 with one
  // house ad (at 5) in every six. It advances even when the chosen path had nothing to show, and
  // is saved at once so that the rotation continues after a restart.
  SaveData::Instance->VantorAdsConditionalCounter = counter >= 6 ? 1 : counter + 1;
  LMR_SaveSystem::SaveProgress();
}

// [SECTION] Banner, house video and native ads, rewarded video

void AdsManager::ShowBanner(PlacementNames placementName) {
  QN_Wrapper* wrapper = ReadyWrapper();
  if (!wrapper) return;
  SharedUtils::ShowMessage_LMR("Show Banner Called ----------> Placement Name : " + EnumName(placementName));
  wrapper->ShowBanner();
}

void AdsManager::HideBanner() {
  QN_Wrapper* wrapper = ReadyWrapper();
  if (!wrapper) return;
  SharedUtils::ShowMessage_LMR("Hide Banner Called ---------->");
  wrapper->HideBanner();
}

void AdsManager::ShowCrosspromoVideo() {
  QN_Wrapper* wrapper = ReadyWrapper();
  if (!wrapper || !LMRSettings::IsCrossPromoEnabled()) return;
  SharedUtils::ShowMessage_LMR("Show Crosspromo Video Called ---------->");
  wrapper->ShowCrosspromoVideo();
}

void AdsManager::HideCrosspromoVideo() {
  QN_Wrapper* wrapper = ReadyWrapper();
  if (!wrapper || !LMRSettings::IsCrossPromoEnabled()) return;
  SharedUtils::ShowMessage_LMR("Hide Crosspromo Video Called ---------->");
  wrapper->HideCrosspromoVideo();
}

void AdsManager::ShowCrosspromoNativeAd() {
  if (!LMRSettings::IsCrossPromoEnabled()) return;
  QN_Wrapper* wrapper = ReadyWrapper();
  if (!wrapper) return;
  SharedUtils::ShowMessage_LMR("Show Crosspromo NativeAd Called ---------->");
  // The native image is requested only when the wrapper reports that no native video was shown.
  if (!wrapper->ShowCrosspromoNativeVideoAd()) wrapper->ShowCrosspromoNativeAd();
}

void AdsManager::HideCrosspromoNativeAd() {}

bool AdsManager::IsRewardVideoAvailable() {
  // Asked without the warnings; without a wrapper there is no rewarded video to offer.
  QN_Wrapper* wrapper = QN_Wrapper::Instance();
  // Going straight to the instance also means that asking never starts initialisation, as
  // ReadyWrapper would.
  return wrapper && wrapper->IsRewardedVideoAvailable();
}

namespace {
// The reward waiting for the wrapper's completion event.
std::function<void()>& PendingReward() {
  // One slot shared by all requests, created on first use.
  static std::function<void()> pending;
  return pending;
}
void Rewarded() {
  // The slot is emptied before the reward runs, so a reward that requests another video can park a
  // new callback without losing it here, and a repeated completion event finds nothing to pay out
  // twice.
  std::function<void()> reward = std::move(PendingReward());
  PendingReward() = nullptr;
  if (reward) reward();
}
}  // namespace

bool AdsManager::ShowRewardedVideo(std::function<void()> onRewarded) {
  QN_Wrapper* wrapper = ReadyWrapper();
  // Returning here leaves a reward parked by an earlier request in place.
  if (!wrapper || !wrapper->IsRewardedVideoAvailable()) return false;
  SharedUtils::ShowMessage_LMR("Show Rewarded Video Called ---------->");
  // Parked before the video starts, so that a completion raised during the show call already finds
  // it.
  PendingReward() = std::move(onRewarded);
  // Subscribed once per list: the handler stays and runs only a reward that is waiting.
  engine::Event<>& completed = wrapper->RewardedVideoCompleted();
  // Removing the handler before adding it keeps a single subscription however many videos are
  // requested.
  completed -= engine::Delegate<>(&Rewarded);
  completed += engine::Delegate<>(&Rewarded);
  wrapper->ShowRewardedVideo();
  return true;
}

void AdsManager::DropPendingReward() { PendingReward() = nullptr; }

// [SECTION] Analytics forwarders

void AdsManager::SceneLoadEvent(const std::string& CurrentScene) {
  // An event that comes too early is not queued, though ReadyWrapper asks an uninitialised wrapper
  // to initialise, which lets later events through.
  if (QN_Wrapper* wrapper = ReadyWrapper()) wrapper->SceneLoadEvent(CurrentScene);
}

void AdsManager::SceneLoadEvent(const std::string& CurrentScene, std::int32_t LevelIndex) {
  if (QN_Wrapper* wrapper = ReadyWrapper()) wrapper->SceneLoadEvent(CurrentScene, LevelIndex);
}

void AdsManager::LevelStartEvent(std::int32_t levelIndex) {
  if (QN_Wrapper* wrapper = ReadyWrapper()) wrapper->LevelStartEvent(levelIndex);
}

void AdsManager::LevelCompletedEvent(std::int32_t levelIndex) {
  if (QN_Wrapper* wrapper = ReadyWrapper()) wrapper->LevelWinEvent(levelIndex);
}

void AdsManager::LevelFailedEvent(std::int32_t levelIndex) {
  if (QN_Wrapper* wrapper = ReadyWrapper()) wrapper->LevelFailedEvent(levelIndex);
}
