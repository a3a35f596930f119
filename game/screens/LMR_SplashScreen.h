#pragma once
// The first scene's start: fixes the frame rate, initialises the game (which loads the
// save file), applies the stored volumes, sizes the per-character unlock list to the
// project's player count and saves, plays the splash sound and, after WaitTime seconds
// of real time, fades to NextScene. It does not wait for the backend (LMR_Initializer).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Routine.h"
#include "game/core/Enums.h"
#include "game/core/SaveData.h"

class LMR_SplashScreen : public engine::Component {
 public:
  Scenes NextScene = Scenes::SplashScreen;        // the scene sets where the splash goes
  float WaitTime = 3.0f;                          // seconds of real time before moving on
  std::shared_ptr<const engine::Picture> BrandLogo;  // shown by the scene; not driven here

  static constexpr int kTargetFrameRate = 60;

  // The handler of GameManager::OnGameInitialized; runs once.
  void InitializeController();
  // Waits WaitTime seconds of real time, then LoadNextScene().
  engine::Routine StartGame();
  // SessionStartScene = SplashScreen, then the fade system loads NextScene by name (the
  // scene is loaded directly when there is no fade system).
  void LoadNextScene();

  // Grows `players` to `totalPlayers` entries: an empty list gets the first entry
  // unlocked and the others locked, a shorter one gets locked entries; a list of
  // `totalPlayers` or more entries is never shortened.
  static void SizeUnlockList(std::vector<PlayerData>& players, std::int32_t totalPlayers);

 protected:
  void OnStart() override;
};
