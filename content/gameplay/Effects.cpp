/*
 * Turns fight events into particles, sounds, hull marks, a screen flash and a camera shake.
 * BulletEffects and WreckEffects watch their own object, find the level's FightEffects by name and
 * report what happened. FightEffects picks the particle definitions, volumes and strengths, and
 * passes a hit on the gunner on to HitFlash and CameraShake. Looks, definitions, the mark mesh and
 * the clips are function statics made on first use and shared from then on. RegisterEffectSounds
 * has to run before BuildFightEffects, which loads the looping clips while it builds.
 */
#include "content/gameplay/Effects.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Synth.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Meshes.h"
#include "engine/render/WaterVolume.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiBuild.h"
#include "game/gameplay/AI_BoatController.h"
#include "game/gameplay/Names.h"
#include "game/gameplay/PlayerController.h"

namespace content::gameplay {

using engine::Color;
using engine::GameObject;
using engine::ParticleEmitterDef;
using engine::Rgb;
using engine::Vector3;

namespace {

// [SECTION] Looks of the effects

constexpr Color kPlayerFlash = Rgb(255, 236, 170);
constexpr Color kEnemyFlash = Rgb(255, 150, 80);

// Both variants are built on the first call and returned by reference, so a shot builds no
// definition of its own. Green and blue shrink faster than red over a particle's life, which turns
// the flash towards red as it fades out.
const ParticleEmitterDef& MuzzleFlash(FightEffects::Side side) {
  auto make = [](Color c) {
    return ParticleEmitterDef{.material = EffectLooks::Get().glow, .burst = 7, .lifetimeMin = 0.05f, .lifetimeMax = 0.09f,
                              .speedMin = 1.5f, .speedMax = 5, .spreadDegrees = 22, .drag = 8,
                              .sizeStart = 0.34f, .sizeEnd = 0.08f, .sizeJitter = 0.3f,
                              .colorStart = c, .colorEnd = {c.r, c.g * 0.5f, c.b * 0.2f, 0}};
  };
  static const ParticleEmitterDef player = make(kPlayerFlash), enemy = make(kEnemyFlash);
  return side == FightEffects::Side::Player ? player : enemy;
}

const ParticleEmitterDef& Sparks() {
  // Local to the function, not a global, so EffectLooks::Get() runs on the first hit and not
  // during static initialisation. The definitions below follow the same pattern.
  static const ParticleEmitterDef d{.material = EffectLooks::Get().glow, .burst = 14, .lifetimeMin = 0.15f,
                                    .lifetimeMax = 0.4f, .speedMin = 2.5f, .speedMax = 7, .spreadDegrees = 65,
                                    .gravity = 9.8f, .drag = 2, .sizeStart = 0.09f, .sizeEnd = 0.03f,
                                    .colorStart = Rgb(255, 230, 140), .colorEnd = {1, 0.35f, 0.05f, 0}};
  return d;
}

const ParticleEmitterDef& HitPuff() {  // dark splinters and dust off a hull
  static const ParticleEmitterDef d{.material = EffectLooks::Get().spray, .burst = 6, .lifetimeMin = 0.3f,
                                    .lifetimeMax = 0.6f, .speedMin = 0.5f, .speedMax = 1.8f, .spreadDegrees = 50,
                                    .gravity = 1, .drag = 3, .sizeStart = 0.12f, .sizeEnd = 0.35f,
                                    .colorStart = Rgb(60, 56, 52, 200), .colorEnd = Rgb(90, 86, 80, 0)};
  return d;
}

const ParticleEmitterDef& GunmanPuff() {
  static const ParticleEmitterDef d{.material = EffectLooks::Get().spray, .burst = 10, .lifetimeMin = 0.25f,
                                    .lifetimeMax = 0.5f, .speedMin = 0.8f, .speedMax = 2.5f, .spreadDegrees = 55,
                                    .gravity = 6, .drag = 2, .sizeStart = 0.1f, .sizeEnd = 0.22f,
                                    .colorStart = Rgb(150, 20, 24, 230), .colorEnd = Rgb(90, 10, 12, 0)};
  return d;
}

const ParticleEmitterDef& Dust() {
  static const ParticleEmitterDef d{.material = EffectLooks::Get().spray, .burst = 8, .lifetimeMin = 0.4f,
                                    .lifetimeMax = 0.8f, .speedMin = 0.6f, .speedMax = 2, .spreadDegrees = 60,
                                    .gravity = 1.5f, .drag = 2.5f, .sizeStart = 0.18f, .sizeEnd = 0.55f,
                                    .colorStart = Rgb(220, 200, 160, 190), .colorEnd = Rgb(220, 200, 160, 0)};
  return d;
}

// The narrow, fast half of a splash. With gravity at 9.8 the quickest drops, at 5 m/s, climb at
// most about 1.3 m and turn after roughly half a second, inside the 0.85 s upper lifetime.
const ParticleEmitterDef& SplashColumn() {
  static const ParticleEmitterDef d{.material = EffectLooks::Get().spray, .burst = 18, .lifetimeMin = 0.45f,
                                    .lifetimeMax = 0.85f, .speedMin = 2, .speedMax = 5, .spreadDegrees = 18,
                                    .gravity = 9.8f, .drag = 0.5f, .sizeStart = 0.14f, .sizeEnd = 0.32f,
                                    .sizeJitter = 0.4f, .colorStart = Rgb(240, 248, 255, 235),
                                    .colorEnd = Rgb(220, 235, 250, 0)};
  return d;
}

// The wide, slow half of a splash: at up to 80 degrees it spreads over the surface and outlives
// the column, leaving a patch where the bullet went in.
const ParticleEmitterDef& SplashFoam() {
  static const ParticleEmitterDef d{.material = EffectLooks::Get().spray, .burst = 10, .lifetimeMin = 0.7f,
                                    .lifetimeMax = 1.1f, .speedMin = 0.6f, .speedMax = 1.6f, .spreadDegrees = 80,
                                    .gravity = 0.5f, .drag = 2, .sizeStart = 0.3f, .sizeEnd = 0.7f,
                                    .colorStart = Rgb(235, 245, 255, 170), .colorEnd = Rgb(235, 245, 255, 0)};
  return d;
}

const ParticleEmitterDef& Fireball() {
  static const ParticleEmitterDef d{.material = EffectLooks::Get().glow, .burst = 28, .lifetimeMin = 0.35f,
                                    .lifetimeMax = 0.75f, .speedMin = 1.5f, .speedMax = 5.5f, .spreadDegrees = 120,
                                    .radius = 0.4f, .drift = {0, 1.2f, 0}, .drag = 3, .sizeStart = 0.7f,
                                    .sizeEnd = 1.5f, .sizeJitter = 0.3f, .colorStart = Rgb(255, 220, 120),
                                    .colorEnd = {0.9f, 0.2f, 0.02f, 0}};
  return d;
}

const ParticleEmitterDef& Debris() {
  static const ParticleEmitterDef d{.material = EffectLooks::Get().spray, .burst = 14, .lifetimeMin = 0.8f,
                                    .lifetimeMax = 1.4f, .speedMin = 3, .speedMax = 7, .spreadDegrees = 70,
                                    .gravity = 9.8f, .sizeStart = 0.16f, .sizeEnd = 0.12f, .sizeJitter = 0.5f,
                                    .colorStart = Rgb(40, 36, 34, 255), .colorEnd = Rgb(40, 36, 34, 0)};
  return d;
}

// Returned by value because Ignite moves it into an emitter component. It has a rate where the
// bursts above have a count: 12 a second living 2.2 to 3.2 s keeps about 26 to 38 puffs in the
// air.
ParticleEmitterDef SmokeDef() {
  return {.material = EffectLooks::Get().smoke, .rate = 12, .lifetimeMin = 2.2f, .lifetimeMax = 3.2f,
          .speedMin = 0.2f, .speedMax = 0.6f, .spreadDegrees = 35, .radius = 0.35f, .drift = {0, 1.3f, 0},
          .drag = 0.5f, .sizeStart = 0.6f, .sizeEnd = 2.4f, .sizeJitter = 0.3f,
          .colorStart = Rgb(52, 50, 50, 170), .colorEnd = Rgb(120, 118, 116, 0)};
}

// Continuous like the smoke, but short-lived: 28 a second for 0.3 to 0.6 s is about 8 to 17 flames
// at once. They shrink with age, while the smoke grows.
ParticleEmitterDef FireDef() {
  return {.material = EffectLooks::Get().glow, .rate = 28, .lifetimeMin = 0.3f, .lifetimeMax = 0.6f,
          .speedMin = 0.3f, .speedMax = 0.9f, .spreadDegrees = 30, .radius = 0.45f, .drift = {0, 1.6f, 0},
          .sizeStart = 0.55f, .sizeEnd = 0.15f, .sizeJitter = 0.3f, .colorStart = Rgb(255, 190, 80, 230),
          .colorEnd = {0.85f, 0.2f, 0.02f, 0}};
}

// The trail covers the last 0.05 s of flight, so a bullet at 140 m/s draws about 7 m of it.
engine::TrailDef Tracer(FightEffects::Side side) {
  Color c = side == FightEffects::Side::Player ? Rgb(255, 238, 160, 230) : Rgb(255, 130, 70, 230);
  return {.material = EffectLooks::Get().glow, .time = 0.05f, .widthStart = 0.07f, .widthEnd = 0.01f,
          .colorStart = c, .colorEnd = {c.r, c.g * 0.6f, c.b * 0.3f, 0}, .minVertexDistance = 0.2f};
}

// The dark mark a bullet leaves on a hull: a thin disc laid on the surface.
constexpr float kMarkRadius = 0.09f;
constexpr float kMarkLift = 0.01f;  // metres off the surface, so it does not flicker into it
constexpr float kMarkLifetime = 6;  // seconds

// One mesh and one material serve every mark, so a hit creates only an object and its renderer.
const std::shared_ptr<engine::Mesh>& MarkMesh() {
  static const std::shared_ptr<engine::Mesh> m = engine::Meshes::Cylinder(kMarkRadius, 0.004f, 10);
  return m;
}
const std::shared_ptr<engine::Material>& MarkMaterial() {
  static const std::shared_ptr<engine::Material> m = [] {
    auto mat = engine::Material::Create(Rgb(24, 20, 18), 0.0f);
    mat->name = "Hull Mark";
    return mat;
  }();
  return m;
}

// [SECTION] Timing and strength of the gunner's hit

constexpr float kKillFlash = 0.85f;      // overlay strength of the killing hit
constexpr float kDeflectFlash = 0.3f;    // a bullet that struck the gunner in cover
constexpr float kFlashFade = 0.7f;       // real seconds from full to nothing
constexpr float kKillShake = 0.22f;      // metres
constexpr float kDeflectShake = 0.06f;
constexpr float kShakeSeconds = 0.35f;

// The overlay's picture: transparent in the middle, red towards the edges.
std::shared_ptr<engine::Texture> EdgeTexture() {
  constexpr int kSize = 64;
  auto t = engine::Texture::Create(kSize, kSize);
  auto& px = t->pixels();
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Samples at pixel centres, which keeps the picture symmetric: column 0 gives -0.984 and
      // column 63 gives +0.984.
      float u = (x + 0.5f) / kSize * 2 - 1, v = (y + 0.5f) / kSize * 2 - 1;
      float edge = std::max(std::fabs(u), std::fabs(v));  // 1 at the border
      // Mixes round and square distance so that the clear area is a rounded rectangle. Halfway to
      // a side d is 0.5, below the 0.55 threshold, and alpha is 0; at the middle of a side d is
      // about 1 and alpha is full; corners go above 1 and are clamped.
      float d = std::sqrt(u * u + v * v) * 0.35f + edge * 0.65f;
      float a = std::clamp((d - 0.55f) / 0.45f, 0.0f, 1.0f);
      std::uint8_t* p = &px[size_t(y * kSize + x) * 4];
      // Squaring the alpha softens the inner rim: a = 0.5 is stored as 63, not 127.
      p[0] = 230, p[1] = 20, p[2] = 24, p[3] = std::uint8_t(a * a * 255);
    }
  // The pixels were written through a plain reference, so the texture has to be told that they
  // changed.
  t->MarkChanged();
  return t;
}

// Surface height under a point, or minus infinity without water.
float WaterHeight(const engine::WaterVolume* water, Vector3 p) {
  // The huge negative height lets callers do without a null check: without water every point
  // counts as above it, so bullets never splash and wrecks keep burning.
  return water ? water->SurfaceHeightAt(p.x, p.z) : -1e30f;
}

}  // namespace

