#pragma once
// The process-wide game state: created on first access, never destroyed, so it
// outlives every scene. Owns the two framework events, makes sure the persistent fade
// and mediation objects exist, loads the progress record once, and forwards score and
// results from the game code to the level flow of the loaded scene.
#include <cstdint>
#include <memory>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "game/core/Enums.h"

class LMR_GamePlay;

class GameManager {
 public:
  // [SECTION] Fields (none is saved; all start anew with each process)
  engine::Event<> OnGameInitialized;        // raised by InitializeGame
  engine::Event<> OnStartCounterCompleted;  // raised when a level's start countdown ends
  engine::Event<> OnGameRevived;            // raised when a lost level is given back (a revive)
  std::int32_t CurrentLevel = 1;            // not consulted: the level comes from the progress record
  std::int32_t CurrentPlayer = 0;           // index of the chosen playable character
  std::int32_t Score = 0;                   // score of the level in play
  bool FirstLaunch = true;                  // true until the main menu first sets up its ads
  bool AutoAim = true;                      // the aim-assist switch
  std::int32_t PlayCount = 0;               // levels finished (won or lost) in this process
  bool next = false;                        // the main menu starts play at once when set
  Scenes NextSceneToLoad = Scenes::SplashScreen;  // what the loading screen loads
  engine::Ref<LMR_GamePlay> GC;             // the level flow of the loaded scene
  Scenes SessionStartScene = Scenes::GamePlay;

  // The single instance; the first access builds it and runs the creation steps.
  static GameManager& Instance();
  // Forgets the instance, so the next access builds a new one (a new process; tests).
  static void ResetInstance();

  // Creates and loads the progress record the first time, then raises OnGameInitialized.
  void InitializeGame();
  // Whether the sound controller exists and has not been destroyed.
  bool IsSFXControllerAvailable() const;
  // GC = the first live LMR_GamePlay of the loaded scenes (null when there is none).
  void InitializeGC();
  void StartCounterComplete();
  // Score += ScoreValue, then the level flow shows it.
  void UpdateScore(std::int32_t ScoreValue);
  void GameWin();
  void GameLoose();

 private:
  GameManager() = default;
  void RunCreationSteps();
  void CreateFadeSystemObject();
  void EnsureMediationObject();

  static inline std::unique_ptr<GameManager> instance;
  static inline GameManager* building_ = nullptr;
};

// Puts every process-wide framework value back as a new process has it: the game
// manager, the progress record, the project and mediation settings, the wrapper's and
// the fade system's registrations, the shared values and the native-services kit's record. The game never
// calls it; tests call it between engines.
void ResetFrameworkState();
