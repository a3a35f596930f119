// The enemy unit and the enemy bullet.
//
// A unit is built around the player's world (content/gameplay): the player's boat runs
// along -z at about 4 m/s in the lane x = 25, spawn points lie 11 to 13 m to either side
// and 7 to 19 m astern. The boat crosses towards the lane for a second at full push,
// turns for five seconds and then holds its lane; its mass, drag and keel make that
// crossing carry it about 8 m sideways, so it ends 3 to 5 m beside the player's lane,
// close enough for the distance bands: 200 N (its firing band, 5 to 6 m away)
// cruises a little slower than the player's boat, 300 N catches up, 80 N falls back.
#include "content/enemies/Enemies.h"

#include <string>

#include "content/characters/Humanoid.h"
#include "content/enemies/Skins.h"
#include "content/gameplay/Effects.h"
#include "content/gameplay/GameplayContent.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Synth.h"
#include "engine/core/Resources.h"
#include "engine/physics/Buoyancy.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Meshes.h"
#include "game/gameplay/AI_BoatController.h"
#include "game/gameplay/AI_Bullet.h"
#include "game/gameplay/AI_Controller.h"
#include "game/gameplay/AI_Weapon.h"
#include "game/gameplay/Keel.h"
#include "game/gameplay/Names.h"

