/*
 * Ties the level to the panel: enabling shows the world and, from the second time on, restarts
 * play, while disabling hides it.
 */
#include "game/gameplay/GamePlayRestarter.h"

#include "game/gameplay/GamePlay.h"
#include "game/gameplay/Names.h"
#include "game/gameplay/PlayerBoatController.h"

void GamePlayRestarter::OnEnable() {
  // Comes before the early return so that the first enabling shows the world too.
  if (engine::GameObject* w = world.Get()) w->SetActive(true);
  if (!shownBefore_) {
    shownBefore_ = true;
    return;
  }
  if (engine::GameObject* boat = engine::GameObject::FindWithTag(names::kPlayerBoat))
    if (PlayerBoatController* controller = boat->GetComponent<PlayerBoatController>()) {
      controller->move = true;
      controller->destroy = false;
    }
  if (engine::GameObject* scene = engine::GameObject::Find(names::kSceneGamePlay))
    if (GamePlay* level = scene->GetComponent<GamePlay>()) level->Restart();
}

void GamePlayRestarter::OnDisable() {
  if (engine::GameObject* w = world.Get()) w->SetActive(false);
}
