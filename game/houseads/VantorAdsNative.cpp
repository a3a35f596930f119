/*
 * Fills the native card from the two images ShowNative has just decoded into the engine. Both
 * entry points store the engine and then share BuildAd, which reads the images through that
 * reference, so the order matters.
 */
#include "game/houseads/VantorAdsNative.h"

#include "game/houseads/VantorAds.h"

void VantorAdsNative::CreateAd(VantorAds* vantorAds, const std::string& name, const std::string& promo,
                               const std::string& url) {
  _vantorAds = vantorAds;
  BuildAd(name, promo, url);
}

void VantorAdsNative::CreateAdWithPosition(VantorAds* vantorAds, float PosX, float PosY, const std::string& name,
                                           const std::string& promo, const std::string& url) {
  _vantorAds = vantorAds;
  BuildAd(name, promo, url);
  // CreateAd does not place the card, so a reused view keeps the position set here.
  vantor_views::PlaceAt(NativeObject, PosX, PosY);
}

void VantorAdsNative::BuildAd(const std::string& name, const std::string& promo, const std::string& url) {
  appURL = url;
  appName = name;
  // With the engine gone the pictures stay as they were, while the texts and the button are still
  // set.
  if (VantorAds* ads = _vantorAds.Get()) {
    vantor_views::ShowTexture(Components.Icon, ads->nativeIcon);
    vantor_views::ShowTexture(Components.AdImage, ads->nativeAdImage);
  }
  vantor_views::SetText(Components.Name, name);
  vantor_views::SetText(Components.PromoText, promo);
  SetAppRating();
  vantor_views::Bind(Components.DownloadBtn, this, [this] { OpenURL(); });
  vantor_views::ReportDisplayed(AdTypes::NATIVE, appName);
}

void VantorAdsNative::SetAppRating() { vantor_views::SetAppRating(Components.RateStarsFill, Components.RateStarsValue); }

void VantorAdsNative::OpenURL() { vantor_views::OpenURL(appURL, AdTypes::NATIVE, appName); }
