/*
 * Plays a full-screen video ad through a chain of player events. CreateAd shows the loader and
 * prepares the video; OnVideoLoaded plays it and starts StartTimer, which runs both the countdown
 * and the close delay; OnVideoEnded swaps in the still image and offers ReplayVideo, which starts
 * the same cycle without a new load. The event handlers take themselves off the player when they
 * run, so whoever starts the next round must add them again.
 */
#include "game/houseads/VantorAdsInterstitialVideo.h"

#include <cmath>

#include "game/core/QN_Wrapper.h"
#include "game/houseads/VantorAds.h"

namespace {
void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (engine::GameObject* o = object.Get()) o->SetActive(shown);
}
}  // namespace

// Without a player on this object the ad still gets its texts and icon, but no video is prepared.
void VantorAdsInterstitialVideo::OnCreate() { player = GetComponent<engine::VideoPlayer>(); }

void VantorAdsInterstitialVideo::CreateAd(const std::string& name, const std::string& promo, const std::string& url,
                                          const std::string& videoURL, VantorAds* vantorAds) {
  _vantorAds = vantorAds;
  // Taken before OnVideoEnded puts the still image into the same control; ReplayVideo puts this
  // picture back.
  if (engine::RawImage* picture = Components.AdImage.Get()) InterstitialVideoTex = picture->texture;
  SetShown(LoaderPanel, true);
  SetShown(ReplayButton, false);
  appURL = url;
  appName = name;
  vantor_views::ShowTexture(Components.Icon, vantorAds->interstitialIcon);
  CloseTimer = -1;
  if (engine::VideoPlayer* p = player.Get()) {
    p->url = videoURL;
    // Listening once, however often the view is built before the video is prepared.
    p->prepareCompleted.Remove({this, &VantorAdsInterstitialVideo::OnVideoLoaded});
    p->prepareCompleted.Add({this, &VantorAdsInterstitialVideo::OnVideoLoaded});
    // The large picture sets the frames' size; the dark full-screen copy behind it needs
    // no more detail than that.
    vantor_views::FitVideoToView(p, gameObject(), Components.AdImage.Get());
    p->Prepare();
  }
  vantor_views::SetText(Components.Name, name);
  vantor_views::SetText(Components.PromoText, promo);
  // Hidden altogether, not just locked as in the still interstitial; StartTimer shows it again.
  if (engine::Button* close = Components.CloseBtn.Get()) close->gameObject()->SetActive(false);
  SetAppRating();
  vantor_views::Bind(Components.DownloadBtn, this, [this] { OpenURL(); });
  vantor_views::Bind(Components.CloseBtn, this, [this] { CloseInterstitial(); });
  vantor_views::ReportDisplayed(AdTypes::INTERSTITIALVIDEO, appName);
}

void VantorAdsInterstitialVideo::OnVideoLoaded(engine::VideoPlayer* source) {
  SetShown(LoaderPanel, false);
  source->Play();
  SetShown(ReplayButton, false);
  source->loopPointReached.Remove({this, &VantorAdsInterstitialVideo::OnVideoEnded});
  source->loopPointReached.Add({this, &VantorAdsInterstitialVideo::OnVideoEnded});
  // The close delay starts with playback, so loading time does not count towards it.
  CloseTimer = 0;
  videoTimer = videoMaxTimer = source->length();
  ShowCountdownStart();
  source->prepareCompleted.Remove({this, &VantorAdsInterstitialVideo::OnVideoLoaded});
  adStarted = true;
  // Two timers at once would both add to CloseTimer and show the close control early.
  StopAllRoutines();
  StartRoutine(StartTimer());
}

void VantorAdsInterstitialVideo::OnVideoEnded(engine::VideoPlayer* source) {
  // Taken off so that a further end of the video does nothing until ReplayVideo listens again.
  source->loopPointReached.Remove({this, &VantorAdsInterstitialVideo::OnVideoEnded});
  if (engine::Text* countdown = VideoTimer.Get()) countdown->gameObject()->SetActive(false);
  // If the engine is gone, the video's picture stays in place and the replay control still
  // appears.
  if (VantorAds* ads = _vantorAds.Get()) {
    vantor_views::ShowTexture(Components.AdBG, ads->interstitialAdImage);
    vantor_views::ShowTexture(Components.AdImage, ads->interstitialAdImage);
  }
  SetShown(ReplayButton, true);
}