// Looked up on each call and not cached, so the result belongs to the audio system that is current
// at that moment.
engine::AudioMixerGroupPtr SfxGroup() { return engine::AudioSystem::Get().DefaultMixer()->FindGroup("SFX"); }

const EffectLooks& EffectLooks::Get() {
  static const EffectLooks looks = [] {
    auto make = [](const char* name, engine::EffectBlend blend) {
      auto m = std::make_shared<engine::EffectMaterial>();
      m->name = name;
      m->blend = blend;
      return engine::EffectMaterialPtr(m);
    };
    return EffectLooks{.glow = make("Glow", engine::EffectBlend::Additive),
                       .spray = make("Spray", engine::EffectBlend::Alpha),
                       .smoke = make("Smoke", engine::EffectBlend::Alpha)};
  }();
  return looks;
}

// [SECTION] FightEffects

FightEffects* FightEffects::Find() {
  // The lookup depends on the object name that BuildFightEffects gives. Callers must handle null,
  // as a level may have no effects object.
  GameObject* o = GameObject::Find(kFightEffectsName);
  return o ? o->GetComponent<FightEffects>() : nullptr;
}

// Does nothing when the source is gone or the clip does not load, so a missing sound does not stop
// the rest of an effect. One-shots may overlap on the one source.
void FightEffects::Play(std::string_view soundPath, float volume) {
  if (engine::AudioSource* s = sounds.Get())
    if (auto clip = engine::AudioClip::Load(soundPath)) s->PlayOneShot(clip, volume);
}

