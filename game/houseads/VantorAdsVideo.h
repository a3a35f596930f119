#pragma once
// The video view: a promoted app's video with its name and a button that opens the store
// page. At the end of each video it asks the engine for the next one, shown in this same
// view (at the same position when it was placed).
#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"
#include "engine/video/VideoPlayer.h"

class VantorAds;

class VantorAdsVideo final : public engine::Component {
 public:
  engine::Ref<engine::Text> AppName;
  engine::Ref<engine::VideoPlayer> player;  // the player on the view's own object
  std::string appURL, appName;
  // The rectangle a positioned show moves: the video's frame (the root is the screen's
  // canvas, which the UI keeps over the whole screen).
  engine::Ref<engine::UiRect> VideoObject;
  bool withPosition = false;
  engine::Vector2 Pos{0, 0};
  engine::Ref<VantorAds> _vantorAds;

  void CreateAd(const std::string& videoUrl, const std::string& name, const std::string& appurl, VantorAds* vantorAds);
  void CreateAdWithPosition(float PosX, float PosY, const std::string& videoUrl, const std::string& name,
                            const std::string& appurl, VantorAds* vantorAds);
  void BuildAd(const std::string& videoUrl, const std::string& name, const std::string& appurl);
  void OpenURL();
  void OnVideoComplete(engine::VideoPlayer* source);

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
};
