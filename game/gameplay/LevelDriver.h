#pragma once
// Drives a level of the loaded game scene from outside, as a player would: start a
// level at a given progress level (through the game-play panel, so the level flow and
// the spawner both begin anew), hold or release fire, switch the aim assist, park the
// crosshair, and read the outcome. Tests, the benchmark and the automatic player use
// it; it works on whatever scene is loaded and needs the gameplay objects of
// content/gameplay ("Scene-GamePlay", the gunner tagged "Player", "Crosshair") and a
// level flow on the game-play panel.
#include <string_view>

#include "engine/core/Math.h"

class GamePlay;
class LMR_GamePlay;
class PlayerController;
class CrossHair;

enum class LevelResult { Playing, Won, Lost };
std::string_view LevelResultName(LevelResult result);

struct LevelDriver {
  // [SECTION] The level's pieces in the loaded scene (null when absent)
  static GamePlay* Level();
  static LMR_GamePlay* Flow();
  static PlayerController* Gunner();
  static CrossHair* Crosshair();

  // [SECTION] Actions
  // Writes the level into the progress record (sub-level 0) and hides and shows the
  // game-play panel: a new level run at that level. False when the scene has no level
  // flow or no progress record exists yet.
  static bool StartLevel(int progressLevel);
  // Holds or releases "Fire1" (the on-screen fire button's virtual button).
  static void HoldFire(bool held);
  // Switches the aim assist as its button would, for this level and the next ones.
  static void SetAssist(bool on);
  // Puts the crosshair at a screen point (pixels, origin bottom left) and ends any drag.
  static void ParkCrosshair(engine::Vector2 screen);

  // [SECTION] Outcome
  // Won once the spawner has declared the win; Lost once the gunner has died.
  static LevelResult Result();
  // The progress level of the level in play (as the spawner read it).
  static int CurrentLevel();
};
