#pragma once
// The names and tags by which the level's parts find each other: content gives its
// objects these names and tags, the gameplay components look them up. One place spells
// each, so a renamed object cannot silently stop being found.
namespace names {

// [SECTION] The player's side
inline constexpr const char* kPlayer = "Player";               // the gunner: object name and tag
inline constexpr const char* kPlayerBoat = "Player Boat";      // object name and tag
inline constexpr const char* kPlayerCamera = "Player Camera";  // object name and tag
inline constexpr const char* kDest = "Dest";                   // the gunner's aim helper, by name
inline constexpr const char* kMuzzle = "Muzzle";               // a rifle's muzzle, by name
inline constexpr const char* kCrosshair = "Crosshair";         // the HUD's crosshair, by name

// [SECTION] The enemies
inline constexpr const char* kEnemy = "Enemy";           // an enemy gunman's tag
inline constexpr const char* kEnemyBoat = "Enemy Boat";  // an enemy unit's tag
inline constexpr const char* kAimTarget = "Aim Target";  // object name and tag

// [SECTION] The level
inline constexpr const char* kSceneGamePlay = "Scene-GamePlay";  // the spawner's object
inline constexpr const char* kIslandSpawner = "IslandSpawner";   // by name
inline constexpr const char* kWaterVolume = "Water Volume";      // object name and tag
inline constexpr const char* kGameWorld = "Game World";          // the world's root object
inline constexpr const char* kGameplayHud = "Gameplay HUD";      // the HUD's root object

}  // namespace names