void FightEffects::Shot(Vector3 muzzle, Vector3 direction, Side side) {
  engine::EffectSystem::Get().Emit(MuzzleFlash(side), muzzle, direction);
}

void FightEffects::HullHit(Vector3 point, Vector3 normal, GameObject* surface) {
  auto& fx = engine::EffectSystem::Get();
  fx.Emit(Sparks(), point, normal);
  fx.Emit(HitPuff(), point, normal);
  Play(kHullHitSoundPath, 0.75f);
  // Sparks and knock need only a place, but a mark needs a hull to ride on, so it is left out
  // without one.
  if (!surface) return;
  // Normalising a zero-length normal would divide by zero and put NaN into the mark's transform;
  // straight up stands in for it.
  Vector3 n = glm::length(normal) > 1e-4f ? glm::normalize(normal) : Vector3(0, 1, 0);
  // The helper axis must not be parallel to n, or the cross product vanishes. A side wall with n =
  // (1,0,0) uses world up and gets (0,0,1); a deck with n = (0,1,0) switches to the x axis and
  // gets (0,0,-1).
  Vector3 across = glm::cross(n, std::fabs(n.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0));
  GameObject* mark = GameObject::Create("Hull Mark");
  mark->SetLayer(surface->layer());
  mark->transform()->SetPosition(point + n * kMarkLift);
  // The disc's axis (its up) along the surface normal.
  mark->transform()->SetRotation(engine::QuaternionLookRotation(glm::normalize(across), n));
  // Parented after it is placed in world space, with the world pose kept; from then on the mark
  // moves with the boat.
  mark->transform()->SetParent(surface->transform(), true);
  mark->AddComponent<engine::MeshRenderer>(MarkMesh(), std::vector<std::shared_ptr<engine::Material>>{MarkMaterial()});
  // Marks do not pile up on the player's boat, which lives for the whole run.
  engine::Destroy(mark, kMarkLifetime);
  // A running total: it is not lowered when a mark expires.
  ++marksMade;
}

