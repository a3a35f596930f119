// The game world: sea, sun, the player's boat with the gunner, the camera, the spawner
// with the enemy spawn points, and the islands drifting past.
//
// Layout (world metres; the boat travels along -z, the camera looks back along +z over
// the gunner at the boats that chase it):
//
//        +x  (right side)  enemy spawn points at x = 25 + 11..14, 7..19 m astern
//   -z <---- boat at x = 25 ---- camera 9 m ahead of it, 5 m up ----> +z (astern)
//        -x  (left side)   enemy spawn points at x = 25 - 11..14
//
// Islands appear 36 m ahead on both sides (out of view behind the camera), pass the
// boat and recede astern into the fog.
#include <iterator>
#include <string>
#include <vector>

#include "content/characters/Humanoid.h"
#include "content/enemies/Skins.h"
#include "content/gameplay/Effects.h"
#include "content/gameplay/GameplayContent.h"
#include "content/gameplay/GameplayParts.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Resources.h"
#include "engine/physics/Buoyancy.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/WaterVolume.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Meshes.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/WaterSurface.h"
#include "game/gameplay/CameraFollow.h"
#include "game/gameplay/GamePlay.h"
#include "game/gameplay/IslandSpawner.h"
#include "game/gameplay/Names.h"
#include "game/gameplay/PlayerBoatController.h"
#include "game/gameplay/PlayerController.h"
#include "game/gameplay/PlayerWeapon.h"

