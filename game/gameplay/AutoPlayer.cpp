/*
 * Plays level after level unattended. While a level runs, OnUpdate keeps assist and fire applied
 * and tracks the kills; once it ends, it reports the result once, waits for the result dialog,
 * pauses and moves on. reported_ and dialogSince_ carry that progress between frames, and
 * BeginLevel resets both.
 */
#include "game/gameplay/AutoPlayer.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/core/LMR_GamePlay.h"
#include "game/core/LMR_InterfaceController.h"
#include "game/core/SaveData.h"
#include "game/gameplay/GamePlay.h"

std::string LevelReport::Line() const {
  char buf[128];
  std::snprintf(buf, sizeof buf, "Level %d: %s in %.1f s (%d/%d boats)", level,
                std::string(LevelResultName(result)).c_str(), seconds, kills, units);
  return buf;
}

void AutoPlayer::OnEnable() { BeginLevel(); }

// Releases the fire hold, which would otherwise outlast this component.
void AutoPlayer::OnDisable() { LevelDriver::HoldFire(false); }

void AutoPlayer::BeginLevel() {
  reported_ = false;
  // Negative means the result dialog has not been seen yet.
  dialogSince_ = -1;
  kills_ = 0;
  levelStart_ = engine::Time::time;
}

bool AutoPlayer::ResultDialogShown() const {
  LMR_GamePlay* flow = LevelDriver::Flow();
  if (!flow) return true;  // no dialog to wait for
  engine::GameObject* win = flow->GameWinDialogue.Get();
  engine::GameObject* loss = flow->GameLooseDialogue.Get();
  if (!win && !loss) return true;
  return (win && win->activeInHierarchy()) || (loss && loss->activeInHierarchy());
}

void AutoPlayer::OnUpdate() {
  LevelDriver::SetAssist(assist);
  LevelDriver::HoldFire(fire);

  GamePlay* level = LevelDriver::Level();
  LevelResult result = LevelDriver::Result();
  if (result == LevelResult::Playing) {
    if (reported_) BeginLevel();  // something else started a new level
    if (level) kills_ = level->deadCount;
    return;
  }
  if (!reported_) {
    reported_ = true;
    last_.level = LevelDriver::CurrentLevel();
    last_.result = result;
    last_.seconds = engine::Time::time - levelStart_;
    last_.units = level ? level->NumOfAIUnit : 0;
    // A win counts every unit; a loss uses the last count seen while the level was still playing.
    last_.kills = result == LevelResult::Won ? last_.units : kills_;
    if (result == LevelResult::Won)
      ++wins;
    else
      ++losses;
    if (onResult)
      onResult(last_);
    else
      engine::Log::Info(last_.Line());
  }
  if (!playOn) return;
  if (dialogSince_ < 0) {
    // Unscaled time lets the pause run out even when the game's time scale is zero.
    if (ResultDialogShown()) dialogSince_ = engine::Time::unscaledTime;
    return;
  }
  if (engine::Time::unscaledTime - dialogSince_ < nextPause) return;
  if (advance) {
    advance(last_);
    // Shifts the mark so that the pause check passes again after retryPause. With nextPause 2 and
    // retryPause 5, a call at 100 stores 103, and the next comes at 105 if the result still
    // stands.
    dialogSince_ = engine::Time::unscaledTime + retryPause - nextPause;
    return;
  }
  LMR_GamePlay* flow = LevelDriver::Flow();
  if (flow && LMR_InterfaceController::Instance())
    flow->NextLevel();
  else if (SaveData::Instance)
    LevelDriver::StartLevel(SaveData::Instance->Level);  // no panel switcher: re-show the panel ourselves
  BeginLevel();
}
