#pragma once
// Recording implementations of the framework's upward interfaces, registered by a test
// the way the mediation layer and the sound controller register the real ones: what
// reaches them is what the framework asked for, in order.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/Enums.h"
#include "game/core/LMR_SoundPlayer.h"
#include "game/core/QN_Wrapper.h"

// The mediation wrapper. Its answers are settings: an initialised network, no rewarded
// video and no house ad ready unless a test says otherwise; a network interstitial is
// always shown.
struct RecordingWrapper final : QN_Wrapper {
  std::vector<std::string> calls;
  bool initialized = true;
  bool houseVideoReady = false;
  bool houseImageReady = false;
  bool nativeVideoReady = false;
  bool rewardedReady = false;
  bool pacingOpen = true;

  bool IsInitialized() const override { return initialized; }
  void Initialize() override { calls.push_back("Initialize"); }
  void ShowConsentDialogue() override { calls.push_back("ShowConsentDialogue"); }
  bool ShowInterstitial() override { return Record("ShowInterstitial", true); }
  bool IsRewardedVideoAvailable() override { return rewardedReady; }
  void ShowBanner() override { calls.push_back("ShowBanner"); }
  void HideBanner() override { calls.push_back("HideBanner"); }
  void ShowRewardedVideo() override { calls.push_back("ShowRewardedVideo"); }
  engine::Event<>& RewardedVideoCompleted() override { return rewardedCompleted; }
  engine::Event<> rewardedCompleted;  // a test raises it as the wrapper does after a reward
  void ShowCrosspromoVideo() override { calls.push_back("ShowCrosspromoVideo"); }
  void HideCrosspromoVideo() override { calls.push_back("HideCrosspromoVideo"); }
  bool ShowCrosspromoInterstitialVideo() override { return Record("HouseVideo", houseVideoReady); }
  bool ShowCrosspromoInterstitial() override { return Record("HouseImage", houseImageReady); }
  bool ShowCrosspromoNativeVideoAd() override { return Record("NativeVideo", nativeVideoReady); }
  bool ShowCrosspromoNativeAd() override { return Record("NativeImage", true); }
  bool CanShowAd() const override { return pacingOpen; }
  void ResetAdTimer() override { calls.push_back("ResetAdTimer"); }
  void CrossPromoAdDisplayed(AdTypes t, const std::string& app) override {
    calls.push_back("CrossPromoAdDisplayed " + EnumName(t) + " " + app);
  }
  void CrossPromoAdClicked(AdTypes t, const std::string& app) override {
    calls.push_back("CrossPromoAdClicked " + EnumName(t) + " " + app);
  }
  void SceneLoadEvent(const std::string& scene) override { calls.push_back("SceneLoad " + scene); }
  void SceneLoadEvent(const std::string& scene, std::int32_t level) override {
    calls.push_back("SceneLoad " + scene + " " + std::to_string(level));
  }
  void LevelStartEvent(std::int32_t level) override { calls.push_back("LevelStart " + std::to_string(level)); }
  void LevelWinEvent(std::int32_t level) override { calls.push_back("LevelWin " + std::to_string(level)); }
  void LevelFailedEvent(std::int32_t level) override { calls.push_back("LevelFailed " + std::to_string(level)); }

  // How often `call` was received.
  int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
  // The network interstitials asked for and the banner hides, without the house-ad tries.
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (const auto& c : calls)
      if (c == "ShowInterstitial" || c == "HideBanner") out.push_back(c);
    return out;
  }

 private:
  bool Record(const char* call, bool result) {
    calls.push_back(call);
    return result;
  }
};

// The sound controller, recording what it is asked to play.
struct RecordingSound final : LMR_SoundPlayer {
  std::vector<std::string> calls;

  void LoadDefaultVolumes() override { calls.push_back("LoadDefaultVolumes"); }
  void PlayMusicLoop(SoundType t) override { calls.push_back("PlayMusicLoop " + EnumName(t)); }
  void CrossFadeMusicLoop(SoundType t) override { calls.push_back("CrossFadeMusicLoop " + EnumName(t)); }
  void PauseMusicLoop() override { calls.push_back("PauseMusicLoop"); }
  void ResumMusicLoop() override { calls.push_back("ResumMusicLoop"); }
  void PlaySingleSFX(SoundType t) override { calls.push_back("PlaySingleSFX " + EnumName(t)); }
};
