#pragma once
// The full-screen interstitial video: a loader until the video is prepared, then the video
// with a countdown of its remaining seconds and its ring; the close control appears from
// the fifth second of real time. At the end the still image takes the video's place and
// a replay control appears. Closing restarts the interstitial pacing wait.
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/video/VideoPlayer.h"
#include "game/houseads/VantorAdData.h"

class VantorAds;

class VantorAdsInterstitialVideo final : public engine::Component {
 public:
  static constexpr float kCloseDelay = 5;  // ticks (real seconds) before the close control shows

  VantorAdData Components;
  engine::Ref<engine::GameObject> LoaderPanel, ReplayButton;
  engine::Ref<engine::Text> VideoTimer;  // the countdown's text
  engine::Ref<VantorAds> _vantorAds;
  engine::Ref<engine::VideoPlayer> player;  // the player on the view's own object
  std::shared_ptr<engine::Texture> InterstitialVideoTex;  // the video's picture, kept for replays
  float CloseTimer = -1;
  double videoTimer = 0, videoMaxTimer = 0;  // seconds
  std::string appURL, appName;
  bool adStarted = false;

  void CreateAd(const std::string& name, const std::string& promo, const std::string& url,
                const std::string& videoURL, VantorAds* vantorAds);
  void OnVideoLoaded(engine::VideoPlayer* source);
  void OnVideoEnded(engine::VideoPlayer* source);
  void ReplayVideo();
  void SetAppRating();
  void OpenURL();
  void CloseInterstitial();
  engine::Routine StartTimer();

 protected:
  void OnCreate() override;

 private:
  void ShowCountdownStart();
};
