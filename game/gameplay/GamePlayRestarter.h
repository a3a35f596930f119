#pragma once
// Starts a fresh level every time the game-play panel is shown again. The level flow
// (LMR_GamePlay) begins a new level run whenever its panel is enabled — "Next" after a
// win and a new try after a loss both hide and show the panel — but the spawner only
// restarts itself when it first starts. This component sits on the same panel, after
// the level flow, so it runs once the flow has read the progress record:
//   - the first enabling does nothing (the spawner's own start begins the first level);
//   - every later enabling puts the player's boat under way again (the gunner's death
//     stopped it) and calls GamePlay::Restart on "Scene-GamePlay".
// With `world` set, the world is shown only while the panel is: hiding the panel
// freezes the level behind the menus (its routines end) instead of letting it play on.
#include "engine/core/GameObject.h"

class GamePlayRestarter : public engine::Component {
 public:
  engine::Ref<engine::GameObject> world;  // optional: the root of the game world

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool shownBefore_ = false;
};
