/*
 * Runs one level from the showing of its panel to its result. OnEnable subscribes
 * InitializeController to the game manager's event and has InitializeGame raise it, which resets
 * the run from the progress record and puts the character in place. GameWin and GameLoose accept a
 * result only while GameEnded is false, then leave dialog, reward and ad to a routine that first
 * waits out a delay. A loss can also open a revive offer, whose reward callback leads to
 * RevivePlayer and reopens the run. The progress record and the sound controller are checked
 * before use.
 */
#include "game/core/LMR_GamePlay.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/core/GameManager.h"
#include "game/core/LMRSettings.h"
#include "game/core/LMR_InterfaceController.h"
#include "game/core/LMR_SoundPlayer.h"
#include "game/core/SaveData.h"
#include "game/core/AdsManager.h"
#include "sdks/nativekit/NativeKit.h"

namespace {

// An unassigned or vanished reference is skipped silently, so a scene may leave out dialogs and
// labels it does not need.
void SetShown(const engine::Ref<engine::GameObject>& obj, bool shown) {
  if (engine::GameObject* o = obj.Get()) o->SetActive(shown);
}

// Switches the button's whole game object, not just the button component.
void SetShown(const engine::Ref<engine::Button>& button, bool shown) {
  if (engine::Button* b = button.Get()) b->gameObject()->SetActive(shown);
}

void SetText(const engine::Ref<engine::Text>& label, std::string text) {
  if (engine::Text* t = label.Get()) t->SetText(std::move(text));
}

// Coin sums stay inside 32 bits instead of overflowing (a huge BaseAmount or score).
std::int32_t Clamp32(std::int64_t v) {
  // Callers widen to 64 bits before they add or multiply; the product of two 32-bit values always
  // fits there, so only this final step has to limit the result.
  return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                               std::numeric_limits<std::int32_t>::max()));
}

// Subscribing and unsubscribing both build their delegate here, so that -= is given the same
// target and method that += was given.
engine::Delegate<> InitializeDelegate(LMR_GamePlay* self) {
  return engine::Delegate<>(self, &LMR_GamePlay::InitializeController);
}

}  // namespace

// [SECTION] Level start

void LMR_GamePlay::OnEnable() {
  // A new level run ends the last one's routines. Hiding the panel stops them anyway;
  // this covers a component disabled and enabled on a shown panel, where a second
  // countdown or a stale win routine would otherwise run beside the new level.
  StopAllRoutines();
  GameManager& gm = GameManager::Instance();
  gm.OnGameInitialized += InitializeDelegate(this);
  subscribed_ = true;
  gm.InitializeGame();  // raises the event: InitializeController runs now
  gm.InitializeGC();
  AdsManager::HideBanner();
  AdsManager::HideCrosspromoVideo();
  PlayMusicForLevel();
  // Has to follow InitializeGame: currentLevel is filled in by InitializeController during that
  // call, and before it would still hold the previous run's level.
  AdsManager::LevelStartEvent(currentLevel);
  AdsManager::SceneLoadEvent(EnumName(Scenes::GamePlay), currentLevel);
}

void LMR_GamePlay::OnDisable() {
  // The game manager outlives this component: never leave it a delegate to a dead one.
  if (subscribed_) GameManager::Instance().OnGameInitialized -= InitializeDelegate(this);
  subscribed_ = false;
}

void LMR_GamePlay::InitializeController() {
  GameManager& gm = GameManager::Instance();
  // Unsubscribing first makes this a one-time handler; the next OnEnable subscribes again for the
  // next run.
  gm.OnGameInitialized -= InitializeDelegate(this);
  subscribed_ = false;

  // Variables
  gm.Score = 0;
  lost_ = false;
  ++levelRun_;
  startCounter = 3;
  rewardAmount = 0;
  GameEnded = false;
  // Without a progress record both values stay as the previous run left them, or 0 on the first
  // run.
  if (SaveData* record = SaveData::Instance.get()) {
    currentSublevel = record->SubLevel;
    currentLevel = record->Level;
  }
  currentPlayer = gm.CurrentPlayer;

  // Screen
  SetShown(PauseDialogue, false);
  SetShown(ExitDialogue, false);
  SetShown(GameLooseDialogue, false);
  SetShown(GameWinDialogue, false);
  SetShown(ReviveButton, false);
  SetShown(RewardPanel, false);
  if (EnableSublevelSystem) ShowStoredLevel();
  SetShown(GameWinMenuButton, true);
  SetShown(GameWinNextButton, EnableSublevelSystem);
  if (EnableStartCounter) {
    SetShown(StartCounterObject, true);
    StartRoutine(StartCounterRoutine());
  } else {
    SetShown(StartCounterObject, false);
  }
  SetShown(ScorePanel, EnableScoring);
  UpdateScore();  // the score was reset above; the label would still show the last level's

  ActivateCharacter();
}

