/*
 * Fills the banner strip from the values ShowBannerAd hands over, wires the install button and
 * reports the display; the link and name are kept because a click comes later, through OpenURL.
 */
#include "game/houseads/VantorAdsBanner.h"

void VantorAdsBanner::CreateAd(std::shared_ptr<engine::Texture> adIcon, const std::string& name,
                               const std::string& promo, const std::string& url) {
  appURL = url;
  appName = name;
  vantor_views::ShowTexture(Components.Icon, std::move(adIcon));
  vantor_views::SetText(Components.Name, name);
  vantor_views::SetText(Components.PromoText, promo);
  vantor_views::Bind(Components.DownloadBtn, this, [this] { OpenURL(); });
  SetAppRating();
  vantor_views::ReportDisplayed(AdTypes::BANNER, appName);
}

void VantorAdsBanner::SetAppRating() {
  vantor_views::SetAppRating(Components.RateStarsFill, Components.RateStarsValue);
}

void VantorAdsBanner::OpenURL() { vantor_views::OpenURL(appURL, AdTypes::BANNER, appName); }

// Once the object is gone the engine's reference reads as null, so the next ShowBannerAd builds a
// new view.
void VantorAdsBanner::CloseInterstitial() { engine::Destroy(gameObject()); }
