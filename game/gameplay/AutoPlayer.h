#pragma once
// The automatic player of `boatgame --autoplay` and of the whole-level tests: keeps the
// aim assist on (or off) and fire held (or released) every frame; when a level ends it
// reports one line, waits until the result dialog is up plus `nextPause` real seconds,
// and moves on: by default it starts the next level the way the dialog's buttons do
// (the level flow's NextLevel: after a win the record has advanced, after a loss it is
// a new try at the same level); with `advance` set, that handler moves on instead (e.g.
// by pressing a button of the dialog) and the player times the next level from the
// moment one is in play again. Each enabling begins a level's timing, so a player on
// the game-play panel follows the panel's restarts.
#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "game/gameplay/LevelDriver.h"

struct LevelReport {
  int level = 0;          // the progress level that was played
  LevelResult result = LevelResult::Playing;
  double seconds = 0;     // game seconds from the level's start to the result
  int kills = 0;          // enemy units dead
  int units = 0;          // enemy units of the level
  std::string Line() const;  // "Level 3: won in 41.2 s (3/3 boats)"
};

class AutoPlayer : public engine::Component {
 public:
  bool assist = true;      // keep the aim assist on
  bool fire = true;        // keep "Fire1" held
  bool playOn = true;      // start the next level after each result
  float nextPause = 1.0f;  // real seconds between the result dialog and the next level
  std::function<void(const LevelReport&)> onResult;  // default: an information log line
  // Moves on from the result dialog in place of NextLevel; asked again every
  // `retryPause` real seconds while the level stays ended (a press that went nowhere).
  std::function<void(const LevelReport&)> advance;
  float retryPause = 5.0f;

  int wins = 0;
  int losses = 0;
  const LevelReport& lastReport() const { return last_; }

 protected:
  void OnEnable() override;
  void OnUpdate() override;
  void OnDisable() override;

 private:
  void BeginLevel();
  bool ResultDialogShown() const;

  bool reported_ = false;
  double levelStart_ = 0;
  double dialogSince_ = -1;
  int kills_ = 0;
  LevelReport last_;
};
