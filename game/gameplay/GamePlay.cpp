/*
 * Runs one level as a loop of timed spawns and a per-frame count. Restart clears the previous
 * level and calls Spawn, which sets the unit count and hands the timed work to SpawnFrom. Killed
 * raises deadCount, and OnUpdate turns a count equal to NumOfAIUnit into GameWin. GameLose keeps
 * deadCount, because Revive resumes spawning from it. The gunner, crosshair and kill bar are
 * looked up when needed, and a step whose object is absent is skipped.
 */
#include "game/gameplay/GamePlay.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "game/core/GameManager.h"
#include "game/core/LMR_GamePlay.h"
#include "game/core/SaveData.h"
#include "game/gameplay/AI_BoatController.h"
#include "game/gameplay/AI_Controller.h"
#include "game/gameplay/CrossHair.h"
#include "game/gameplay/IslandSpawner.h"
#include "game/gameplay/KillBar.h"
#include "game/gameplay/Names.h"
#include "game/gameplay/PlayerBoatController.h"
#include "game/gameplay/PlayerController.h"

namespace {

// Null when no object carries the tag or it has no PlayerController, so callers test the result.
PlayerController* Gunner() {
  engine::GameObject* player = engine::GameObject::FindWithTag(names::kPlayer);
  return player ? player->GetComponent<PlayerController>() : nullptr;
}

CrossHair* CrossHairOf(const engine::Ref<engine::GameObject>& obj) {
  engine::GameObject* o = obj.Get();
  return o ? o->GetComponent<CrossHair>() : nullptr;
}

::KillBar* KillBarOf(const engine::Ref<engine::GameObject>& obj) {
  engine::GameObject* o = obj.Get();
  return o ? o->GetComponent<::KillBar>() : nullptr;
}

}  // namespace

void GamePlay::OnStart() { Restart(); }

void GamePlay::OnEnable() { GameManager::Instance().OnGameRevived += engine::Delegate<>(this, &GamePlay::Revive); }

// Removes the same object and method pair that OnEnable added, so repeated enabling does not stack
// up revivals.
void GamePlay::OnDisable() { GameManager::Instance().OnGameRevived -= engine::Delegate<>(this, &GamePlay::Revive); }

void GamePlay::OnUpdate() {
  // Spawn makes NumOfAIUnit at least 1, so a fresh level with deadCount 0 does not count as won.
  if (NumOfAIUnit == deadCount) GameWin();
}

// [SECTION] Level restart

void GamePlay::Restart() {
  Crosshair = engine::GameObject::Find(names::kCrosshair);
  // Must come before the clear, which drops the references needed to destroy the units.
  DestroySpawnedUnits();
  SpawnedUnit.clear();
  // A spawn loop left from the previous level would go on adding units and writing into the new
  // list by its old indices.
  StopAllRoutines();
  if (CrossHair* ch = CrossHairOf(Crosshair)) ch->HideCursor();
  deadCount = 0;
  currentLevel = SaveData::Instance ? SaveData::Instance->Level : 1;
  if (PlayerController* gunner = Gunner()) gunner->Restart();
  if (engine::GameObject* islands = engine::GameObject::Find(names::kIslandSpawner))
    if (IslandSpawner* spawner = islands->GetComponent<IslandSpawner>()) spawner->Restart();
  // Spawn fixes NumOfAIUnit at once, before the kill bar reads it.
  StartRoutine(Spawn(currentLevel));
  if (::KillBar* bar = KillBarOf(KillBar)) bar->Restart();
}

// [SECTION] Spawning

engine::Routine GamePlay::Spawn(int level) {
  // A progress level below 1 does not come from the record; treat it as level 1
  // rather than sizing the unit list with a negative count.
  level = std::max(level, 1);
  // Level 9 brings exactly 9 units, while level 10 and above draw 6 to 11, as the upper bound is
  // exclusive.
  if (level >= 10) {
    NumOfAIUnit = engine::Random::Range(6, 12);
    dumbOrSmart = true;
  } else {
    NumOfAIUnit = level;
    dumbOrSmart = false;
  }
  // Sized in full up front because SpawnUnit stores by index.
  SpawnedUnit.assign(std::size_t(NumOfAIUnit), engine::Ref<engine::GameObject>());

  // Spawn itself never waits, so everything above has run by the time it returns; only SpawnFrom
  // is a coroutine.
  return SpawnFrom(0);
}

