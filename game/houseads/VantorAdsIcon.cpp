/*
 * Fills the icon view and keeps it rotating: CreateAd starts IconTimer, whose end calls
 * ShowIconAd, which builds the next project into this view through CreateAd again.
 */
#include "game/houseads/VantorAdsIcon.h"

#include "game/houseads/VantorAds.h"

void VantorAdsIcon::CreateAd(VantorAds* vantorAds, const std::string& name, const std::string& url) {
  _vantorAds = vantorAds;
  appURL = url;
  appName = name;
  vantor_views::ShowTexture(Components.Icon, vantorAds->icon);
  vantor_views::SetText(Components.Name, name);
  SetAppRating();
  vantor_views::Bind(Components.DownloadBtn, this, [this] { OpenURL(); });
  // A rebuild by the timer itself stops the running timer too: it ends after this call.
  StopAllRoutines();
  // Started after the stop, so a rebuild before the time is up begins a full new wait.
  StartRoutine(IconTimer());
  vantor_views::ReportDisplayed(AdTypes::ICON, appName);
}

void VantorAdsIcon::SetAppRating() { vantor_views::SetAppRating(Components.RateStarsFill, Components.RateStarsValue); }

void VantorAdsIcon::OpenURL() { vantor_views::OpenURL(appURL, AdTypes::ICON, appName); }

engine::Routine VantorAdsIcon::IconTimer() {
  co_await engine::Seconds(IconTime);
  // When this show returns without a build, no new timer starts and the rotation rests until
  // another show succeeds.
  if (VantorAds* ads = _vantorAds.Get()) ads->ShowIconAd();
}
