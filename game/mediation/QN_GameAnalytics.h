#pragma once
// The wrapper's reporting to the analytics service: scene loads, level starts, wins and
// failures as progression events, and house-ad displays and clicks as ad events. Lives
// on the wrapper's object once the wrapper's analytics start has added it. Every report
// is also logged, prefixed with the service's name.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "game/core/Enums.h"

class QN_GameAnalytics final : public engine::Component {
 public:
  static constexpr const char* kServiceName = "GameAnalytics";

  // Logs the set-up, places a copy of the SDK's object under this one and starts the
  // service. Without the SDK's object analytics stays off (an error line says so).
  void InitializeAnalytics();

  void SceneLoadEvent(const std::string& LevelName);
  void SceneLoadEvent(const std::string& LevelName, int LevelIndex);
  void LevelStartEvent(const std::string& LevelIndex);
  void LevelWinEvent(const std::string& LevelIndex);
  void LevelFailedEvent(const std::string& LevelIndex);
  void CrossPromoAdDisplayed(AdTypes adType, const std::string& ApplicationName);
  void CrossPromoAdClicked(AdTypes adType, const std::string& ApplicationName);

  // The SDK's object once loaded; null before InitializeAnalytics or when it is missing.
  const engine::Template* AnalyticsTemplate() const { return gameAnalyticsTemplate_; }

 private:
  void CrossPromoAdEvent(bool clicked, AdTypes adType, const std::string& ApplicationName);
  const engine::Template* gameAnalyticsTemplate_ = nullptr;
};
