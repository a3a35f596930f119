/*
 * Runs the native video card as a loop of ads: BuildAd prepares a video, OnVideoLoaded plays it,
 * and OnVideoEnded asks the engine for the next one, which normally comes back to CreateAd on this
 * same view. No timer is involved; the player's events drive the loop.
 */
#include "game/houseads/VantorAdsNativeVideo.h"

#include "game/houseads/VantorAds.h"

void VantorAdsNativeVideo::OnCreate() { player = GetComponent<engine::VideoPlayer>(); }

void VantorAdsNativeVideo::CreateAd(VantorAds* vantorAds, const std::string& name, const std::string& promo,
                                    const std::string& videoURL, const std::string& url) {
  _vantorAds = vantorAds;
  BuildAd(name, promo, url, videoURL);
}

void VantorAdsNativeVideo::BuildAd(const std::string& name, const std::string& promo, const std::string& url,
                                   const std::string& videoURL) {
  // A reused view had its loader hidden by the previous video, so it is shown again for the new
  // one.
  if (engine::GameObject* loader = LoaderPanel.Get()) loader->SetActive(true);
  appURL = url;
  appName = name;
  engine::VideoPlayer* p = player.Get();
  // Must be set before Prepare below, which loads from this address.
  if (p) p->url = videoURL;
  if (VantorAds* ads = _vantorAds.Get()) vantor_views::ShowTexture(Components.Icon, ads->nativeIcon);
  vantor_views::SetText(Components.Name, name);
  vantor_views::SetText(Components.PromoText, promo);
  if (p) {
    // Listening once, however often the view is built before the video is prepared.
    p->prepareCompleted.Remove({this, &VantorAdsNativeVideo::OnVideoLoaded});
    p->prepareCompleted.Add({this, &VantorAdsNativeVideo::OnVideoLoaded});
    vantor_views::FitVideoToView(p, gameObject());
    p->Prepare();
  }
  SetAppRating();
  vantor_views::Bind(Components.DownloadBtn, this, [this] { OpenURL(); });
  vantor_views::ReportDisplayed(AdTypes::NATIVEVIDEO, appName);
}

void VantorAdsNativeVideo::OnVideoLoaded(engine::VideoPlayer* source) {
  if (engine::GameObject* loader = LoaderPanel.Get()) loader->SetActive(false);
  source->Play();
  source->loopPointReached.Remove({this, &VantorAdsNativeVideo::OnVideoEnded});
  source->loopPointReached.Add({this, &VantorAdsNativeVideo::OnVideoEnded});
  // BuildAd adds this listener again for the next video.
  source->prepareCompleted.Remove({this, &VantorAdsNativeVideo::OnVideoLoaded});
}

void VantorAdsNativeVideo::OnVideoEnded(engine::VideoPlayer* source) {
  // Removed before the next show, so the old video cannot ask twice; OnVideoLoaded listens again
  // once the next one is prepared.
  source->loopPointReached.Remove({this, &VantorAdsNativeVideo::OnVideoEnded});
  // When this show returns false, nothing is prepared and the loop stops with the present ad still
  // on the card.
  if (VantorAds* ads = _vantorAds.Get()) ads->ShowNativeVideoAd();
}

void VantorAdsNativeVideo::SetAppRating() {
  vantor_views::SetAppRating(Components.RateStarsFill, Components.RateStarsValue);
}

void VantorAdsNativeVideo::OpenURL() { vantor_views::OpenURL(appURL, AdTypes::NATIVEVIDEO, appName); }
