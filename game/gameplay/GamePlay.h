#pragma once
// The level itself: how many enemy units this level brings (from the progress
// record's level), bringing them in one by one at random spawn points after random
// pauses, counting the dead, and reporting a win (every unit dead) or a loss (the
// gunner died) to the level flow through the game manager. Lives on the scene object
// "Scene-GamePlay"; the gunner finds it by that name.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Routine.h"

class GamePlay final : public engine::Component {
 public:
  // [SECTION] Fields
  int currentLevel = 0;  // level number taken from the progress record at restart
  int NumOfAIUnit = 0;   // enemy units in the current level
  int deadCount = 0;     // enemy units dead so far; -100 once the level is won
  std::vector<engine::Template> AI_Unit;                    // enemy-unit templates (scene)
  std::vector<engine::Ref<engine::GameObject>> SpawnPoint;  // position and rotation of each (scene)
  // The units of this level, NumOfAIUnit entries; empty until their unit is created.
  std::vector<engine::Ref<engine::GameObject>> SpawnedUnit;
  engine::Ref<engine::GameObject> Crosshair;  // looked up by the name "Crosshair" at every restart
  engine::Ref<engine::GameObject> KillBar;    // the object carrying the kill bar (scene)
  bool dumbOrSmart = false;  // this level draws each gunman's skill at random
  float timeToSpawn = 0;     // seconds: the pause drawn last by the spawn routine

  // [SECTION] Operations
  // Starts a level at the progress record's level; runs at start and may run again.
  void Restart();
  // The spawn routine: fixes NumOfAIUnit at once, then brings the units in.
  engine::Routine Spawn(int level);
  // A uniform random number in [0, 1] is greater than 0.5.
  static bool RandomBool();
  // One enemy unit died (its boat reports it, once per unit).
  void Killed();
  void GameWin();
  // The gunner died.
  void GameLose();
  // A lost level is given back (GameManager's OnGameRevived): the gunner stands again,
  // the boat moves on, the kills so far stay counted and the units not yet killed come
  // in again after their pauses.
  void Revive();

 protected:
  void OnStart() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override;

 private:
  engine::Routine SpawnFrom(int first);  // the units from index `first` on, each after its pause
  bool SpawnUnit(int i);                 // false when the scene has nothing to spawn
  void DestroySpawnedUnits();
};
