#pragma once
// The banner view: a strip with the promoted app's icon, name, promo line and rating and
// an install button that opens the store page; its close control removes it.
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "game/houseads/VantorAdData.h"

class VantorAdsBanner final : public engine::Component {
 public:
  VantorAdData Components;
  std::string appURL, appName;

  void CreateAd(std::shared_ptr<engine::Texture> adIcon, const std::string& name, const std::string& promo,
                const std::string& url);
  void SetAppRating();
  void OpenURL();
  void CloseInterstitial();  // destroys the banner's own object
};