// Shares the hull's knock at less than half the volume, 0.35 against 0.75, and leaves no mark.
void FightEffects::GunmanHit(Vector3 point, Vector3 normal) {
  engine::EffectSystem::Get().Emit(GunmanPuff(), point, normal);
  Play(kHullHitSoundPath, 0.35f);
}

void FightEffects::Ricochet(Vector3 point, Vector3 normal) {
  auto& fx = engine::EffectSystem::Get();
  fx.Emit(Sparks(), point, normal, 8);
  fx.Emit(Dust(), point, normal);
  Play(kRicochetSoundPath, 0.6f);
}

void FightEffects::Splash(Vector3 point) {
  auto& fx = engine::EffectSystem::Get();
  fx.Emit(SplashColumn(), point, engine::kUp);
  fx.Emit(SplashFoam(), point, engine::kUp);
  Play(kSplashSoundPath, 0.5f);
}

// The two halves are independent: a level built without a HUD still shakes the camera, and one
// without a camera still flashes.
void FightEffects::GunnerHit(bool killing) {
  if (HitFlash* flash = hitFlash ? hitFlash->GetComponent<HitFlash>() : nullptr)
    flash->Flash(killing ? kKillFlash : kDeflectFlash);
  if (CameraShake* shake = shakeCamera ? shakeCamera->GetComponent<CameraShake>() : nullptr)
    shake->Shake(killing ? kKillShake : kDeflectShake, kShakeSeconds);
}

