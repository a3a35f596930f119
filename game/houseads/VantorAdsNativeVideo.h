#pragma once
// The native video: a card with the promoted app's video, icon, name, promo line and
// rating and an install button; a loader shows until the video is prepared, and at the
// end of each video the engine shows the next native video in this same view.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/UiRect.h"
#include "engine/video/VideoPlayer.h"
#include "game/houseads/VantorAdData.h"

class VantorAds;

class VantorAdsNativeVideo final : public engine::Component {
 public:
  VantorAdData Components;
  engine::Ref<engine::UiRect> NativeObject;  // the ad's card
  engine::Ref<engine::GameObject> LoaderPanel;
  engine::Ref<VantorAds> _vantorAds;
  engine::Ref<engine::VideoPlayer> player;  // the player on the view's own object
  std::string appURL, appName;

  void CreateAd(VantorAds* vantorAds, const std::string& name, const std::string& promo, const std::string& videoURL,
                const std::string& url);
  void BuildAd(const std::string& name, const std::string& promo, const std::string& url, const std::string& videoURL);
  void OnVideoLoaded(engine::VideoPlayer* source);
  void OnVideoEnded(engine::VideoPlayer* source);
  void SetAppRating();
  void OpenURL();

 protected:
  void OnCreate() override;
};