namespace content::gameplay {

using engine::GameObject;
using engine::Rgb;
using engine::Vector3;

namespace {

// [SECTION] Scene values

// The player's boat: pushed with boatPush newtons against drag, it cruises at about
// boatPush / (boatMass x boatDrag) = 4 m/s, which the enemy boats' 200 N band matches.
constexpr float kBoatMass = 400;
constexpr float kBoatDrag = 0.6f;
constexpr float kBoatPush = 960;
constexpr engine::BoatHullDef kHull{.length = 5.2f, .beam = 2.1f, .depth = 0.9f, .sheer = 0.3f};
constexpr Vector3 kGunnerOnDeck{0, 0.02f, -1.55f};  // boat space: near the stern
constexpr Vector3 kCameraOffset{0, 5.0f, -9.0f};    // from the boat: ahead and up
constexpr float kCameraPitch = 16;                  // degrees down
constexpr float kCameraFov = 60;

// Enemy spawn points, relative to the boat (right side; the left side mirrors x).
constexpr Vector3 kEnemySpawns[] = {{12.0f, 0, 7.0f}, {13.0f, 0, 12.0f}, {11.0f, 0, 16.0f}, {12.5f, 0, 19.0f}};
// Island spawn points, relative to the boat (right side; the left side mirrors x).
constexpr Vector3 kIslandSpawns[] = {{30.0f, 0, -36.0f}, {38.0f, 0, -36.0f}, {26.0f, 0, -36.0f}, {34.0f, 0, -36.0f}};
constexpr float kIslandSpawnTime = 4.5f;   // seconds between pairs
constexpr float kIslandLifetime = 45.0f;   // seconds: about 180 m astern, deep in the fog

// The rifle: a muzzle speed of Force x 100 / bullet mass.
constexpr float kRifleForce = kBulletMass * kBulletSpeed / 100.0f;

// [SECTION] Helpers

GameObject* Child(GameObject* parent, std::string name, Vector3 local = {0, 0, 0}) {
  GameObject* o = GameObject::Create(std::move(name));
  o->transform()->SetParent(parent->transform(), false);
  o->transform()->SetLocalPosition(local);
  return o;
}

void SetLayerDeep(GameObject* o, int layer) {
  o->SetLayer(layer);
  for (engine::Transform* c : o->transform()->children()) SetLayerDeep(c->gameObject(), layer);
}

// [SECTION] Sky, sun and sea

void BuildSky() {
  engine::RenderSettings& rs = engine::RenderSettings::Get();
  rs.ambientSkyColor = Rgb(150, 180, 215);
  rs.ambientGroundColor = Rgb(70, 85, 100);
  rs.ambientIntensity = 0.9f;
  rs.fog = true;
  rs.fogColor = Rgb(196, 222, 240);
  rs.fogStartDistance = 45;
  rs.fogEndDistance = 170;
  rs.skyTopColor = Rgb(58, 128, 214);
  rs.skyHorizonColor = Rgb(196, 222, 240);
  rs.skyBottomColor = Rgb(140, 180, 210);
}

GameObject* BuildSun(GameObject* world) {
  GameObject* sun = Child(world, "Sun");
  sun->transform()->SetEulerAngles({48, 150, 0});
  auto* light = sun->AddComponent<engine::Light>();
  light->color = Rgb(255, 244, 224);
  light->intensity = 1.1f;
  return sun;
}

// The physics water (moved along z by the boat), which holds the wave field, and the
// drawn sea (following a point astern of the boat in whole cells), which draws it.
GameObject* BuildWater(GameObject* world) {
  GameObject* water = Child(world, names::kWaterVolume, {kPlayerLaneX, 0, 0});
  water->SetTag(names::kWaterVolume);
  water->AddComponent<engine::WaterVolume>();
  return water;
}

void BuildSea(GameObject* world, GameObject* water, GameObject* seaCentre) {
  GameObject* sea = Child(world, "Sea", {kPlayerLaneX, 0, 0});
  auto* surface = sea->AddComponent<engine::WaterSurface>();
  surface->water = water->GetComponent<engine::WaterVolume>();
  surface->size = 260;
  surface->cellSize = 3.25f;
  surface->deepColor = Rgb(10, 66, 120);
  surface->crestColor = Rgb(64, 150, 196);
  surface->Follow(seaCentre->transform());
}

// [SECTION] The player's boat, the gunner and the rifle

GameObject* BuildRifle(GameObject* mount, GameObject* crosshair) {
  // Mount (the right hand) -> "Dest" (turned to the aim point and rolled -90 degrees
  // by the weapon) -> the rifle, rolled back +90 so it stands upright -> the muzzle.
  GameObject* dest = Child(mount, names::kDest);
  dest->transform()->SetLocalEulerAngles({0, 0, -90});
  GameObject* rifle = Child(dest, "Rifle");
  rifle->transform()->SetLocalEulerAngles({0, 0, 90});
  AddMesh(Child(rifle, "Stock", {0, 0.0f, -0.16f}), engine::Meshes::Box({0.06f, 0.1f, 0.28f}), Materials::Wood());
  AddMesh(Child(rifle, "Body", {0, 0.02f, 0.12f}), engine::Meshes::Box({0.07f, 0.09f, 0.32f}), Materials::Gunmetal());
  AddMesh(Child(rifle, "Magazine", {0, -0.07f, 0.12f}), engine::Meshes::Box({0.04f, 0.12f, 0.07f}), Materials::Gunmetal());
  GameObject* barrel = Child(rifle, "Barrel", {0, 0.04f, 0.45f});
  barrel->transform()->SetLocalEulerAngles({90, 0, 0});
  AddMesh(barrel, engine::Meshes::Cylinder(0.018f, 0.4f, 8), Materials::Gunmetal());
  GameObject* muzzle = Child(rifle, names::kMuzzle, {0, 0.04f, 0.67f});

  auto* weapon = rifle->AddComponent<PlayerWeapon>();
  rifle->AddComponent<engine::AudioSource>()->SetOutputAudioMixerGroup(SfxGroup());
  weapon->crosshair = crosshair;
  weapon->BulletEmitter = muzzle;
  if (const engine::Template* bullet = engine::Resources::LoadTemplate(kPlayerBulletPath)) weapon->Bullet = *bullet;
  weapon->Force = kRifleForce;
  weapon->shootSound = engine::AudioClip::Load(kShotSoundPath);
  weapon->volume = 0.55f;
  // The aim ray sees everything but the player's own boat and gunner.
  weapon->LayerToDetect = engine::Physics::kDefaultRaycastLayers & ~(engine::LayerMask(1) << kPlayerLayer) &
                          ~(engine::LayerMask(1) << kPlayerBulletLayer);
  SetLayerDeep(dest, kPlayerLayer);
  return rifle;
}

GameObject* BuildGunner(GameObject* boat, GameObject* crosshair, GameObject* bulletBar) {
  Materials::Skin skin = Materials::GunnerSkin();
  GameObject* gunner = BuildHumanoid(
      {.name = names::kPlayer, .layer = kPlayerLayer, .headMaterial = skin.head, .bodyMaterial = skin.body});
  gunner->SetTag(names::kPlayer);
  gunner->transform()->SetParent(boat->transform(), false);
  gunner->transform()->SetLocalPosition(kGunnerOnDeck);
  gunner->transform()->SetLocalEulerAngles({0, 180, 0});  // faces astern, towards the chasers

  // The chosen character's colour (the game manager's CurrentPlayer) at start.
  enemies::AddPlayerSkin(gunner);

  auto* death = gunner->AddComponent<engine::AudioSource>();
  death->SetClip(engine::AudioClip::Load(kDeathSoundPath));
  death->SetVolume(0.8f);
  death->SetOutputAudioMixerGroup(SfxGroup());

  engine::Transform* mount = gunner->transform()->Find(kWeaponMountName);
  GameObject* rifle = BuildRifle(mount ? mount->gameObject() : gunner, crosshair);

  auto* controller = gunner->AddComponent<PlayerController>();
  controller->bullets = kMagazine;
  controller->weapon = rifle;
  controller->bulletBar = bulletBar;
  controller->lookOffset = {4, 0, 0};
  return gunner;
}

GameObject* BuildPlayerBoat(GameObject* world, GameObject* water) {
  GameObject* boat = Child(world, names::kPlayerBoat, {kPlayerLaneX, 0.55f, 0});
  boat->SetTag(names::kPlayerBoat);
  boat->transform()->SetEulerAngles({0, 180, 0});  // bow along -z
  boat->AddComponent<engine::Rigidbody>(engine::RigidbodyDef{
      .mass = kBoatMass, .drag = kBoatDrag, .angularDrag = 2.0f, .collisionDetection = engine::CollisionDetectionMode::Discrete});
  boat->AddComponent<engine::BoxCollider>(Vector3(kHull.beam * 0.9f, kHull.depth, kHull.length * 0.9f),
                                          Vector3(0, -kHull.depth * 0.5f, 0));
  boat->AddComponent<engine::Buoyancy>(engine::BuoyancyDef{.buoyancy = 1.8f, .submergeDepth = 0.45f});
  auto* controller = boat->AddComponent<PlayerBoatController>();
  controller->move = true;
  controller->speed = kBoatPush;
  controller->water = water;
  controller->waterOffSet = 0;

  GameObject* hull = Child(boat, "Hull");
  AddMesh(hull, engine::Meshes::BoatHull(kHull), {Materials::PlayerHull(), Materials::Deck(), Materials::Stripe()});
  // A low cockpit shield and a motor give the boat its silhouette.
  AddMesh(Child(boat, "Windshield", {0, 0.25f, 1.0f}), engine::Meshes::Box({1.5f, 0.5f, 0.12f}), Materials::Glass());
  AddMesh(Child(boat, "Console", {0, 0.22f, 0.6f}), engine::Meshes::Box({1.0f, 0.44f, 0.6f}), Materials::Deck());
  AddMesh(Child(boat, "Motor", {0, 0.15f, -2.55f}), engine::Meshes::Box({0.5f, 0.7f, 0.45f}), Materials::Gunmetal());
  SetLayerDeep(boat, kPlayerLayer);
  return boat;
}

// [SECTION] Spawn points

std::vector<engine::Ref<GameObject>> MirroredPoints(GameObject* anchor, const char* prefix, const Vector3* points,
                                                    int count, float side) {
  std::vector<engine::Ref<GameObject>> out;
  for (int i = 0; i < count; ++i) {
    Vector3 p = points[i];
    out.push_back(Child(anchor, std::string(prefix) + std::to_string(i + 1), {side * p.x, p.y, p.z}));
  }
  return out;
}

std::vector<engine::Template> EnemyTemplates() {
  std::vector<engine::Template> out;
  for (std::string_view path : kEnemyUnitPaths)
    if (const engine::Template* t = engine::Resources::LoadTemplate(path)) out.push_back(*t);
  return out;
}

}  // namespace

// [SECTION] The world

GameObject* BuildWorld(const WorldRefs& hud) {
  BuildSky();
  GameObject* world = GameObject::Create(names::kGameWorld);
  BuildSun(world);
  GameObject* water = BuildWater(world);

  GameObject* boat = BuildPlayerBoat(world, water);
  BuildGunner(boat, hud.crosshair, hud.bulletBar);

  // Travels with the boat without its pitch and roll: spawn points, the island
  // spawner and the sea's centre hang from it.
  GameObject* anchor = Child(world, "Boat Anchor", {kPlayerLaneX, 0, 0});
  auto* follow = anchor->AddComponent<CameraFollow>();
  follow->target = boat;
  follow->smoothing = 0;

  GameObject* seaCentre = Child(anchor, "Sea Centre", {0, 0, 60});
  BuildSea(world, water, seaCentre);

  GameObject* camera = Child(world, names::kPlayerCamera, {kPlayerLaneX + kCameraOffset.x, kCameraOffset.y, kCameraOffset.z});
  camera->SetTag(names::kPlayerCamera);
  camera->transform()->SetEulerAngles({kCameraPitch, 0, 0});
  auto* cam = camera->AddComponent<engine::Camera>();
  cam->fieldOfView = kCameraFov;
  cam->nearClipPlane = 0.3f;
  cam->farClipPlane = 400;
  auto* rig = camera->AddComponent<CameraFollow>();
  rig->target = boat;
  rig->offset = kCameraOffset;
  rig->smoothing = 6;

  // The spawner, its enemy spawn points and the kill bar.
  GameObject* level = Child(world, names::kSceneGamePlay);
  auto* spawner = level->AddComponent<GamePlay>();
  spawner->AI_Unit = EnemyTemplates();
  constexpr int kSpawnCount = int(std::size(kEnemySpawns));
  for (float side : {1.0f, -1.0f})
    for (const auto& p : MirroredPoints(anchor, side > 0 ? "Enemy Spawn R" : "Enemy Spawn L", kEnemySpawns,
                                        kSpawnCount, side))
      spawner->SpawnPoint.push_back(p);
  spawner->KillBar = hud.killBar;

  // Islands: the spawner hangs from the anchor, so its islands land in the world.
  GameObject* islands = Child(anchor, names::kIslandSpawner);
  auto* islandSpawner = islands->AddComponent<IslandSpawner>();
  islandSpawner->spawnTime = kIslandSpawnTime;
  islandSpawner->destroyTime = kIslandLifetime;
  for (std::string_view path : kIslandPaths)
    if (const engine::Template* t = engine::Resources::LoadTemplate(path)) islandSpawner->prefabs.push_back(*t);
  constexpr int kIslandCount = int(std::size(kIslandSpawns));
  islandSpawner->spawnPointRight = MirroredPoints(anchor, "Island Spawn R", kIslandSpawns, kIslandCount, 1);
  islandSpawner->spawnPointLeft = MirroredPoints(anchor, "Island Spawn L", kIslandSpawns, kIslandCount, -1);
  return world;
}

}  // namespace content::gameplay
