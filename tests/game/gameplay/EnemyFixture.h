#pragma once
// A headless engine with one physics step per frame (or several), calm water, the player's boat and
// gunner, and builders for enemy units made of the real components, for the tests of
// the enemy boats, gunmen, weapons, bullets and the small character components.
#include <gtest/gtest.h>

#include <memory>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Synth.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/headless/Harness.h"
#include "engine/physics/Buoyancy.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/WaterVolume.h"
#include "game/core/GameManager.h"
#include "game/gameplay/AI_BoatController.h"
#include "game/gameplay/AI_Bullet.h"
#include "game/gameplay/AI_Controller.h"
#include "game/gameplay/AI_Weapon.h"
#include "game/gameplay/GamePlay.h"
#include "game/gameplay/PlayerController.h"

namespace enemytest {

using engine::GameObject;
using engine::Vector3;

// Idle, Cover, Shoot, Reload and Death on bools, as the gunner's and the gunmen's rigs have.
inline std::shared_ptr<engine::AnimatorController> HumanoidController() {
  auto c = std::make_shared<engine::AnimatorController>();
  for (const char* p : {"Idle", "Cover", "Shoot", "Reload", "Death"}) c->AddBool(p);
  for (const char* s : {"Idle", "Cover", "Shoot", "Reload", "Death"}) c->AddState({.name = s});
  using Mode = engine::AnimatorConditionMode;
  c->AddTransition({.from = std::string(engine::AnimatorController::kAnyState), .to = "Death",
                    .conditions = {{"Death", Mode::If}}, .duration = 0.1f});
  c->AddTransition({.from = "Idle", .to = "Shoot", .conditions = {{"Shoot", Mode::If}}, .duration = 0.1f});
  c->AddTransition({.from = "Cover", .to = "Shoot", .conditions = {{"Shoot", Mode::If}}, .duration = 0.1f});
  c->AddTransition({.from = "Shoot", .to = "Idle", .conditions = {{"Shoot", Mode::IfNot}}, .duration = 0.1f});
  c->AddTransition({.from = "Idle", .to = "Cover", .conditions = {{"Cover", Mode::If}}, .duration = 0.1f});
  return c;
}

// Hips, Spine, Chest, Neck, Head in a column under `root`, the head 1.6 above it; with
// `ragdoll`, the hips, chest and head carry a body and a collider each.
inline void AddSkeleton(GameObject* root, bool ragdoll) {
  struct BoneDef {
    const char* name;
    Vector3 local;
  };
  const BoneDef bones[] = {{"Hips", {0, 0.9f, 0}}, {"Spine", {0, 0.15f, 0}}, {"Chest", {0, 0.25f, 0}},
                           {"Neck", {0, 0.2f, 0}}, {"Head", {0, 0.1f, 0}}};
  engine::Transform* parent = root->transform();
  for (const BoneDef& b : bones) {
    GameObject* bone = GameObject::Create(b.name);
    bone->transform()->SetParent(parent, false);
    bone->transform()->SetLocalPosition(b.local);
    std::string name = b.name;
    if (ragdoll && (name == "Hips" || name == "Chest" || name == "Head")) {
      bone->AddComponent<engine::Rigidbody>(engine::RigidbodyDef{.mass = 3});
      bone->AddComponent<engine::SphereCollider>(0.12f);
    }
    parent = bone->transform();
  }
}

class EnemyTest : public ::testing::Test {
 protected:
  // One physics step per frame by default; a longer real step runs several in one frame.
  explicit EnemyTest(double realStepSeconds = 0.02) {
    ResetFrameworkState();
    harness = std::make_unique<engine::Harness>(
        engine::EngineDef{.realStepSeconds = realStepSeconds, .randomSeed = 1234});
    engine::AudioSystem::Get();
    engine::WaveField calm;
    for (auto& w : calm.waves) w.amplitude = 0;
    GameObject::Create("Water")->AddComponent<engine::WaterVolume>(calm);
  }
  ~EnemyTest() override {
    harness.reset();
    ResetFrameworkState();
  }

  engine::Harness& h() { return *harness; }

  // [SECTION] The player's side

  GameObject* MakePlayerBoat(Vector3 at) {
    GameObject* boat = GameObject::Create("Player Boat");
    boat->SetTag("Player Boat");
    boat->transform()->SetPosition(at);
    return boat;
  }

