#pragma once
// What the framework needs of the mediation wrapper (`Quillon`, game/mediation): the
// placement policy `AdsManager` asks it for ads and forwards analytics events, and the
// game manager has it create its scene-surviving "Quillon" object. The framework sits
// below the wrapper and never includes it: the wrapper implements this interface and
// registers, at boot, how to reach its live instance and how to create its object. With
// nothing registered there is no wrapper: every ad request logs that it is not available.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "game/core/Enums.h"

class QN_Wrapper {
 public:
  virtual ~QN_Wrapper() = default;

  // [SECTION] Start
  virtual bool IsInitialized() const = 0;  // the ad network was started
  virtual void Initialize() = 0;           // starts the consent flow the first time
  virtual void ShowConsentDialogue() = 0;  // the privacy-consent dialog, asked for by the player

  // [SECTION] Network ads
  virtual bool ShowInterstitial() = 0;  // false when the pacing gate is closed or nothing is loaded
  virtual bool IsRewardedVideoAvailable() = 0;
  virtual void ShowBanner() = 0;
  virtual void HideBanner() = 0;
  // Plays the rewarded video when one is available; RewardedVideoCompleted() fires once
  // the player has earned the reward. A wrapper without rewarded videos shows nothing.
  virtual void ShowRewardedVideo() {}
  // The wrapper's rewarded-video completion list; the subscriber gives the reward.
  virtual engine::Event<>& RewardedVideoCompleted() {
    static engine::Event<> none;
    return none;
  }

  // [SECTION] House ads (forwarded to the house-ad engine)
  virtual void ShowCrosspromoVideo() = 0;
  virtual void HideCrosspromoVideo() = 0;
  virtual bool ShowCrosspromoInterstitialVideo() = 0;  // false when none is ready
  virtual bool ShowCrosspromoInterstitial() = 0;       // false when none is ready
  virtual bool ShowCrosspromoNativeVideoAd() = 0;      // false when none is ready
  virtual bool ShowCrosspromoNativeAd() = 0;          // false when none is ready

  // [SECTION] What the house-ad engine asks of the wrapper
  virtual bool CanShowAd() const = 0;  // the interstitial pacing gate is open
  virtual void ResetAdTimer() = 0;     // an interstitial closed: the pacing wait starts again
  virtual void CrossPromoAdDisplayed(AdTypes adType, const std::string& applicationName) = 0;
  virtual void CrossPromoAdClicked(AdTypes adType, const std::string& applicationName) = 0;

  // [SECTION] Analytics
  virtual void SceneLoadEvent(const std::string& scene) = 0;
  virtual void SceneLoadEvent(const std::string& scene, std::int32_t levelIndex) = 0;
  virtual void LevelStartEvent(std::int32_t levelIndex) = 0;
  virtual void LevelWinEvent(std::int32_t levelIndex) = 0;
  virtual void LevelFailedEvent(std::int32_t levelIndex) = 0;

  // [SECTION] Registration by the mediation layer
  struct Registration {
    std::function<QN_Wrapper*()> instance;  // the live wrapper, or null; read at each call, never kept
    std::function<void()> ensureObject;     // creates "Quillon" unless the loaded scenes hold a wrapper
  };
  static void Register(Registration registration);
  static void Unregister();  // as a new process is before boot (tests)
  // The live wrapper; null while none is registered or none lives.
  static QN_Wrapper* Instance();
  // The game manager's creation step: runs the registered ensureObject, if any.
  static void EnsureObject();

 private:
  static inline Registration registration_;
};
