#pragma once
// Shared pieces of content/gameplay: materials, mesh helpers, the scene values several
// builders use, and the enemy-unit templates this world spawns.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace content::gameplay {

// [SECTION] Scene values shared by the builders
inline constexpr int kMagazine = 5;            // bullets per magazine
inline constexpr float kBulletMass = 0.05f;    // kg
inline constexpr float kBulletSpeed = 140.0f;  // m/s at the muzzle
inline constexpr float kBulletRadius = 0.06f;  // m (collider)

// The enemy units (content/enemies) the spawner picks from.
inline constexpr std::string_view kEnemyUnitPaths[] = {"Enemies/Enemy Unit"};

// [SECTION] Materials (made once per registration, shared by every copy)
struct Materials {
  static void Create();  // at registration, for the current engine
  static std::shared_ptr<engine::Material> PlayerHull();
  static std::shared_ptr<engine::Material> Deck();
  static std::shared_ptr<engine::Material> Stripe();
  static std::shared_ptr<engine::Material> Glass();
  static std::shared_ptr<engine::Material> Gunmetal();
  static std::shared_ptr<engine::Material> Wood();
  static std::shared_ptr<engine::Material> Tracer();
  static std::shared_ptr<engine::Material> Sand();
  static std::shared_ptr<engine::Material> Grass();
  static std::shared_ptr<engine::Material> Rock();
  static std::shared_ptr<engine::Material> Trunk();
  static std::shared_ptr<engine::Material> Fronds();
  // The gunner's two materials: head (skin) and body (clothes).
  struct Skin {
    std::shared_ptr<engine::Material> head, body;
  };
  static Skin GunnerSkin();
};

// Adds a renderer with the mesh and materials to the object.
void AddMesh(engine::GameObject* o, std::shared_ptr<engine::Mesh> mesh,
             std::vector<std::shared_ptr<engine::Material>> materials);
inline void AddMesh(engine::GameObject* o, std::shared_ptr<engine::Mesh> mesh, std::shared_ptr<engine::Material> m) {
  AddMesh(o, std::move(mesh), std::vector<std::shared_ptr<engine::Material>>{std::move(m)});
}

// What the world needs from the HUD (built first).
struct WorldRefs {
  engine::GameObject* crosshair = nullptr;  // carries CrossHair
  engine::GameObject* bulletBar = nullptr;  // carries BulletBar
  engine::GameObject* killBar = nullptr;    // carries KillBar
};
engine::GameObject* BuildWorld(const WorldRefs& hud);
WorldRefs BuildHudParts(engine::Transform* parent);
void RegisterHudTemplates();
void RegisterIslands();

}  // namespace content::gameplay
