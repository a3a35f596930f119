/*
 * Fills the still full-screen ad, keeps its close button locked for a real-time countdown and
 * leaves the removal to the engine. CreateAd resets the timer state and then starts StartTimer,
 * which unlocks the button and ends itself.
 */
#include "game/houseads/VantorAdsInterstitial.h"

#include "game/core/QN_Wrapper.h"
#include "game/houseads/VantorAds.h"

void VantorAdsInterstitial::CreateAd(const std::string& name, const std::string& promo, const std::string& url,
                                     VantorAds* vantorAds) {
  appName = name;
  _vantorAds = vantorAds;
  appURL = url;
  vantor_views::ShowTexture(Components.Icon, vantorAds->interstitialIcon);
  vantor_views::ShowTexture(Components.AdBG, vantorAds->interstitialAdImage);
  vantor_views::ShowTexture(Components.AdImage, vantorAds->interstitialAdImage);
  vantor_views::SetText(Components.Name, name);
  vantor_views::SetText(Components.PromoText, promo);
  if (engine::Button* close = Components.CloseBtn.Get()) close->interactable = false;
  Timer = 0;
  // Set before StartTimer starts, because its loop ends at once when this is false.
  adStarted = true;
  SetAppRating();
  vantor_views::Bind(Components.DownloadBtn, this, [this] { OpenURL(); });
  vantor_views::Bind(Components.CloseBtn, this, [this] { CloseInterstitial(); });
  // ShowInterstitialAd makes a new view for a show, so there is no earlier timer to stop, unlike
  // in the icon view.
  StartRoutine(StartTimer());
  vantor_views::ReportDisplayed(AdTypes::INTERSTITIAL, appName);
}

void VantorAdsInterstitial::SetAppRating() {
  vantor_views::SetAppRating(Components.RateStarsFill, Components.RateStarsValue);
}

void VantorAdsInterstitial::OpenURL() { vantor_views::OpenURL(appURL, AdTypes::INTERSTITIAL, appName); }

void VantorAdsInterstitial::CloseInterstitial() {
  if (QN_Wrapper* wrapper = QN_Wrapper::Instance()) wrapper->ResetAdTimer();
  // DestroyAd also releases the icon and large image shown here, which the engine owns.
  if (VantorAds* ads = _vantorAds.Get()) ads->DestroyAd(AdTypes::INTERSTITIAL);
}

engine::Routine VantorAdsInterstitial::StartTimer() {
  while (adStarted) {
    co_await engine::RealSeconds(1);
    Timer += 1;
    // With a delay of 5, the ticks give 0.2, 0.4, 0.6, 0.8 and 1.
    if (engine::Image* fill = Components.CloseFill.Get()) fill->SetFillAmount(Timer / kCloseDelay);
    if (Timer >= kCloseDelay) {
      if (engine::Image* fill = Components.CloseFill.Get()) fill->SetFillAmount(1);
      if (engine::Button* close = Components.CloseBtn.Get()) close->interactable = true;
      adStarted = false;
    }
  }
}
