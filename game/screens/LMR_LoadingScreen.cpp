/*
 * Brings in the next scene behind a progress indicator. OnStart launches the delayed background
 * load, OnUpdate feeds its progress to UpdateLoadingBar each frame, and that starts ActivateLevel
 * once the bar and the load are both ready. ActivateLevel begins the fade and then releases the
 * held scene.
 */
#include "game/screens/LMR_LoadingScreen.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "game/core/AdsManager.h"
#include "game/core/Enums.h"
#include "game/core/GameManager.h"
#include "game/core/LMR_SoundPlayer.h"
#include "game/screens/FadeSystem.h"

namespace {
void SetShown(engine::GameObject* obj, bool shown) {
  if (obj) obj->SetActive(shown);
}
}  // namespace

void LMR_LoadingScreen::OnStart() {
  InitializeController();
  StartRoutine(StartLevelLoad());
  InitializeAds();
}

void LMR_LoadingScreen::InitializeController() {
  SetShown(LoadingBar.Get(), false);
  SetShown(LoadingIcon.Get(), false);
  SetFill(0.0f);
  // Any type other than Icon shows the bar.
  SetShown(LoadingType == LoadingTypes::Icon ? LoadingIcon.Get() : LoadingBar.Get(), true);
}

void LMR_LoadingScreen::InitializeAds() {
  AdsManager::ShowAds(PlacementNames::LoadingScreen);
  AdsManager::ShowCrosspromoNativeAd();
}

engine::Routine LMR_LoadingScreen::StartLevelLoad() {
  co_await engine::Seconds(DelayTime);
  Async = engine::SceneManager::LoadSceneAsync(EnumName(GameManager::Instance().NextSceneToLoad));
  // Without this the new scene could take over as soon as it is loaded, before the bar has filled
  // and the fade has started.
  Async->allowSceneActivation = false;
}

void LMR_LoadingScreen::OnUpdate() {
  if (!Async || Async->IsDone()) return;
  UpdateLoadingBar(Async->Progress(), engine::Time::deltaTime);
}

void LMR_LoadingScreen::UpdateLoadingBar(float progress, float deltaTime) {
  const float f = fill_;
  if (f < 0.8f) {
    // With fill 0.5, progress 0.9 and a 0.02 s frame the result is 0.5 + 0.4 * 0.02 = 0.508. The
    // cap of 1 keeps a long frame from overshooting the progress.
    SetFill(f + (progress - f) * std::min(1.0f, deltaTime));
    return;
  }
  if (f != 1.0f) SetFill(f + (1.0f - f) * std::min(1.0f, 5.0f * deltaTime));
  if (fill_ >= 0.98f && progress >= 0.9f && !LevelLoadComplete) {
    // Set before the routine starts, so later frames that still meet the condition cannot start it
    // again.
    LevelLoadComplete = true;
    StartRoutine(ActivateLevel());
  }
}

engine::Routine LMR_LoadingScreen::ActivateLevel() {
  GameManager& gm = GameManager::Instance();
  if (gm.NextSceneToLoad == Scenes::GamePlay && gm.IsSFXControllerAvailable())
    LMR_SoundPlayer::Instance()->CrossFadeMusicLoop(SoundType::GamePlayMusic);
  AdsManager::HideCrosspromoNativeAd();
  AdsManager::HideBanner();
  // The fade-out starts; the fader survives the change and fades in over the new scene.
  if (FadeSystem* fade = FadeSystem::Instance()) fade->LoadScene(std::string());
  // The empty name makes the fade system load nothing itself, since Async already holds the scene.
  // The wait gives the fade-out time to cover the screen before the swap.
  co_await engine::Seconds(1.0);
  if (Async) Async->allowSceneActivation = true;
  co_await engine::NextFrame();
}

void LMR_LoadingScreen::SetFill(float amount) {
  // The clamped value is kept even without an image, so activation does not depend on one.
  fill_ = std::clamp(amount, 0.0f, 1.0f);
  if (engine::Image* image = LoadingBarFill.Get()) image->SetFillAmount(fill_);
}