engine::Routine GamePlay::SpawnFrom(int first) {
  for (int i = first; i < NumOfAIUnit; ++i) {
    // Drawn anew before each unit, the first included: the third unit of a level arrives 12 to 21
    // seconds after the start.
    timeToSpawn = engine::Random::Range(4.0f, 7.0f);
    co_await engine::Seconds(timeToSpawn);
    if (!SpawnUnit(i)) co_return;
  }
}

bool GamePlay::SpawnUnit(int i) {
  if (AI_Unit.empty() || SpawnPoint.empty()) {
    engine::Log::Error("GamePlay: no enemy-unit templates or spawn points in the scene; no unit spawns");
    return false;
  }
  const engine::Template& unit = AI_Unit[std::size_t(engine::Random::Range(0, int(AI_Unit.size())))];
  engine::GameObject* at = SpawnPoint[std::size_t(engine::Random::Range(0, int(SpawnPoint.size())))].Get();
  // A separate draw from the position, so a unit may stand at one point with the rotation of
  // another.
  engine::GameObject* facing = SpawnPoint[std::size_t(engine::Random::Range(0, int(SpawnPoint.size())))].Get();
  engine::Vector3 position = at ? at->transform()->position() : engine::Vector3(0);
  engine::Quaternion rotation = facing ? facing->transform()->rotation() : engine::QuaternionIdentity();

  engine::GameObject* copy = engine::Instantiate(unit, position, rotation);
  if (!copy) return true;
  SpawnedUnit[std::size_t(i)] = copy;
  engine::Vector3 p = copy->transform()->position();
  // Keeps x and z but replaces the spawn point's height with a small random one.
  copy->transform()->SetPosition({p.x, engine::Random::Range(0.0f, 0.2f), p.z});
  copy->transform()->SetParent(transform(), true);
  if (AI_BoatController* boat = copy->GetComponent<AI_BoatController>()) boat->GamePlayRef = gameObject();
  // Below level 10 the gunman keeps the SmartAI value of his template.
  if (dumbOrSmart)
    if (AI_Controller* gunman = copy->GetComponentInChildren<AI_Controller>()) gunman->SmartAI = RandomBool();
  return true;
}

bool GamePlay::RandomBool() { return engine::Random::value() > 0.5f; }

// [SECTION] Results

void GamePlay::Killed() {
  deadCount += 1;
  if (::KillBar* bar = KillBarOf(KillBar)) bar->KillFill();
}

void GamePlay::GameWin() {
  deadCount = -100;  // the per-frame check never fires again in this level
  if (LMR_GamePlay* flow = GameManager::Instance().GC.Get()) flow->GameWin();
  if (PlayerController* gunner = Gunner()) gunner->canShoot = false;
  if (CrossHair* ch = CrossHairOf(Crosshair)) ch->ShowCursor();
}

void GamePlay::GameLose() {
  if (LMR_GamePlay* flow = GameManager::Instance().GC.Get()) flow->GameLoose();
  // Stopped before the units are destroyed, so no further unit arrives after the loss.
  StopAllRoutines();
  DestroySpawnedUnits();
}

// With 5 units and 2 dead, spawning resumes at index 2 and brings 3 more, so the count can still
// reach 5.
void GamePlay::Revive() {
  // Only a lost level comes back: a won one (deadCount -100) or one not under way stays.
  if (deadCount < 0 || deadCount >= NumOfAIUnit) return;
  StopAllRoutines();
  if (PlayerController* gunner = Gunner()) gunner->Restart();
  if (engine::GameObject* boat = engine::GameObject::FindWithTag(names::kPlayerBoat))
    if (PlayerBoatController* controller = boat->GetComponent<PlayerBoatController>()) {
      controller->move = true;
      controller->destroy = false;
    }
  // The dead stay dead (and on the kill bar); the units that were still fighting went
  // with the loss and come in again, one by one.
  StartRoutine(SpawnFrom(deadCount));
}

// Skips slots whose unit has not come in or is gone, and leaves the list's size alone.
void GamePlay::DestroySpawnedUnits() {
  for (const engine::Ref<engine::GameObject>& unit : SpawnedUnit)
    if (engine::GameObject* u = unit.Get()) engine::Destroy(u);
}