// `blownUp` adds the blast and a louder crash. A boat lost in another way gets only the crash, at
// 0.6; smoke and fire come from WreckEffects in both cases.
void FightEffects::BoatDestroyed(Vector3 position, bool blownUp) {
  auto& fx = engine::EffectSystem::Get();
  if (blownUp) {
    fx.Emit(Fireball(), position + Vector3(0, 0.4f, 0), engine::kUp);
    fx.Emit(Debris(), position + Vector3(0, 0.3f, 0), engine::kUp);
  }
  Play(kBoatDestroyedSoundPath, blownUp ? 0.9f : 0.6f);
}

// [SECTION] BulletEffects

void BulletEffects::OnStart() {
  effects_ = FightEffects::Find();
  water_ = engine::WaterVolume::Main();
  // Gives the first update a start point for the path, so a bullet that reaches the sea in its
  // first frame still splashes where it crossed.
  last_ = transform()->position();
  if (FightEffects* fx = effects_.Get()) fx->Shot(transform()->position(), transform()->forward(), side);
}

void BulletEffects::OnUpdate() {
  if (spent_) return;
  engine::WaterVolume* water = water_.Get();
  Vector3 p = transform()->position();
  // A signed height over the surface: positive while the bullet is above water, zero or negative
  // once it has met it.
  float below = p.y - WaterHeight(water, p);
  if (below > 0) {
    last_ = p;
    return;
  }
  // The bullet met the sea: it is spent there, as on any other contact. The splash
  // rises where its path crossed the surface during the frame.
  spent_ = true;
  float above = last_.y - WaterHeight(water, last_);
  // The share of the frame's path flown before the surface. From 3 m above to 1 m under, t = 3 /
  // (3 + 1) = 0.75. If the last position was not above water either, t is 1 and the splash rises
  // at the present place.
  float t = above > 0 ? above / (above - below) : 1.0f;
  Vector3 at = last_ + (p - last_) * t;
  // The height is sampled again at the crossing point, since the surface there may differ from
  // that at either end of the path.
  if (FightEffects* fx = effects_.Get()) fx->Splash({at.x, WaterHeight(water, at), at.z});
  engine::Destroy(gameObject());
}