namespace content::enemies {

using engine::GameObject;
using engine::Material;
using engine::Rgb;
using engine::Vector3;

namespace {

// [SECTION] Tuning of the unit

// The boat: 30 kg pushed against a drag of 1.8/s cruises at push / 54 m/s: 3.7 m/s in
// the firing band, 5.6 m/s catching up, 1.5 m/s falling back.
constexpr float kBoatMass = 30;
constexpr float kBoatDrag = 1.8f;
constexpr float kBoatAngularDrag = 2;
constexpr float kKeelGrip = 2.2f;   // 1/s of sideways slide lost
constexpr float kStartPush = 300;   // the band of a boat spawned far from the player
// Floats high and still carries the gunman's 72 kg rag-doll when he falls on the deck.
constexpr float kBuoyancy = 3.5f;
constexpr float kSubmergeDepth = 0.35f;
constexpr engine::BoatHullDef kHull{.length = 4.4f, .beam = 1.9f, .depth = 0.8f, .sheer = 0.28f};

// The gunman stands behind the console, facing the bow.
constexpr Vector3 kGunmanOnDeck{0, 0.02f, -0.55f};
// The aim assist locks on the bow of the hull, just under the deck (the side facing
// the player's camera): assisted fire takes the boat's health in four hits, while a
// player who drags the crosshair onto the gunman himself drops him with one.
constexpr Vector3 kAimTargetOnHull{0, -0.12f, 1.3f};
// The chest leans 20 to 30 degrees forward after aiming; the rifle sits in the hand
// tilted back by about as much, so the raised rifle points at the player's gunner.
constexpr float kRifleTiltBack = 26;

// The bullet: 45 m/s, a tracer the player can follow. It flies straight at where the
// gunner's head was, and the player's boat moves on 4 m/s meanwhile: from astern a shot
// still meets him, from abeam it may pass behind him the farther it flies (0.1 s at
// 4.5 m). About one shot in five reaches a gunner who keeps firing; the automatic
// player then needs one try for the early levels and one or two for levels 7 to 10
// (boatgame-difficulty; the table is in game/gameplay/README.md). At 90 m/s nearly every
// shot hit and levels 7 to 10 took the automatic player 5 to more than 20 tries.
constexpr float kBulletMass = 0.05f;
constexpr float kBulletRadius = 0.05f;
constexpr float kBulletSpeed = 45;
constexpr float kRifleForce = kBulletMass * kBulletSpeed / 100.0f;  // impulse Force x 100
constexpr float kShotVolume = 0.5f;

// [SECTION] Materials of the enemy side (plain colours, shared by every copy)

struct Palette {
  std::shared_ptr<Material> hull, deck, stripe, metal, wood, tracer;
};
const Palette& Colours() {
  static const Palette p = [] {
    auto make = [](const char* name, engine::Color c, float gloss) {
      auto m = Material::Create(c, gloss);
      m->name = name;
      return m;
    };
    Palette out;
    out.hull = make("Enemy Hull", Rgb(46, 50, 58), 0.35f);
    out.deck = make("Enemy Deck", Rgb(118, 92, 66), 0.05f);
    out.stripe = make("Enemy Stripe", Rgb(200, 40, 36), 0.3f);
    out.metal = make("Enemy Gunmetal", Rgb(40, 42, 46), 0.5f);
    out.wood = make("Enemy Stock", Rgb(96, 60, 34), 0.05f);
    out.tracer = make("Enemy Tracer", Rgb(255, 120, 60), 0);
    out.tracer->unlit = true;
    return out;
  }();
  return p;
}

// [SECTION] Helpers

GameObject* Child(GameObject* parent, std::string name, Vector3 local = {0, 0, 0}) {
  GameObject* o = GameObject::Create(std::move(name));
  o->transform()->SetParent(parent->transform(), false);
  o->transform()->SetLocalPosition(local);
  return o;
}

void AddMesh(GameObject* o, std::shared_ptr<engine::Mesh> mesh, std::vector<std::shared_ptr<Material>> materials) {
  o->AddComponent<engine::MeshRenderer>(std::move(mesh), std::move(materials));
}

void SetLayerDeep(GameObject* o, int layer) {
  o->SetLayer(layer);
  for (engine::Transform* c : o->transform()->children()) SetLayerDeep(c->gameObject(), layer);
}

// The unit's meshes, built once: every unit the spawner makes draws the same ones, so a
// fleet draws each part in one instanced draw and a new unit uploads nothing.
struct UnitMeshes {
  std::shared_ptr<engine::Mesh> hull = engine::Meshes::BoatHull(kHull);
  std::shared_ptr<engine::Mesh> console = engine::Meshes::Box({0.8f, 0.48f, 0.45f});
  std::shared_ptr<engine::Mesh> bowRail = engine::Meshes::Box({1.1f, 0.06f, 0.06f});
  std::shared_ptr<engine::Mesh> motor = engine::Meshes::Box({0.45f, 0.65f, 0.4f});
  std::shared_ptr<engine::Mesh> stock = engine::Meshes::Box({0.06f, 0.1f, 0.26f});
  std::shared_ptr<engine::Mesh> body = engine::Meshes::Box({0.07f, 0.09f, 0.3f});
  std::shared_ptr<engine::Mesh> magazine = engine::Meshes::Box({0.045f, 0.13f, 0.06f});
  std::shared_ptr<engine::Mesh> barrel = engine::Meshes::Cylinder(0.02f, 0.36f, 8);
};

const UnitMeshes& SharedMeshes() {
  static const UnitMeshes meshes;
  return meshes;
}

// [SECTION] The rifle in the gunman's hand

GameObject* BuildRifle(GameObject* mount, const engine::Template& bullet) {
  const Palette& c = Colours();
  GameObject* rifle = Child(mount, "Enemy Rifle");
  rifle->transform()->SetLocalEulerAngles({-kRifleTiltBack, 0, 0});
  const UnitMeshes& m = SharedMeshes();
  AddMesh(Child(rifle, "Stock", {0, 0, -0.15f}), m.stock, {c.wood});
  AddMesh(Child(rifle, "Body", {0, 0.02f, 0.1f}), m.body, {c.metal});
  AddMesh(Child(rifle, "Magazine", {0, -0.08f, 0.1f}), m.magazine, {c.metal});
  GameObject* barrel = Child(rifle, "Barrel", {0, 0.04f, 0.42f});
  barrel->transform()->SetLocalEulerAngles({90, 0, 0});
  AddMesh(barrel, m.barrel, {c.metal});
  GameObject* muzzle = Child(rifle, names::kMuzzle, {0, 0.04f, 0.62f});

  rifle->AddComponent<engine::AudioSource>()->SetOutputAudioMixerGroup(content::gameplay::SfxGroup());
  auto* weapon = rifle->AddComponent<AI_Weapon>();
  weapon->BulletEmitter = muzzle;
  weapon->Bullet = bullet;
  weapon->Force = kRifleForce;
  weapon->shootSound = engine::AudioClip::Load(kEnemyShotSoundPath);
  weapon->volume = kShotVolume;
  return rifle;
}

// [SECTION] The unit

GameObject* BuildEnemyUnit() {
  const Palette& c = Colours();
  GameObject* unit = GameObject::Create("Enemy Unit");
  unit->AddComponent<engine::Rigidbody>(engine::RigidbodyDef{
      .mass = kBoatMass, .drag = kBoatDrag, .angularDrag = kBoatAngularDrag,
      .collisionDetection = engine::CollisionDetectionMode::Discrete});
  // The hull's box sits on the root: the player's bullets find "Enemy Boat" on it.
  unit->AddComponent<engine::BoxCollider>(Vector3(kHull.beam * 0.9f, kHull.depth, kHull.length * 0.9f),
                                          Vector3(0, -kHull.depth * 0.5f, 0));
  unit->AddComponent<engine::Buoyancy>(engine::BuoyancyDef{.buoyancy = kBuoyancy, .submergeDepth = kSubmergeDepth});
  unit->AddComponent<Keel>()->lateralDrag = kKeelGrip;

  const UnitMeshes& m = SharedMeshes();
  AddMesh(Child(unit, "Hull"), m.hull, {c.hull, c.deck, c.stripe});
  AddMesh(Child(unit, "Console", {0, 0.24f, 0.5f}), m.console, {c.deck});
  AddMesh(Child(unit, "Bow Rail", {0, 0.3f, 1.45f}), m.bowRail, {c.metal});
  AddMesh(Child(unit, "Motor", {0, 0.15f, -2.1f}), m.motor, {c.metal});

  GameObject* gunman = BuildHumanoid({.name = "Gunman",
                                      .layer = kEnemyLayer,
                                      .headMaterial = LoadSkin(kSkinHeadPath),
                                      .bodyMaterial = LoadSkin(kEnemyBodyPath)});
  gunman->SetTag(names::kEnemy);
  gunman->transform()->SetParent(unit->transform(), false);
  gunman->transform()->SetLocalPosition(kGunmanOnDeck);
  auto* death = gunman->AddComponent<engine::AudioSource>();
  death->SetClip(engine::AudioClip::Load(kEnemyDeathSoundPath));
  death->SetVolume(0.8f);
  death->SetOutputAudioMixerGroup(content::gameplay::SfxGroup());

  const engine::Template* bullet = engine::Resources::LoadTemplate(kEnemyBulletPath);
  engine::Transform* mount = gunman->transform()->Find(kWeaponMountName);
  GameObject* rifle = BuildRifle(mount ? mount->gameObject() : gunman, bullet ? *bullet : engine::Template{});

  auto* ai = gunman->AddComponent<AI_Controller>();
  ai->weapon = rifle;
  ai->Offset = AI_Controller::kLoweredOffset;

  GameObject* target = Child(unit, names::kAimTarget, kAimTargetOnHull);
  target->SetTag(names::kAimTarget);

  auto* boat = unit->AddComponent<AI_BoatController>();
  boat->move = true;
  boat->speed = kStartPush;
  boat->boatHealth = 0;  // the boat's start makes it 100
  boat->targets = {target};
  SetLayerDeep(unit, kEnemyLayer);
  // The gunman's capsule (part of the boat's body) stays out of the boats' crowd: other
  // boats and gunmen pass it, the player's bullets do not. His bones keep the boat's layer,
  // so the fallen rag-doll lands on the deck.
  gunman->SetLayer(kEnemyGunmanLayer);
  content::gameplay::AddWreckEffects(unit);
  return unit;
}

// [SECTION] The bullet: small, fast, no gravity, swept so it cannot pass through the gunner.

GameObject* BuildEnemyBullet(std::shared_ptr<engine::Mesh> tracer) {
  GameObject* bullet = GameObject::Create("Enemy Bullet");
  bullet->SetLayer(kEnemyBulletLayer);
  bullet->AddComponent<engine::Rigidbody>(engine::RigidbodyDef{
      .mass = kBulletMass, .drag = 0, .angularDrag = 0, .useGravity = false,
      .collisionDetection = engine::CollisionDetectionMode::Continuous});
  bullet->AddComponent<engine::SphereCollider>(kBulletRadius);
  bullet->AddComponent<AI_Bullet>();
  GameObject* streak = Child(bullet, "Tracer", {0, 0, -0.25f});
  streak->SetLayer(kEnemyBulletLayer);
  streak->transform()->SetLocalScale({0.04f, 0.04f, 0.6f});
  AddMesh(streak, std::move(tracer), {Colours().tracer});
  content::gameplay::AddBulletEffects(bullet, content::gameplay::FightEffects::Side::Enemy);
  return bullet;
}

// [SECTION] Sounds

// Made once per process on the background sound thread; every engine registers them.
void RegisterSounds() {
  static const engine::AudioClipPtr shot = engine::Synth::Later(
      &engine::Synth::Gunshot, "Enemy Rifle",
      engine::Synth::GunshotDef{
          .seconds = 0.4f, .volume = 0.7f, .thumpHz = 95, .brightnessHz = 5200, .seed = 23});
  static const engine::AudioClipPtr death = [] {
    engine::Synth::MusicDef cry{.bpm = 170, .volume = 0.5f};
    cry.tracks.push_back({.notes = engine::Synth::ParseNotes("B3:0.4 G3:0.4 D3:1.2"),
                          .waveform = engine::Synth::Waveform::Saw,
                          .envelope = {.attack = 0.02f, .decay = 0.15f, .sustain = 0.5f, .release = 0.25f},
                          .volume = 0.6f,
                          .lowpassHz = 1100});
    return engine::Synth::LaterMelody("Enemy Death", cry);
  }();
  engine::AudioClip::Register(std::string(kEnemyShotSoundPath), shot);
  engine::AudioClip::Register(std::string(kEnemyDeathSoundPath), death);
}

}  // namespace

void Register() {
  CreateSkins();
  engine::AudioSystem::Get();  // before the first frame (clips register with it)
  RegisterSounds();
  auto tracer = engine::Meshes::Sphere(0.5f, 6, 4);
  engine::Resources::RegisterTemplate(std::string(kEnemyBulletPath), [tracer] { return BuildEnemyBullet(tracer); });
  engine::Resources::RegisterTemplate(std::string(kEnemyUnitPath), BuildEnemyUnit);
  // The gunmen's bullets leave through their own boat and gunman, and pass each other
  // and the player's bullets.
  engine::Physics::IgnoreLayerCollision(kEnemyBulletLayer, kEnemyLayer);
  engine::Physics::IgnoreLayerCollision(kEnemyBulletLayer, kEnemyGunmanLayer);
  engine::Physics::IgnoreLayerCollision(kEnemyBulletLayer, kEnemyBulletLayer);
  engine::Physics::IgnoreLayerCollision(kEnemyBulletLayer, content::gameplay::kPlayerBulletLayer);
  // Gunmen touch neither the enemy boats nor each other.
  engine::Physics::IgnoreLayerCollision(kEnemyGunmanLayer, kEnemyLayer);
  engine::Physics::IgnoreLayerCollision(kEnemyGunmanLayer, kEnemyGunmanLayer);
}

}  // namespace content::enemies
