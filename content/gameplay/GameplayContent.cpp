// Registration of the gameplay content, and the builder of the "GamePlay" scene.
#include "content/gameplay/GameplayContent.h"

#include <string>

#include "content/gameplay/Effects.h"
#include "content/gameplay/GameplayParts.h"
#include "content/lumora/GamePlayPanel.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Synth.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Meshes.h"
#include "engine/ui/UiBuild.h"
#include "game/core/LMR_GamePlay.h"
#include "game/core/LMR_InterfaceController.h"
#include "game/gameplay/GamePlay.h"
#include "game/gameplay/GamePlayRestarter.h"
#include "game/gameplay/KillBar.h"
#include "game/gameplay/Names.h"
#include "game/gameplay/PlayerBullet.h"

namespace content::gameplay {

using engine::GameObject;

namespace {

// Every character index the player selection can produce plays the one gunner (the
// skin is what differs).
constexpr int kPlayableIndices = 5;

// [SECTION] The player bullet: small, fast, no gravity, swept against thin colliders.
GameObject* BuildPlayerBullet(std::shared_ptr<engine::Mesh> tracer) {
  GameObject* bullet = GameObject::Create("Player Bullet");
  bullet->SetLayer(kPlayerBulletLayer);
  bullet->AddComponent<engine::Rigidbody>(engine::RigidbodyDef{
      .mass = kBulletMass, .drag = 0, .angularDrag = 0, .useGravity = false,
      .collisionDetection = engine::CollisionDetectionMode::Continuous});
  bullet->AddComponent<engine::SphereCollider>(kBulletRadius);
  bullet->AddComponent<PlayerBullet>();
  // The streak trails the bullet, so it reads as a tracer at 140 m/s.
  GameObject* streak = GameObject::Create("Tracer");
  streak->SetLayer(kPlayerBulletLayer);
  streak->transform()->SetParent(bullet->transform(), false);
  streak->transform()->SetLocalPosition({0, 0, -0.3f});
  streak->transform()->SetLocalScale({0.035f, 0.035f, 0.7f});
  AddMesh(streak, std::move(tracer), Materials::Tracer());
  AddBulletEffects(bullet, FightEffects::Side::Player);
  return bullet;
}

// [SECTION] Sounds
// Made once per process on the background sound thread; every engine registers them.
void RegisterSounds() {
  static const engine::AudioClipPtr shot =
      engine::Synth::Later(&engine::Synth::Gunshot, "Rifle Shot",
                           engine::Synth::GunshotDef{.seconds = 0.45f, .volume = 0.8f, .thumpHz = 120});
  static const engine::AudioClipPtr death = [] {
    engine::Synth::MusicDef groan{.bpm = 150, .volume = 0.55f};
    groan.tracks.push_back({.notes = engine::Synth::ParseNotes("E3:0.5 C3:0.5 A2:1.5"),
                            .waveform = engine::Synth::Waveform::Saw,
                            .envelope = {.attack = 0.01f, .decay = 0.2f, .sustain = 0.6f, .release = 0.3f},
                            .volume = 0.6f,
                            .lowpassHz = 1400});
    return engine::Synth::LaterMelody("Gunner Death", groan);
  }();
  engine::AudioClip::Register(std::string(kShotSoundPath), shot);
  engine::AudioClip::Register(std::string(kDeathSoundPath), death);
}

}  // namespace

// [SECTION] The level scene

void BuildGamePlayScene() {
  GameObject* canvas = engine::ui::CreateCanvas("Game Canvas", 0);
  const engine::Template* panelTemplate = engine::Resources::LoadTemplate(kGamePlayPanelTemplate);
  if (!panelTemplate) {
    engine::Log::Error("GamePlay scene: the game-play panel template is not registered");
    return;
  }
  GameObject* panel = engine::Instantiate(*panelTemplate, canvas->transform());
  BuildGameplay(panel);
  // The panel switcher of this scene knows only the game-play panel; the level opens at once.
  GameObject* switcher = GameObject::Create("Interface Controller");
  auto* ui = switcher->AddComponent<LMR_InterfaceController>();
  ui->DontOverrideActivation = true;
  ui->GamePlay = panel;
  panel->SetActive(true);
}

// [SECTION] Building the gameplay for a panel

Gameplay BuildGameplay(GameObject* panel) {
  Gameplay out;
  WorldRefs refs = BuildHudParts(panel->transform());
  out.hud = refs.crosshair ? refs.crosshair->transform()->parent()->gameObject() : nullptr;
  out.crosshair = refs.crosshair;
  out.world = BuildWorld(refs);
  if (engine::Transform* level = out.world->transform()->Find(names::kSceneGamePlay))
    if (auto* bar = refs.killBar->GetComponent<KillBar>()) bar->gamePlay = level->gameObject();
  if (engine::Transform* gunner = out.world->transform()->Find(names::kPlayer)) out.gunner = gunner->gameObject();
  engine::Transform* camera = out.world->transform()->Find(names::kPlayerCamera);
  engine::Transform* boat = out.world->transform()->Find(names::kPlayerBoat);
  BuildFightEffects(out.world, out.hud, camera ? camera->gameObject() : nullptr, boat ? boat->gameObject() : nullptr);

  if (auto* flow = panel->GetComponent<LMR_GamePlay>()) {
    if (flow->Players.empty() && out.gunner)
      for (int i = 0; i < kPlayableIndices; ++i) flow->Players.push_back({out.gunner});
  }
  // After the level flow on the panel, so a re-shown panel has read the record first.
  panel->AddComponent<GamePlayRestarter>()->world = out.world;
  // A panel that starts hidden keeps the world hidden until it is shown.
  if (!panel->activeSelf()) out.world->SetActive(false);
  return out;
}

void Register() {
  Materials::Create();
  engine::AudioSystem::Get();  // before the first frame (clips register with it)
  RegisterSounds();
  RegisterEffectSounds();
  RegisterHudTemplates();
  RegisterIslands();
  auto tracer = engine::Meshes::Sphere(0.5f, 6, 4);
  engine::Resources::RegisterTemplate(std::string(kPlayerBulletPath), [tracer] { return BuildPlayerBullet(tracer); });
  // The gunner's bullets pass through the gunner and the boat they leave from, and
  // through each other.
  engine::Physics::IgnoreLayerCollision(kPlayerBulletLayer, kPlayerLayer);
  engine::Physics::IgnoreLayerCollision(kPlayerBulletLayer, kPlayerBulletLayer);
}

}  // namespace content::gameplay
