/*
 * Initialises the game from the splash scene and moves on to NextScene after a wait. Start-up
 * subscribes to the game manager's event and triggers it; the handler loads the volumes, starts
 * the timed scene change, and sizes and saves the unlock list.
 */
#include "game/screens/LMR_SplashScreen.h"

#include "engine/core/Platform.h"
#include "engine/core/Scene.h"
#include "game/core/GameManager.h"
#include "game/core/LMRSettings.h"
#include "game/core/LMR_SoundPlayer.h"
#include "game/core/SaveData.h"
#include "game/screens/FadeSystem.h"

void LMR_SplashScreen::OnStart() {
  engine::Application::targetFrameRate = kTargetFrameRate;
  GameManager& gm = GameManager::Instance();
  // Subscribed before InitializeGame, which raises the event during the call; a later subscription
  // would miss it and the scene change would never start.
  gm.OnGameInitialized += engine::Delegate<>(this, &LMR_SplashScreen::InitializeController);
  gm.InitializeGame();  // raises OnGameInitialized: InitializeController runs now
  if (gm.IsSFXControllerAvailable()) LMR_SoundPlayer::Instance()->PlaySingleSFX(SoundType::GameSplash);
}

void LMR_SplashScreen::InitializeController() {
  GameManager& gm = GameManager::Instance();
  // The sound controller belongs in the splash scene; without one nothing plays and
  // nothing fails.
  if (gm.IsSFXControllerAvailable()) LMR_SoundPlayer::Instance()->LoadDefaultVolumes();
  StartRoutine(StartGame());
  gm.OnGameInitialized -= engine::Delegate<>(this, &LMR_SplashScreen::InitializeController);
  SizeUnlockList(SaveData::Instance->PlayersData, LMRSettings::GetTotalPlayers());
  LMR_SaveSystem::SaveProgress();
}

// Only ever grows the list: empty with a total of 5 gives one unlocked and four locked entries,
// while a total of 0 or less leaves it as it is.
void LMR_SplashScreen::SizeUnlockList(std::vector<PlayerData>& players, std::int32_t totalPlayers) {
  const std::size_t n = totalPlayers > 0 ? std::size_t(totalPlayers) : 0;
  if (players.size() >= n) return;
  if (players.empty()) players.emplace_back(true);
  players.resize(n, PlayerData(false));
}

engine::Routine LMR_SplashScreen::StartGame() {
  // Counted in real time, so the game's time scale does not stretch the wait.
  co_await engine::RealSeconds(WaitTime);
  LoadNextScene();
}

void LMR_SplashScreen::LoadNextScene() {
  GameManager::Instance().SessionStartScene = Scenes::SplashScreen;
  const std::string sceneName = EnumName(NextScene);
  // Without a fade system the scene loads at once, without a fade.
  if (FadeSystem* fade = FadeSystem::Instance())
    fade->LoadScene(sceneName);
  else
    engine::SceneManager::LoadScene(sceneName);
}
