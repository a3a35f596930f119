#pragma once
// The level flow: one level run from the framework's side. Sits on the game-play panel;
// every enabling of the panel starts a new level. Reads level and sub-level from the
// progress record, activates the chosen character, runs the start countdown, shows the
// score, and reacts to a win or a loss with sound, a delayed result dialog, a reward,
// saving, analytics, ads at the placement's frequency, a revive offer and the
// store-review prompt. Serves the level screen's buttons.
#include <cstdint>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "game/core/Enums.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

// One playable character as placed in the level.
struct PlayerAttributes {
  engine::Ref<engine::GameObject> PlayerObject;
};

// The level reward settings.
struct RewardData {
  CurrencyTypes RewardType = CurrencyTypes::Coins;  // the calculation always pays coins
  std::int32_t BaseAmount = 0;  // coins per unit of the multiplier on a win; the flat amount on a loss
  bool EnableRewardMultiplier = false;  // not consulted
  RewardMultipliers MultiplierCondition = RewardMultipliers::Level;
};

class LMR_GamePlay : public engine::Component {
 public:
  // [SECTION] Scene settings and references (declaration order)
  bool DeactivateOnStart = false;
  std::vector<PlayerAttributes> Players;
  bool RandomSpawn = false;
  std::vector<engine::Ref<engine::GameObject>> SpawnPoints;  // their transforms give position and rotation
  bool DebugStartPlayer = false;  // not consulted
  std::int32_t StartPlayer = 0;   // not consulted
  std::int32_t GameTime = 0;      // seconds, for the game's own use
  bool EnableStartCounter = false;
  bool EnableScoring = false;
  bool EnableSublevelSystem = false;
  std::int32_t TotalSubLevels = 3;
  bool EnableRewardSystem = false;
  RewardData GameReward;
  bool EnableReviveSystem = false;
  std::int32_t ReviveCountdown = 0;  // seconds; must be at least 1
  std::int32_t RateCounter = 0;
  float GameWinDelay = 0;   // game seconds from the win to the win dialog
  float GameLooseDelay = 0; // game seconds from the loss to the loss dialog
  std::int32_t LevelWinCounter = 3;
  std::int32_t LevelLooseCounter = 3;
  engine::Ref<engine::GameObject> ScorePanel;
  engine::Ref<engine::Text> ScoreText;
  engine::Ref<engine::Text> SubCurrentLevel;
  engine::Ref<engine::Text> SubNextLevel;                 // not driven here
  engine::Ref<engine::Image> SubLevelProgress;        // not driven here
  engine::Ref<engine::GameObject> StartCounterObject;
  engine::Ref<engine::Text> StartCounterText;
  engine::Ref<engine::GameObject> PauseDialogue;
  engine::Ref<engine::GameObject> ExitDialogue;
  engine::Ref<engine::GameObject> RewardPanel;
  engine::Ref<engine::Text> RewardText;
  engine::Ref<engine::GameObject> GameWinDialogue;
  engine::Ref<engine::GameObject> GameWinTitleObject;       // not driven here
  engine::Ref<engine::GameObject> SubLevelWinTitleObject;   // not driven here
  engine::Ref<engine::GameObject> GameWinMenuButton;
  engine::Ref<engine::GameObject> GameWinNextButton;
  engine::Ref<engine::GameObject> GameLooseDialogue;
  engine::Ref<engine::Button> ReviveButton;      // the revive offer
  engine::Ref<engine::Image> ReviveFill;         // remaining revive time, 1 full to 0 empty
  engine::Ref<engine::GameObject> SettingsScreen;

  // [SECTION] State of the level run
  engine::Ref<engine::GameObject> currentPlayerObj;
  std::int32_t currentPlayer = 0;
  std::int32_t currentLevel = 0;
  std::int32_t startCounter = 3;
  std::int32_t currentSublevel = 0;
  std::int32_t reviveCounter = 0;
  std::int32_t rewardAmount = 0;
  std::int32_t currentWinCounter = 0;    // wins seen by this component, never reset
  std::int32_t currentLooseCounter = 0;  // losses seen by this component, never reset
  bool GameEnded = false;

  // [SECTION] Called by the game code (through the game manager)
  void GameWin();
  void GameLoose();
  void UpdateScore();  // ScoreText shows GameManager's Score

  // [SECTION] Buttons of the level screen
  void PauseGame();
  void ResumeGame();
  void ReloadGame();  // the same as ResumeGame
  void NextLevel();
  void LoadMainMenu();
  void OpenSettingsScreen();
  void IncreaseTime();  // GameTime += 30
  // The revive offer's button: plays a rewarded video; once the player has earned the
  // reward, RevivePlayer() gives the lost level back. Without a video nothing happens.
  void ReviveGame();

  // [SECTION] Other operations
  bool IsRewardsEnabled() const { return EnableRewardSystem; }
  void OverrideRewardsValue(std::int32_t rewardVal);  // RewardText only; coins unchanged
  void InitializeAds() {}
  // Handler of GameManager's OnGameInitialized: unsubscribes itself, sets up the level run.
  void InitializeController();
  // Takes a loss back: the level runs on from where it was lost (the loss dialog, the
  // reward panel and the offer go, the music resumes, GameManager's OnGameRevived lets
  // the level itself stand the gunner up again). Only while the level is lost.
  void RevivePlayer();
  // Pays the level reward into the record's Coins, saves and shows it.
  void CalculateRewards(bool win);
  // True while the record's SubLevel differs from TotalSubLevels; when they are equal,
  // resets the record's SubLevel to 0 and returns false (the level is complete).
  bool IsSublevelCompleted();
  // Asks for the store-review prompt when GameManager's PlayCount is due for
  // RateCounter; true when it asked.
  bool StoreReviewCheck();

  // Whether count c is due for frequency k: c a multiple of |k|; k = 0 makes only
  // c = 0 due, k = 1 or -1 every count.
  static bool IsDue(std::int32_t count, std::int32_t k);

  // [SECTION] Routines (the component owns them; they end when its panel is hidden)
  engine::Routine StartCounterRoutine();  // 3, 2, 1, GO in real seconds, then the event
  engine::Routine WinRoutine();
  engine::Routine LooseRoutine();
  engine::Routine ReviveRoutine();        // game seconds

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ActivateCharacter();
  void ShowStoredLevel();
  void PlayButtonSound();
  void PauseMusic();
  void ResumeMusic();
  void PlayMusicForLevel();
  void PlaySound(SoundType type);
  void SetReviveFill();

  engine::RoutineHandle looseRoutine_;   // the loss routine of this run, stopped by a revive
  engine::RoutineHandle reviveRoutine_;  // the revive offer's countdown
  bool lost_ = false;                    // the level run ended in a loss not yet revived
  std::uint32_t levelRun_ = 0;           // counts the level runs, so a late reward finds its own
  bool subscribed_ = false;  // InitializeController is still among OnGameInitialized's delegates
};