// Shows the chosen character and, with RandomSpawn, moves it to a random spawn point.
// Configuration errors are logged and end the method early, but the level run itself goes on. With
// DeactivateOnStart the other players are hidden before the index is checked, so a bad index
// leaves none of them visible.
void LMR_GamePlay::ActivateCharacter() {
  if (Players.empty()) {
    engine::Log::Error("No Players have been assigned in the inspector !");
    return;
  }
  if (DeactivateOnStart)
    for (const PlayerAttributes& p : Players) SetShown(p.PlayerObject, false);
  if (currentPlayer < 0 || std::size_t(currentPlayer) >= Players.size()) {
    engine::Log::Error("Lumora: character index " + std::to_string(currentPlayer) + " is not among the " +
                       std::to_string(Players.size()) + " assigned players; none is activated");
    return;
  }
  currentPlayerObj = Players[std::size_t(currentPlayer)].PlayerObject;
  SetShown(currentPlayerObj, true);
  engine::GameObject* character = currentPlayerObj.Get();
  if (!RandomSpawn || !character) return;
  if (SpawnPoints.empty()) {
    engine::Log::Error("Lumora: random spawn is on but no spawn points are assigned");
    return;
  }
  int index = engine::Random::Range(0, int(SpawnPoints.size()));
  if (engine::GameObject* point = SpawnPoints[std::size_t(index)].Get())
    character->transform()->SetPositionAndRotation(point->transform()->position(), point->transform()->rotation());
}

void LMR_GamePlay::ShowStoredLevel() {
  if (SaveData* record = SaveData::Instance.get()) SetText(SubCurrentLevel, std::to_string(record->Level));
}

// Ticks in real seconds, so the time scale does not affect it. From 3 the label reads 2 after one
// second, 1 after two and GO after three; the fourth tick finds 0 in before, hides the counter and
// reports completion, and startCounter, now -1, ends the loop.
engine::Routine LMR_GamePlay::StartCounterRoutine() {
  startCounter = 3;
  SetText(StartCounterText, std::to_string(startCounter));
  while (true) {
    co_await engine::RealSeconds(1.0);
    const std::int32_t before = startCounter;
    --startCounter;
    if (before == 0) {
      SetShown(StartCounterObject, false);
      GameManager::Instance().StartCounterComplete();
    } else if (startCounter == 0) {
      SetText(StartCounterText, "GO");
    } else {
      SetText(StartCounterText, std::to_string(startCounter));
    }
    if (startCounter <= -1) break;
  }
}

// [SECTION] Win and loss

void LMR_GamePlay::GameWin() {
  // GameWin and GameLoose share this flag, so the first result of a run counts and later calls are
  // ignored until a new level or a revive clears it.
  if (GameEnded) return;
  GameEnded = true;
  // With TotalSubLevels at 3, a win at sub-level 1 stores 2, and WinRoutine leaves Level alone. A
  // win at 2 stores 3, which equals the total, so WinRoutine resets SubLevel to 0 and raises Level
  // by one.
  if (EnableSublevelSystem) {
    const std::int32_t n = currentSublevel + 1;
    if (n > TotalSubLevels) return;
    currentSublevel = n;
    if (SaveData* record = SaveData::Instance.get()) record->SubLevel = n;
    ShowStoredLevel();
  }
  GameManager& gm = GameManager::Instance();
  // Asked before PlayCount goes up, so the check sees the number of plays finished before this
  // one.
  StoreReviewCheck();
  ++gm.PlayCount;
  AdsManager::LevelCompletedEvent(currentLevel);
  StartRoutine(WinRoutine());
  PauseMusic();
  PlaySound(SoundType::LevelComplete);
}

// Waits in game seconds, so a pause stretches the delay. Level advances in the record before the
// reward is worked out, but the reward uses currentLevel, the level just played. SaveProgress
// comes after both, so one save holds the new level and the coins even when rewards are off.
engine::Routine LMR_GamePlay::WinRoutine() {
  co_await engine::Seconds(GameWinDelay);
  SetShown(GameWinDialogue, true);
  if (!IsSublevelCompleted())
    if (SaveData* record = SaveData::Instance.get()) record->Level = Clamp32(std::int64_t(record->Level) + 1);
  if (EnableRewardSystem) CalculateRewards(true);
  LMR_SaveSystem::SaveProgress();
  // Tested before the increment: with LevelWinCounter at 3 the ad is due at counts 0, 3 and 6,
  // which are the first, fourth and seventh wins.
  if (IsDue(currentWinCounter, LevelWinCounter)) AdsManager::ShowAds(PlacementNames::LevelComplete);
  ++currentWinCounter;
}

