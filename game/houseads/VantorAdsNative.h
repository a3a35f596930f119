#pragma once
// The native ad: a card with the large image, the app's icon, name, promo line and rating
// and an install button, placed where the game asks or where the template puts it.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/UiRect.h"
#include "game/houseads/VantorAdData.h"

class VantorAds;

class VantorAdsNative final : public engine::Component {
 public:
  VantorAdData Components;
  // The rectangle a positioned show moves: the ad's card (the root is the screen's canvas,
  // which the UI keeps over the whole screen).
  engine::Ref<engine::UiRect> NativeObject;
  engine::Ref<VantorAds> _vantorAds;
  std::string appURL, appName;

  void CreateAd(VantorAds* vantorAds, const std::string& name, const std::string& promo, const std::string& url);
  void CreateAdWithPosition(VantorAds* vantorAds, float PosX, float PosY, const std::string& name,
                            const std::string& promo, const std::string& url);
  void BuildAd(const std::string& name, const std::string& promo, const std::string& url);
  void SetAppRating();
  void OpenURL();
};
