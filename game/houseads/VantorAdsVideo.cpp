/*
 * Plays one promoted app's video and chains to the next. Both create calls store the owner and the
 * placement mode, then go through BuildAd, which sets the name, starts the player and binds the
 * store button. While the view is enabled, the player's loop-point event reaches OnVideoComplete,
 * which reads the stored mode and position to ask the owner for another video of the same sort.
 */
#include "game/houseads/VantorAdsVideo.h"

#include "engine/ui/Selectable.h"
#include "game/houseads/VantorAdData.h"
#include "game/houseads/VantorAds.h"

void VantorAdsVideo::OnCreate() { player = GetComponent<engine::VideoPlayer>(); }

void VantorAdsVideo::OnEnable() {
  if (engine::VideoPlayer* p = player.Get()) p->loopPointReached.Add({this, &VantorAdsVideo::OnVideoComplete});
}

void VantorAdsVideo::OnDisable() {
  // Removes the same object and method pair that OnEnable added, so enabling again does not
  // subscribe twice.
  if (engine::VideoPlayer* p = player.Get()) p->loopPointReached.Remove({this, &VantorAdsVideo::OnVideoComplete});
}

void VantorAdsVideo::CreateAd(const std::string& videoUrl, const std::string& name, const std::string& appurl,
                              VantorAds* vantorAds) {
  _vantorAds = vantorAds;
  withPosition = false;
  BuildAd(videoUrl, name, appurl);
}

void VantorAdsVideo::CreateAdWithPosition(float PosX, float PosY, const std::string& videoUrl,
                                          const std::string& name, const std::string& appurl, VantorAds* vantorAds) {
  _vantorAds = vantorAds;
  withPosition = true;
  BuildAd(videoUrl, name, appurl);
  Pos = {PosX, PosY};
  vantor_views::PlaceAt(VideoObject, PosX, PosY);
}

void VantorAdsVideo::BuildAd(const std::string& videoUrl, const std::string& name, const std::string& appurl) {
  appURL = appurl;
  appName = name;
  if (engine::VideoPlayer* p = player.Get()) p->url = videoUrl;
  vantor_views::SetText(AppName, appName);
  if (engine::VideoPlayer* p = player.Get()) {
    vantor_views::FitVideoToView(p, gameObject());
    p->Play();
  }
  // Searches each direct child's subtree in order and stops at the first button; with none found,
  // Bind receives null.
  engine::Button* button = nullptr;
  for (engine::Transform* child : transform()->children())
    if ((button = child->gameObject()->GetComponentInChildren<engine::Button>(true))) break;
  vantor_views::Bind(button, this, [this] { OpenURL(); });
  vantor_views::ReportDisplayed(AdTypes::VIDEO, appName);
}

void VantorAdsVideo::OpenURL() { vantor_views::OpenURL(appURL, AdTypes::VIDEO, appName); }

void VantorAdsVideo::OnVideoComplete(engine::VideoPlayer*) {
  // The owner may be gone when the video ends; the chain then stops.
  VantorAds* ads = _vantorAds.Get();
  if (!ads) return;
  if (withPosition)
    ads->ShowVideoWithPosition(Pos.x, Pos.y);
  else
    ads->ShowVideoAd();
}
