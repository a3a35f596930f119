#pragma once
// The full-screen interstitial: the large image over a full-screen copy of itself, the
// app's icon, name, promo line and rating and an install button; the close control
// unlocks after five seconds of real time (also while the game is paused), its ring
// filling a fifth each second. Closing restarts the interstitial pacing wait.
#include <string>

#include "engine/core/GameObject.h"
#include "game/houseads/VantorAdData.h"

class VantorAds;

class VantorAdsInterstitial final : public engine::Component {
 public:
  static constexpr float kCloseDelay = 5;  // real seconds

  VantorAdData Components;
  float Timer = 0;  // whole real seconds since the build, up to kCloseDelay
  std::string appURL, appName;
  engine::Ref<VantorAds> _vantorAds;
  bool adStarted = false;

  void CreateAd(const std::string& name, const std::string& promo, const std::string& url, VantorAds* vantorAds);
  void SetAppRating();
  void OpenURL();
  void CloseInterstitial();
  engine::Routine StartTimer();
};