// Shows the effect of the first contact only. Unlike the water case it does not destroy the
// bullet.
void BulletEffects::OnCollisionStay(const engine::Collision& collision) {
  if (spent_) return;
  // Set before the early return, so the contact counts even without an effects object, and later
  // stay callbacks or a water crossing add no second effect.
  spent_ = true;
  FightEffects* fx = effects_.Get();
  GameObject* other = collision.gameObject;
  if (!fx || !other) return;
  if (other->CompareTag(names::kPlayer)) {
    auto* gunner = other->GetComponent<PlayerController>();
    // A player-tagged object without a PlayerController counts as deflecting. A deflected bullet
    // gives sparks, the ricochet sound and the weak flash; a killing one gives only the strong
    // flash and shake.
    bool killing = gunner && gunner->canDie;
    if (!killing) fx->Ricochet(collision.point, collision.normal);
    fx->GunnerHit(killing);
  } else if (other->CompareTag(names::kEnemy)) {
    fx->GunmanHit(collision.point, collision.normal);
  } else if (other->CompareTag(names::kEnemyBoat) || other->CompareTag(names::kPlayerBoat)) {
    // Passes the struck object itself, so that the mark becomes its child.
    fx->HullHit(collision.point, collision.normal, other);
  } else {
    fx->Ricochet(collision.point, collision.normal);
  }
}

// [SECTION] WreckEffects

void WreckEffects::OnStart() {
  boat_ = GetComponent<AI_BoatController>();
  water_ = engine::WaterVolume::Main();
}

// Runs once per wreck: `burning_` is set first and never cleared, and OnUpdate calls this only
// while it is false.
void WreckEffects::Ignite() {
  burning_ = true;
  AI_BoatController* boat = boat_.Get();
  // Health at or below zero means the hull was shot away. A boat whose controller stopped with
  // health left burns without the blast.
  bool blownUp = boat && boat->boatHealth <= 0;
  if (FightEffects* fx = FightEffects::Find()) fx->BoatDestroyed(transform()->position(), blownUp);
  auto emitter = [&](const char* name, ParticleEmitterDef def, Vector3 local) {
    GameObject* o = GameObject::Create(name);
    o->transform()->SetParent(transform(), false);
    o->transform()->SetLocalPosition(local);
    // Set as a world rotation after parenting, so the emitter starts out pointing straight up
    // however the boat is tilted, and then turns with the boat.
    o->transform()->SetRotation(engine::QuaternionLookRotation(engine::kUp, engine::kForward));  // emits upwards
    return o->AddComponent<engine::ParticleEmitter>(std::move(def));
  };
  smoke_ = emitter("Wreck Smoke", SmokeDef(), {0, 0.6f, -0.4f});
  fire_ = emitter("Wreck Fire", FireDef(), {0, 0.35f, -0.2f});
}

void WreckEffects::OnUpdate() {
  if (!burning_) {
    // The disabled controller is the only signal, polled each frame, so disabling it for some
    // other reason would set the boat on fire as well. Without a controller the unit never
    // ignites.
    if (AI_BoatController* boat = boat_.Get(); boat && !boat->enabled()) Ignite();
    return;
  }
  // Under water the fire goes out and the smoke stops.
  for (engine::ParticleEmitter* e : {fire_.Get(), smoke_.Get()}) {
    if (!e || !e->isPlaying()) continue;
    Vector3 p = e->transform()->position();
    // Each emitter is tested at its own place. On a boat sinking level the fire, at 0.35 m, stops
    // before the smoke, at 0.6 m.
    if (p.y < WaterHeight(water_.Get(), p)) e->Stop();
  }
}