bool LMR_GamePlay::IsSublevelCompleted() {
  SaveData* record = SaveData::Instance.get();
  if (!record) return true;  // no record: nothing to advance
  if (currentSublevel != TotalSubLevels) return true;
  record->SubLevel = 0;
  return false;
}

void LMR_GamePlay::GameLoose() {
  if (GameEnded) return;
  GameEnded = true;
  PauseMusic();
  PlaySound(SoundType::LevelFailed);
  lost_ = true;
  // The handle is kept so that a revive during the delay can stop the routine before it shows the
  // dialog and pays the loss reward.
  looseRoutine_ = StartRoutine(LooseRoutine());
  // The offer is made only if a rewarded video is ready now. It appears at once, without waiting
  // for GameLooseDelay, and its countdown runs beside the loss routine.
  if (EnableReviveSystem && AdsManager::IsRewardVideoAvailable()) {
    SetShown(ReviveButton, true);
    reviveRoutine_ = StartRoutine(ReviveRoutine());
  } else {
    SetShown(ReviveButton, false);
  }
  GameManager& gm = GameManager::Instance();
  StoreReviewCheck();
  ++gm.PlayCount;
  AdsManager::LevelFailedEvent(currentLevel);
}

engine::Routine LMR_GamePlay::LooseRoutine() {
  co_await engine::Seconds(GameLooseDelay);
  SetShown(GameLooseDialogue, true);
  if (EnableRewardSystem) CalculateRewards(false);
  if (IsDue(currentLooseCounter, LevelLooseCounter)) AdsManager::ShowAds(PlacementNames::LevelFailed);
  ++currentLooseCounter;
}

// The offer ends when the counter reaches -1, not 0, so the empty fill stays visible for one more
// second: a ReviveCountdown of 5 gives six ticks.
engine::Routine LMR_GamePlay::ReviveRoutine() {
  reviveCounter = ReviveCountdown;
  SetReviveFill();
  while (true) {
    co_await engine::Seconds(1.0);
    --reviveCounter;
    SetReviveFill();
    // "<= -1" rather than "== -1": a ReviveCountdown below 0 still ends the offer.
    if (reviveCounter <= -1) {
      SetShown(ReviveButton, false);
      break;
    }
  }
}

void LMR_GamePlay::SetReviveFill() {
  engine::Image* fill = ReviveFill.Get();
  if (!fill) return;
  // A ReviveCountdown of 0 would divide by zero: the offer then shows as empty.
  float amount = ReviveCountdown > 0 ? float(reviveCounter) / float(ReviveCountdown) : 0.0f;
  // With a countdown of 5, a counter of 4 fills 0.8 of the image. The clamp turns the final -1
  // into 0.
  fill->SetFillAmount(std::clamp(amount, 0.0f, 1.0f));
}

// [SECTION] Rewards

void LMR_GamePlay::CalculateRewards(bool win) {
  // On a win with BaseAmount 50, level 4 pays 200 under the Level condition, and a score of 12
  // pays 600 under Score. A loss pays the flat 50.
  if (win) {
    if (GameReward.MultiplierCondition == RewardMultipliers::Level)
      rewardAmount = Clamp32(std::int64_t(currentLevel) * GameReward.BaseAmount);
    else if (GameReward.MultiplierCondition == RewardMultipliers::Score)
      rewardAmount = Clamp32(std::int64_t(GameManager::Instance().Score) * GameReward.BaseAmount);
  } else {
    rewardAmount = GameReward.BaseAmount;
  }
  if (SaveData* record = SaveData::Instance.get()) record->Coins = Clamp32(std::int64_t(record->Coins) + rewardAmount);
  LMR_SaveSystem::SaveProgress();
  SetText(RewardText, std::to_string(rewardAmount));
  SetShown(RewardPanel, true);
}

void LMR_GamePlay::OverrideRewardsValue(std::int32_t rewardVal) { SetText(RewardText, std::to_string(rewardVal)); }

void LMR_GamePlay::UpdateScore() { SetText(ScoreText, std::to_string(GameManager::Instance().Score)); }

// [SECTION] Frequencies

bool LMR_GamePlay::IsDue(std::int32_t count, std::int32_t k) {
  const std::int64_t magnitude = std::llabs(std::int64_t(k));  // no overflow for INT32_MIN
  // Handled apart because a remainder by zero is undefined; only the very first count is due then.
  if (magnitude == 0) return count == 0;
  return std::int64_t(count) % magnitude == 0;
}

bool LMR_GamePlay::StoreReviewCheck() {
  if (!IsDue(GameManager::Instance().PlayCount, RateCounter)) return false;
  nativekit::NativeKit::RequestStoreReview();
  return true;
}

// [SECTION] Buttons