  // The gunner: tagged "Player", an animator with a skeleton, one capsule of its own
  // from the feet to above the head; with `controller`, the real PlayerController.
  GameObject* MakeGunner(Vector3 at, bool controller = false) {
    harness->engine().BeginBuild();
    GameObject* g = GameObject::Create("Gunner");
    g->SetTag("Player");
    g->transform()->SetPosition(at);
    AddSkeleton(g, false);
    g->AddComponent<engine::Animator>(HumanoidController());
    g->AddComponent<engine::Rigidbody>(engine::RigidbodyDef{.isKinematic = true});
    g->AddComponent<engine::CapsuleCollider>(0.35f, 1.9f, 1, Vector3(0, 0.95f, 0));
    if (controller) {
      g->AddComponent<engine::AudioSource>();
      g->AddComponent<PlayerController>();
    }
    harness->engine().EndBuild();
    return g;
  }

  // [SECTION] Enemy units

  // A bullet like the enemy's: small, fast, continuous detection, no gravity.
  engine::Template BulletTemplate() {
    return engine::Template{"Test/Enemy Bullet", [this] {
                              ++bulletsBuilt;
                              GameObject* b = GameObject::Create("Enemy Bullet");
                              b->AddComponent<engine::Rigidbody>(
                                  engine::RigidbodyDef{.mass = 0.05f, .useGravity = false});
                              b->AddComponent<engine::SphereCollider>(0.05f);
                              b->AddComponent<AI_Bullet>();
                              return b;
                            }};
  }

  struct Unit {
    GameObject* boat = nullptr;
    AI_BoatController* ctl = nullptr;
    AI_Controller* gunman = nullptr;
    AI_Weapon* weapon = nullptr;
    GameObject* target = nullptr;
  };

  // A boat with a box hull, buoyancy and one aim target; its gunman stands on the deck
  // with a rag-doll skeleton, a collider tagged "Enemy", a death sound and a weapon.
  Unit MakeUnit(Vector3 at, bool smart = false) {
    Unit u;
    harness->engine().BeginBuild();
    u.boat = GameObject::Create("Enemy Unit");
    u.boat->transform()->SetPosition(at);
    u.boat->AddComponent<engine::Rigidbody>(engine::RigidbodyDef{.mass = 30, .drag = 1.5f});
    u.boat->AddComponent<engine::BoxCollider>(Vector3(1.0f, 0.5f, 2.2f), Vector3(0, 0, 0));
    u.boat->AddComponent<engine::Buoyancy>();
    u.ctl = u.boat->AddComponent<AI_BoatController>();
    u.ctl->speed = 300;

    GameObject* gunman = GameObject::Create("Gunman");
    gunman->SetTag("Enemy");
    gunman->transform()->SetParent(u.boat->transform(), false);
    gunman->transform()->SetLocalPosition({0, 0.25f, 0});
    AddSkeleton(gunman, true);
    gunman->AddComponent<engine::Animator>(HumanoidController());
    gunman->AddComponent<engine::CapsuleCollider>(0.3f, 1.8f, 1, Vector3(0, 0.9f, 0));
    auto* death = gunman->AddComponent<engine::AudioSource>();
    death->SetClip(engine::Synth::Tone("Test Death", {.seconds = 0.4f}));
    u.gunman = gunman->AddComponent<AI_Controller>();
    u.gunman->SmartAI = smart;

    GameObject* weapon = GameObject::Create("Weapon");
    weapon->transform()->SetParent(gunman->transform(), false);
    weapon->transform()->SetLocalPosition({0.25f, 1.3f, 0.6f});
    GameObject* muzzle = GameObject::Create("Muzzle");
    muzzle->transform()->SetParent(weapon->transform(), false);
    muzzle->transform()->SetLocalPosition({0, 0, 0.3f});
    weapon->AddComponent<engine::AudioSource>();
    u.weapon = weapon->AddComponent<AI_Weapon>();
    u.weapon->BulletEmitter = muzzle;
    u.weapon->Bullet = BulletTemplate();
    u.weapon->Force = 0.2f;  // 20 N·s on 0.05 kg: 400 m/s
    u.gunman->weapon = weapon;

    u.target = GameObject::Create("Aim Target");
    u.target->SetTag("Aim Target");
    u.target->transform()->SetParent(gunman->transform(), false);
    u.target->transform()->SetLocalPosition({0, 1.3f, 0});
    u.ctl->targets = {u.target};
    harness->engine().EndBuild();
    return u;
  }

  // A spawner that only counts: disabled before it starts, so no level runs.
  GamePlay* MakeSpawner() {
    GameObject* o = GameObject::Create("Scene-GamePlay");
    auto* gp = o->AddComponent<GamePlay>();
    gp->SetEnabled(false);
    return gp;
  }

  std::unique_ptr<engine::Harness> harness;
  int bulletsBuilt = 0;
};

}  // namespace enemytest