// [SECTION] CameraShake and HitFlash

void CameraShake::Shake(float amplitude, float seconds) {
  // Compares with what is left of the running shake, not with its initial strength. Halfway
  // through a killing shake of 0.22 m, 0.11 m remains and a deflected hit of 0.06 m is ignored;
  // once less than 0.06 m remains, it takes over. The floor on `seconds_` covers the first call,
  // when it is still 0.
  if (amplitude < amplitude_ * (left_ / std::max(seconds_, 1e-4f))) return;  // a stronger shake is running
  amplitude_ = amplitude;
  // The minimum length keeps the division by `seconds_` in OnLateUpdate away from zero.
  seconds_ = left_ = std::max(0.01f, seconds);
}

// Takes off the offset that the last late update added. Otherwise aiming would start from a shaken
// camera, and a position that nothing resets would drift.
void CameraShake::OnUpdate() {
  transform()->SetPosition(transform()->position() - offset_);
  // Cleared so that OnDisable cannot subtract the same offset a second time.
  offset_ = {0, 0, 0};
}

void CameraShake::OnLateUpdate() {
  if (left_ <= 0) return;
  // Unscaled time lets the shake run out even while the game is slowed or paused.
  left_ = std::max(0.0f, left_ - engine::Time::unscaledDeltaTime);
  // Fades linearly to 0, so the last offset is zero and the camera does not jump at the end. The
  // sine weights below add up to 1, which keeps each axis within k metres.
  float k = amplitude_ * (left_ / seconds_);
  float t = float(engine::Time::unscaledTime);
  // Two incommensurate wobbles per axis read as a jolt, not a regular sway.
  offset_ = {k * (std::sin(t * 71.0f) * 0.7f + std::sin(t * 43.0f) * 0.3f),
             k * (std::sin(t * 59.0f + 1.7f) * 0.7f + std::sin(t * 37.0f) * 0.3f), 0};
  transform()->SetPosition(transform()->position() + offset_);
}

// No update follows to remove the offset, so it is taken off here. Clearing `left_` keeps the
// shake from resuming when the component is enabled again.
void CameraShake::OnDisable() {
  transform()->SetPosition(transform()->position() - offset_);
  offset_ = {0, 0, 0};
  left_ = 0;
}

// Takes the larger value and does not add: a weak hit neither cuts short a strong flash nor piles
// up on it. The clamp keeps the value usable as an alpha.
void HitFlash::Flash(float strength) { strength_ = std::max(strength_, std::clamp(strength, 0.0f, 1.0f)); }

void HitFlash::OnUpdate() {
  if (strength_ > 0) strength_ = std::max(0.0f, strength_ - engine::Time::unscaledDeltaTime / kFlashFade);
  if (auto* image = GetComponent<engine::RawImage>()) {
    image->color.a = strength_;
    // Switches off only the image component, which spares drawing an invisible full-screen
    // overlay. The object stays active, so this update keeps running and can show the image again.
    image->SetEnabled(strength_ > 0);
  }
}

// [SECTION] Building and registering