// Plays the prepared video again without Prepare, so the loader stays hidden. A close control that
// is already visible remains so, although its delay is counted afresh.
void VantorAdsInterstitialVideo::ReplayVideo() {
  engine::VideoPlayer* p = player.Get();
  if (!p) return;
  p->Play();
  CloseTimer = 0;
  videoTimer = videoMaxTimer = p->length();
  ShowCountdownStart();
  SetShown(ReplayButton, false);
  if (engine::Text* countdown = VideoTimer.Get()) countdown->gameObject()->SetActive(true);
  // Undoes the swap to the still image made by OnVideoEnded, or the video would play unseen.
  vantor_views::ShowTexture(Components.AdBG, InterstitialVideoTex);
  vantor_views::ShowTexture(Components.AdImage, InterstitialVideoTex);
  adStarted = true;
  StopAllRoutines();  // a replay within the last tick of the previous countdown
  StartRoutine(StartTimer());
  p->loopPointReached.Remove({this, &VantorAdsInterstitialVideo::OnVideoEnded});
  p->loopPointReached.Add({this, &VantorAdsInterstitialVideo::OnVideoEnded});
}

// The full ring and the video's whole length in it until the first tick counts down.
void VantorAdsInterstitialVideo::ShowCountdownStart() {
  if (engine::Image* ring = Components.CloseFill.Get()) ring->SetFillAmount(1);
  // Rounded to the nearest second: a length of 12.4 shows 12 and one of 12.5 shows 13.
  vantor_views::SetText(VideoTimer, std::to_string(static_cast<long long>(std::lround(videoMaxTimer))));
}

void VantorAdsInterstitialVideo::SetAppRating() {
  vantor_views::SetAppRating(Components.RateStarsFill, Components.RateStarsValue);
}

void VantorAdsInterstitialVideo::OpenURL() { vantor_views::OpenURL(appURL, AdTypes::INTERSTITIALVIDEO, appName); }

void VantorAdsInterstitialVideo::CloseInterstitial() {
  if (QN_Wrapper* wrapper = QN_Wrapper::Instance()) wrapper->ResetAdTimer();
  // DestroyAd does not release the player's target for this format, as it does for the other two
  // video formats, so it is done here while the view still exists.
  if (engine::VideoPlayer* p = player.Get()) p->ReleaseTarget();
  if (VantorAds* ads = _vantorAds.Get()) ads->DestroyAd(AdTypes::INTERSTITIALVIDEO);
}

// The close delay keeps counting after the countdown has ended, so a video shorter than
// the delay still gets its close control.
engine::Routine VantorAdsInterstitialVideo::StartTimer() {
  // If the countdown ends on tick 3, ticks 4 and 5 still run, and tick 5 shows the close control.
  while (adStarted || CloseTimer < kCloseDelay) {
    co_await engine::RealSeconds(1);
    CloseTimer += 1;
    if (CloseTimer >= kCloseDelay) {
      if (engine::Button* close = Components.CloseBtn.Get()) {
        close->gameObject()->SetActive(true);
        close->interactable = true;
      }
    }
    if (!adStarted) continue;
    if (videoTimer > 0) {
      engine::VideoPlayer* p = player.Get();
      // Read from the player instead of counted, so a stalled video holds the countdown: 12
      // seconds into a 30-second video leaves 18 and a ring at 0.6. A missing player gives 0,
      // which ends the countdown on the next tick.
      videoTimer = videoMaxTimer - (p ? p->time() : videoMaxTimer);
      if (engine::Image* ring = Components.CloseFill.Get())
        ring->SetFillAmount(videoMaxTimer > 0 ? float(videoTimer / videoMaxTimer) : 0);
      vantor_views::SetText(VideoTimer, std::to_string(static_cast<long long>(std::lround(videoTimer))));
    } else {
      // Reached on the tick after the remaining time got to zero; from here on the loop lives only
      // for the close delay.
      videoTimer = 0;
      adStarted = false;
    }
  }
}
