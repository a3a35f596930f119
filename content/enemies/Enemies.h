#pragma once
// The enemy units in code: the unit template (a boat with health, its aim target and a
// gunman tagged "Enemy" with rag-doll, rifle, muzzle, bullet and death sound), the enemy
// bullet template, their sounds and physics layers, and the colour skins of the
// playable character (Skins.h).
#include <string_view>

namespace content::enemies {

// [SECTION] Resource paths of what is registered here
inline constexpr std::string_view kEnemyUnitPath = "Enemies/Enemy Unit";
inline constexpr std::string_view kEnemyBulletPath = "Enemies/Enemy Bullet";
inline constexpr std::string_view kEnemyShotSoundPath = "Enemies/Sounds/Enemy Rifle";
inline constexpr std::string_view kEnemyDeathSoundPath = "Enemies/Sounds/Enemy Death";

// [SECTION] Physics layers of the enemy side
inline constexpr int kEnemyLayer = 10;        // enemy boats and the gunmen's rag-doll bones
inline constexpr int kEnemyBulletLayer = 11;  // the gunmen's bullets
inline constexpr int kEnemyGunmanLayer = 12;  // a gunman's own capsule: the player's bullets hit it

// Registers the templates, sounds, skins and layer rules with the current engine.
void Register();

}  // namespace content::enemies
