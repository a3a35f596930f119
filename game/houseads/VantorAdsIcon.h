#pragma once
// The icon view: the promoted app's icon with its name and rating, opening the store page
// when clicked; every IconTime seconds of game time it asks the engine for the next icon,
// which rebuilds this same view while icons keep coming ready.
#include <string>

#include "engine/core/GameObject.h"
#include "game/houseads/VantorAdData.h"

class VantorAds;

class VantorAdsIcon final : public engine::Component {
 public:
  IconData Components;
  std::string appURL, appName;
  float IconTime = 12;  // seconds of game time between icons; set in the template
  engine::Ref<VantorAds> _vantorAds;

  void CreateAd(VantorAds* vantorAds, const std::string& name, const std::string& url);
  void SetAppRating();
  void OpenURL();
  engine::Routine IconTimer();
};
