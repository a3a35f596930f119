#include "game/core/GameManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/core/AdsManager.h"
#include "game/core/LMRSettings.h"
#include "game/core/LMR_FadeTransition.h"
#include "game/core/LMR_GamePlay.h"
#include "game/core/SaveData.h"
#include "game/core/SharedUtils.h"
#include "game/core/QNSettings.h"
#include "game/core/QN_Wrapper.h"
#include "game/core/LMR_SoundPlayer.h"
#include "sdks/adnetwork/AdNetwork.h"
#include "sdks/analytics/Analytics.h"
#include "sdks/nativekit/NativeKit.h"
#include "sdks/social/Social.h"

GameManager& GameManager::Instance() {
  if (instance) return *instance;
  // A creation step that reaches the game manager again (a component created by it)
  // gets the object under construction instead of building a second one.
  if (building_) return *building_;
  std::unique_ptr<GameManager> built(new GameManager());
  building_ = built.get();
  built->RunCreationSteps();
  building_ = nullptr;
  instance = std::move(built);
  return *instance;
}

void GameManager::ResetInstance() { instance.reset(); }

// [SECTION] Creation steps

void GameManager::RunCreationSteps() {
  // 1. Shared values hold the shipped settings before any other framework object starts.
  LMRSettings::OverrideSharedData();
  // 2. The persistent fade object.
  CreateFadeSystemObject();
  // 3. The mediation wrapper object, unless the scene brings one.
  EnsureMediationObject();
}

void GameManager::CreateFadeSystemObject() {
  // The screens layer registers the step that creates the scene object "FadeSystem" with
  // the FadeSystem component (which keeps itself across scene loads and removes later
  // duplicates). Nothing registered: no fade object, and panels switch without a fade.
  LMR_FadeTransition::CreateObject();
}

void GameManager::EnsureMediationObject() {
  // The mediation layer registers the step that, when no live Quillon component is in the
  // loaded scenes, creates the scene object "Quillon" with the Quillon component. With
  // nothing registered (a build or test without the mediation layer) nothing is created.
  QN_Wrapper::EnsureObject();
}

// [SECTION] Operations

void GameManager::InitializeGame() {
  if (!SaveData::Instance) {
    SaveData::Instance = std::make_unique<SaveData>();
    LMR_SaveSystem::LoadProgress();
  }
  if (!OnGameInitialized.Empty()) OnGameInitialized.Invoke();
}

bool GameManager::IsSFXControllerAvailable() const {
  // The sound controller (game/screens) registers how to reach its live instance; the
  // registration reads as absent once that instance is destroyed.
  return LMR_SoundPlayer::Instance() != nullptr;
}

void GameManager::InitializeGC() {
  GC = nullptr;
  for (LMR_GamePlay* gp : engine::FindObjectsOfType<LMR_GamePlay>())
    if (gp->isActiveAndEnabled()) {
      GC = gp;
      break;
    }
}

void GameManager::StartCounterComplete() {
  if (!OnStartCounterCompleted.Empty()) OnStartCounterCompleted.Invoke();
}

void GameManager::UpdateScore(std::int32_t ScoreValue) {
  Score += ScoreValue;
  // Reports before any level screen was enabled have no level flow to reach.
  if (LMR_GamePlay* gc = GC.Get()) gc->UpdateScore();
}

void GameManager::GameWin() {
  if (LMR_GamePlay* gc = GC.Get()) gc->GameWin();
}

void GameManager::GameLoose() {
  if (LMR_GamePlay* gc = GC.Get()) gc->GameLoose();
}

void ResetFrameworkState() {
  GameManager::ResetInstance();
  SaveData::Instance.reset();
  LMRSettings::ResetInstance();
  QNSettings::ResetInstance();
  QN_Wrapper::Unregister();
  AdsManager::DropPendingReward();
  LMR_SoundPlayer::Unregister();
  LMR_FadeTransition::Unregister();
  SharedUtils::ResetSharedValues();
  nativekit::NativeKit::Reset();
  adnetwork::AdNetwork::Reset();
  analytics::Analytics::Reset();  // the mediation settings hand them their keys
  social::Social::Reset();
}
