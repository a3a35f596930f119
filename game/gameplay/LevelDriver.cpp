/*
 * Finds the level's objects afresh on each call and keeps no state of its own, so it follows
 * whatever scene is loaded. Actions write to the progress record, the game manager, the input
 * system or the crosshair, and the outcome is read back from the spawner and the gunner. A missing
 * piece gives null, false, 0 or Playing.
 */
#include "game/gameplay/LevelDriver.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "game/core/GameManager.h"
#include "game/core/LMR_GamePlay.h"
#include "game/core/LMR_InterfaceController.h"
#include "game/core/SaveData.h"
#include "game/gameplay/CrossHair.h"
#include "game/gameplay/GamePlay.h"
#include "game/gameplay/Names.h"
#include "game/gameplay/PlayerController.h"

std::string_view LevelResultName(LevelResult result) {
  switch (result) {
    case LevelResult::Playing: return "playing";
    case LevelResult::Won: return "won";
    case LevelResult::Lost: return "lost";
  }
  return "playing";
}

// [SECTION] Pieces

GamePlay* LevelDriver::Level() {
  engine::GameObject* scene = engine::GameObject::Find(names::kSceneGamePlay);
  return scene ? scene->GetComponent<GamePlay>() : nullptr;
}

LMR_GamePlay* LevelDriver::Flow() {
  // The manager's own reference comes first; the scene search runs only when that is empty.
  if (LMR_GamePlay* gc = GameManager::Instance().GC.Get()) return gc;
  return engine::FindObjectOfType<LMR_GamePlay>(true);
}

PlayerController* LevelDriver::Gunner() {
  // The gunner stays tagged "Player" while dead (disabled), so the tag finds it.
  engine::GameObject* player = engine::GameObject::FindWithTag(names::kPlayer);
  return player ? player->GetComponent<PlayerController>() : nullptr;
}

CrossHair* LevelDriver::Crosshair() {
  engine::GameObject* mark = engine::GameObject::Find(names::kCrosshair);
  return mark ? mark->GetComponent<CrossHair>() : nullptr;
}

// [SECTION] Actions

bool LevelDriver::StartLevel(int progressLevel) {
  LMR_GamePlay* flow = Flow();
  if (!flow || !SaveData::Instance) return false;
  // Written before the panel restarts, so the new run starts from these values; the early return
  // above leaves the record untouched.
  SaveData::Instance->Level = progressLevel;
  SaveData::Instance->SubLevel = 0;
  if (LMR_InterfaceController* ui = LMR_InterfaceController::Instance()) {
    ui->ReloadGamePlay();
  } else {
    // Without the interface controller, switching the flow's object off and on restarts it
    // directly.
    flow->gameObject()->SetActive(false);
    flow->gameObject()->SetActive(true);
  }
  return true;
}

void LevelDriver::HoldFire(bool held) { engine::Input::SetVirtualButton("Fire1", held); }

void LevelDriver::SetAssist(bool on) {
  if (CrossHair* ch = Crosshair()) {
    // Both flags must already equal `on` for the toggle to be skipped, so repeating a call does
    // not flip the assist back.
    if (ch->autoAim != on || GameManager::Instance().AutoAim != on) {
      GameManager::Instance().AutoAim = !on;  // the toggle flips it to `on`
      ch->AutoAimToggle();
    }
  } else {
    GameManager::Instance().AutoAim = on;
  }
}

void LevelDriver::ParkCrosshair(engine::Vector2 screen) {
  CrossHair* ch = Crosshair();
  if (!ch) return;
  // Ends the drag before the crosshair is placed.
  ch->EndTouch();
  ch->transform()->SetPosition({screen.x, screen.y, 0});
}

// [SECTION] Outcome

LevelResult LevelDriver::Result() {
  GamePlay* level = Level();
  // Tested before the gunner, so a declared win stands even if the gunner is disabled.
  if (level && level->deadCount == -100) return LevelResult::Won;
  PlayerController* gunner = Gunner();
  if (gunner && !gunner->enabled()) return LevelResult::Lost;
  return LevelResult::Playing;
}

int LevelDriver::CurrentLevel() {
  GamePlay* level = Level();
  return level ? level->currentLevel : 0;
}