void LMR_GamePlay::PauseGame() {
  AdsManager::ShowAds(PlacementNames::PauseScreen);
  PlayButtonSound();
  SetShown(PauseDialogue, true);
  PauseMusic();
  // Slows every wait in game seconds: at a scale of 0.01, a result delay of 2 seconds would take
  // 200 real ones.
  engine::Time::timeScale = LMRSettings::GetPauseTimeScale();
}

void LMR_GamePlay::ResumeGame() {
  // Returns to the configured default, not to whatever scale was in force before the pause.
  engine::Time::timeScale = LMRSettings::GetDefaultTimeScale();
  PlayButtonSound();
  SetShown(PauseDialogue, false);
  ResumeMusic();
}

void LMR_GamePlay::ReloadGame() { ResumeGame(); }

void LMR_GamePlay::NextLevel() {
  LMR_InterfaceController* ui = LMR_InterfaceController::Instance();
  if (!ui) {
    engine::Log::Error("Lumora: no interface controller is registered to start the next level");
    return;
  }
  // Hiding and showing the panel runs OnDisable and OnEnable, so the new run reads the Level and
  // SubLevel that the win left in the record.
  ui->ReloadGamePlay();
}

void LMR_GamePlay::LoadMainMenu() {
  // A refused load (no menu scene in the build) leaves the level running: switching to a
  // main-menu panel this scene does not have would leave nothing on screen.
  if (!engine::SceneManager::LoadScene(static_cast<int>(Scenes::MainMenu))) return;
  if (LMR_InterfaceController* ui = LMR_InterfaceController::Instance()) ui->StartMainMenu(Scenes::GamePlay);
}

void LMR_GamePlay::OpenSettingsScreen() {
  PlayButtonSound();
  SetShown(SettingsScreen, true);
}

void LMR_GamePlay::IncreaseTime() { GameTime = Clamp32(std::int64_t(GameTime) + 30); }

// [SECTION] Revive

void LMR_GamePlay::ReviveGame() {
  if (!lost_) return;
  PlayButtonSound();
  // The reward may come after this level run has gone (the panel hidden): then it does nothing.
  engine::Ref<LMR_GamePlay> self = this;
  // The callback compares this number with the current one: if run 4 asked for the video and run 5
  // has begun since, the reward is dropped instead of reviving the wrong level.
  const std::uint32_t run = levelRun_;
  if (!AdsManager::ShowRewardedVideo([self, run] {
        if (LMR_GamePlay* flow = self.Get(); flow && flow->isActiveAndEnabled() && flow->levelRun_ == run)
          flow->RevivePlayer();
      }))
    return;
  // The offer is taken: it does not count down behind the video.
  StopRoutine(reviveRoutine_);
  // The loss routine is left running, so a video that ends without a reward does not hold back the
  // loss dialog.
  SetShown(ReviveButton, false);
}

void LMR_GamePlay::RevivePlayer() {
  if (!lost_) return;
  // Clearing lost_ makes a second reward for the same loss do nothing, and clearing GameEnded lets
  // the resumed level be won or lost again.
  lost_ = false;
  GameEnded = false;
  StopRoutine(looseRoutine_);
  StopRoutine(reviveRoutine_);
  SetShown(GameLooseDialogue, false);
  SetShown(RewardPanel, false);
  SetShown(ReviveButton, false);
  ResumeMusic();
  GameManager& gm = GameManager::Instance();
  // Raised last, so subscribers find the dialogs gone and the run open again.
  if (!gm.OnGameRevived.Empty()) gm.OnGameRevived.Invoke();
}

// [SECTION] Sound
// Every sound step asks GameManager::IsSFXControllerAvailable() first: without a sound
// controller nothing plays and nothing fails.

void LMR_GamePlay::PlayButtonSound() { PlaySound(SoundType::ButtonPressed); }

// The player instance is used without a null test of its own, so in each of these helpers the
// availability check must stay ahead of it.
void LMR_GamePlay::PauseMusic() {
  if (!GameManager::Instance().IsSFXControllerAvailable()) return;
  LMR_SoundPlayer::Instance()->PauseMusicLoop();
}

void LMR_GamePlay::ResumeMusic() {
  if (!GameManager::Instance().IsSFXControllerAvailable()) return;
  LMR_SoundPlayer::Instance()->ResumMusicLoop();
}

void LMR_GamePlay::PlayMusicForLevel() {
  if (!GameManager::Instance().IsSFXControllerAvailable()) return;
  LMR_SoundPlayer::Instance()->CrossFadeMusicLoop(SoundType::GamePlayMusic);
}

void LMR_GamePlay::PlaySound(SoundType type) {
  if (!GameManager::Instance().IsSFXControllerAvailable()) return;
  LMR_SoundPlayer::Instance()->PlaySingleSFX(type);
}