namespace {

// The path is only a view; the entries below point at the constants in the header, which live as
// long as the program.
struct EffectSound {
  std::string_view path;
  engine::AudioClipPtr clip;
};

// Made once per process on the background sound thread (every engine registers the same
// clips): a start-up does not wait for the fight's sounds.
const std::vector<EffectSound>& EffectSounds() {
  using namespace engine;
  static const std::vector<EffectSound> sounds = {
      {kHullHitSoundPath, Synth::Later(&Synth::Impact, "Hull Hit", Synth::ImpactDef{.volume = 0.7f})},
      {kSplashSoundPath, Synth::Later(&Synth::Splash, "Bullet Splash",
                                      Synth::SplashDef{.seconds = 0.7f, .volume = 0.55f, .bubbles = 6})},
      {kRicochetSoundPath, Synth::Later(&Synth::Ricochet, "Ricochet", Synth::RicochetDef{})},
      {kBoatDestroyedSoundPath,
       Synth::Later(&Synth::Gunshot, "Boat Destroyed",
                    Synth::GunshotDef{
                        .seconds = 1.8f, .volume = 0.9f, .thumpHz = 70, .brightnessHz = 2600, .seed = 31})},
      {kEngineHumSoundPath, Synth::Later(&Synth::Hum, "Engine Hum", Synth::HumDef{.volume = 0.35f})},
      {kSeaSoundPath, Synth::Later(&Synth::Surf, "Sea", Synth::SurfDef{.volume = 0.4f})},
  };
  return sounds;
}

}  // namespace

void RegisterEffectSounds() {
  for (const EffectSound& sound : EffectSounds())
    engine::AudioClip::Register(std::string(sound.path), sound.clip);
}

void AddBulletEffects(GameObject* bullet, FightEffects::Side side) {
  bullet->AddComponent<engine::TrailRenderer>(Tracer(side));
  // The side is set after the component is added but before its OnStart, which uses it to choose
  // the muzzle flash.
  bullet->AddComponent<BulletEffects>()->side = side;
}

// `unit` must carry the AI_BoatController itself, since WreckEffects looks for it on its own
// object.
void AddWreckEffects(GameObject* unit) { unit->AddComponent<WreckEffects>(); }

namespace {
// Loads the clip at once, so its path must already be registered. Play-on-awake starts the loop
// without a call to play it.
engine::AudioSource* AddLoop(GameObject* o, std::string_view clipPath, float volume) {
  auto* s = o->AddComponent<engine::AudioSource>();
  s->SetClip(engine::AudioClip::Load(clipPath));
  s->SetLoop(true);
  s->SetVolume(volume);
  s->SetOutputAudioMixerGroup(SfxGroup());
  s->SetPlayOnAwake(true);
  return s;
}
}  // namespace

// `world` is required; `hud`, `camera` and `playerBoat` may be null, and each one missing drops
// only its own effect.
void BuildFightEffects(GameObject* world, GameObject* hud, GameObject* camera, GameObject* playerBoat) {
  GameObject* o = GameObject::Create(std::string(kFightEffectsName));
  o->transform()->SetParent(world->transform(), false);
  auto* fx = o->AddComponent<FightEffects>();
  // A source of its own for one-shots, apart from the loops, whose volumes are set on their own
  // sources.
  auto* sounds = o->AddComponent<engine::AudioSource>();
  sounds->SetOutputAudioMixerGroup(SfxGroup());
  fx->sounds = sounds;
  // Quiet, under everything: the sea around the level and the boat's engine.
  GameObject* sea = GameObject::Create("Sea Sound");
  sea->transform()->SetParent(o->transform(), false);
  AddLoop(sea, kSeaSoundPath, 0.35f);
  if (playerBoat) AddLoop(playerBoat, kEngineHumSoundPath, 0.22f);

  if (hud) {
    engine::RawImage* edge = engine::ui::CreateRawImage(hud->transform(), "Hit Flash", engine::ui::RectDef::Fill(),
                                                        EdgeTexture());
    // The overlay covers the whole HUD and would otherwise catch the pointer meant for the
    // controls beneath it.
    edge->raycastTarget = false;
    edge->color.a = 0;
    // Starts hidden; HitFlash enables the image once its strength rises above 0.
    edge->SetEnabled(false);
    edge->gameObject()->AddComponent<HitFlash>();
    fx->hitFlash = edge;
  }
  if (camera) {
    camera->AddComponent<CameraShake>();
    fx->shakeCamera = camera;
  }
}

}  // namespace content::gameplay
