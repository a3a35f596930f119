// The show operations of VantorAds and DestroyAd. Until the views land, each operation
// takes its refusal paths only: a show that passes its checks shows nothing yet.
#include "game/core/QNSettings.h"
#include "game/core/QN_Wrapper.h"
#include "game/core/SharedUtils.h"
#include "game/houseads/VantorAds.h"

namespace {

bool PacingOpen() {
  if (QN_Wrapper* wrapper = QN_Wrapper::Instance(); wrapper && !wrapper->CanShowAd()) {
    SharedUtils::ShowMessage_QN("Cannot show interstitial before 30 seconds !");
    return false;
  }
  return true;
}

}  // namespace

void VantorAds::ShowIconAd() {
  if (!QNSettings::EnableIconAd() || !isIconAdReady) SharedUtils::ShowWarning_QN("Icon Ad either not enabled or not ready!");
}

void VantorAds::ShowBannerAd() {
  if (!QNSettings::EnableBannerAd() || !isBannerAdReady)
    SharedUtils::ShowWarning_QN("Banner Ad either not enabled or not ready!");
}

bool VantorAds::ShowInterstitialAd() {
  if (!PacingOpen()) return false;
  if (!QNSettings::EnableInterstitialAd() || !isInterstitialAdReady)
    SharedUtils::ShowWarning_QN("Interstitial Ad either not enabled or not ready!");
  return false;
}

bool VantorAds::ShowInterstitialVideoAd() {
  if (!PacingOpen()) return false;
  if (!QNSettings::EnableIntersitialVideoAd() || !isInterstitialVideoAdReady)
    SharedUtils::ShowWarning_QN("Interstitial Video Ad either not enabled or not ready!");
  return false;
}

void VantorAds::ShowVideoAd() {
  OnVideoAdReady().Remove({this, &VantorAds::ShowVideoAd});
  if (!QNSettings::EnableVideoAd()) SharedUtils::ShowWarning_QN("Video Ad either not enabled or not ready!");
}

void VantorAds::ShowVideoWithPosition(float, float) {
  OnVideoAdReady().Remove({this, &VantorAds::ShowVideoAd});
  if (!QNSettings::EnableVideoAd()) SharedUtils::ShowWarning_QN("Video Ad not enabled !");
}

bool VantorAds::ShowNativeAd() {
  if (!QNSettings::EnableNativeAd() || !isNativeAdReady)
    SharedUtils::ShowWarning_QN("Native Ad either not enabled or not ready!");
  return false;
}

bool VantorAds::ShowNativeAdWithPosition(float, float) { return ShowNativeAd(); }

bool VantorAds::ShowNativeVideoAd() {
  if (!QNSettings::EnableNativeVideoAd() || !isNativeVideoAdReady)
    SharedUtils::ShowWarning_QN("Native Video Ad either not enabled or not ready!");
  return false;
}

void VantorAds::DestroyAd(AdTypes) {}
