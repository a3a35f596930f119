#pragma once
// The boat-shooter's world in code: the player's boat with the gunner and the camera,
// the sea, the islands and their spawn points, the spawner "Scene-GamePlay" with the
// enemy spawn points, the player bullet, and the gameplay HUD (aim area, crosshair with
// aim-assist markers and button, fire button, kill bar, bullet bar). The enemy units
// come from content/enemies, the level screen from content/lumora.
#include <string_view>

#include "engine/core/GameObject.h"

class LMR_GamePlay;

namespace content::gameplay {

// [SECTION] Resource paths of what is registered here
inline constexpr std::string_view kPlayerBulletPath = "Gameplay/Player Bullet";
inline constexpr std::string_view kCrosshairMarkerPath = "Gameplay/UI/Aim Marker";
inline constexpr std::string_view kKillMarkPath = "Gameplay/UI/Kill Mark";
inline constexpr std::string_view kBulletMarkPath = "Gameplay/UI/Bullet Mark";
inline constexpr std::string_view kIslandPaths[] = {"Gameplay/Islands/Palm Island", "Gameplay/Islands/Rock Island",
                                                   "Gameplay/Islands/Twin Palms"};
inline constexpr std::string_view kShotSoundPath = "Gameplay/Sounds/Rifle Shot";
inline constexpr std::string_view kDeathSoundPath = "Gameplay/Sounds/Gunner Death";

// [SECTION] Physics layers of the player's side
inline constexpr int kPlayerLayer = 8;        // the player's boat and the gunner
inline constexpr int kPlayerBulletLayer = 9;  // the gunner's bullets

// The player's boat keeps this x; enemy boats right of it cross towards -x.
inline constexpr float kPlayerLaneX = 25;

// Registers the templates and sounds of the level with the current engine.
void Register();
// Builds the level scene ("GamePlay", content/Scenes.h): the world with the game-play
// panel over it, straight into a level.
void BuildGamePlayScene();

struct Gameplay {
  engine::GameObject* world = nullptr;      // "Game World": sea, boat, gunner, camera, spawners
  engine::GameObject* hud = nullptr;        // "Gameplay HUD", the first child of the panel
  engine::GameObject* gunner = nullptr;     // "Player"
  engine::GameObject* crosshair = nullptr;  // "Crosshair"
};
// Builds the world and the HUD for a game-play panel (a full-screen UI rectangle
// carrying LMR_GamePlay) inside a scene build, and wires them: the HUD goes under the
// panel's dialogs, the gunner becomes the panel's playable character, and the panel
// gets the GamePlayRestarter that starts a fresh level each time it is shown again
// (and shows the world only while the panel is shown).
Gameplay BuildGameplay(engine::GameObject* panel);

}  // namespace content::gameplay
