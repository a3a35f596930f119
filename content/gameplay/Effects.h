#pragma once
// What a fight looks and sounds like beyond the meshes: muzzle flashes and tracers for
// every shot, sparks, a dark mark and a knock on a hull hit, a splash where a bullet meets
// the sea, a ricochet off islands and off a gunner in cover, smoke and fire over a boat
// that was destroyed (and its blast and crash, whichever way it died), a red edge flash
// with a short camera shake when an enemy bullet reaches the player's gunner, and the
// engine hum and the sea under every level. Everything here hangs on the components of
// the gameplay (the bullets, the unit's boat, the gunner) without changing what they do;
// the one rule it adds is that a bullet meeting the water is spent there, as it is on
// any other contact. All sounds go through the "SFX" mixer group.
#include <string_view>

#include "engine/audio/AudioMixer.h"
#include "engine/core/GameObject.h"
#include "engine/render/Effects.h"

namespace engine {
class AudioSource;
class RawImage;
class WaterVolume;
}  // namespace engine
class AI_BoatController;

namespace content::gameplay {

// [SECTION] Resource paths of the effect sounds
inline constexpr std::string_view kHullHitSoundPath = "Effects/Sounds/Hull Hit";
inline constexpr std::string_view kSplashSoundPath = "Effects/Sounds/Splash";
inline constexpr std::string_view kRicochetSoundPath = "Effects/Sounds/Ricochet";
inline constexpr std::string_view kBoatDestroyedSoundPath = "Effects/Sounds/Boat Destroyed";
inline constexpr std::string_view kEngineHumSoundPath = "Effects/Sounds/Engine Hum";
inline constexpr std::string_view kSeaSoundPath = "Effects/Sounds/Sea";
// The world's effects object (carries FightEffects).
inline constexpr std::string_view kFightEffectsName = "Fight Effects";

// The mixer group every game sound goes to, so the sound-effects volume applies.
engine::AudioMixerGroupPtr SfxGroup();

// The effect materials, one draw batch each; shared by every engine of the process.
struct EffectLooks {
  engine::EffectMaterialPtr glow;   // additive: flashes, sparks, fire, tracers
  engine::EffectMaterialPtr spray;  // blended: splashes, dust, hits on a gunman
  engine::EffectMaterialPtr smoke;  // blended: smoke of a burning boat
  static const EffectLooks& Get();
};

// [SECTION] The world's effects and sounds

// On the world's "Fight Effects" object: plays the effects of fight events and their
// sounds, and the sea under the level.
class FightEffects final : public engine::Component {
 public:
  enum class Side { Player, Enemy };
  void Shot(engine::Vector3 muzzle, engine::Vector3 direction, Side side);
  // `surface` is the hit object; the mark becomes its child.
  void HullHit(engine::Vector3 point, engine::Vector3 normal, engine::GameObject* surface);
  void GunmanHit(engine::Vector3 point, engine::Vector3 normal);
  void Ricochet(engine::Vector3 point, engine::Vector3 normal);
  void Splash(engine::Vector3 point);
  // An enemy bullet reached the gunner: `killing` when it was in its shooting pose.
  void GunnerHit(bool killing);
  void BoatDestroyed(engine::Vector3 position, bool blownUp);

  engine::Ref<engine::AudioSource> sounds;      // one-shots
  engine::Ref<engine::RawImage> hitFlash;       // the red edge overlay
  engine::Ref<engine::GameObject> shakeCamera;  // carries CameraShake
  int marksMade = 0;                            // dark marks left on hulls

  // The level's FightEffects, or null.
  static FightEffects* Find();

 private:
  void Play(std::string_view soundPath, float volume);
};

// On a bullet (both sides): the muzzle flash at its start, the effect of what it hits,
// and the splash where it meets the water (which spends it). Add it after the bullet's
// own component, so a hit has been handled when this one looks at it.
class BulletEffects final : public engine::Component {
 public:
  FightEffects::Side side = FightEffects::Side::Player;

 protected:
  void OnStart() override;
  void OnUpdate() override;
  void OnCollisionStay(const engine::Collision& collision) override;

 private:
  engine::Ref<FightEffects> effects_;
  engine::Ref<engine::WaterVolume> water_;
  engine::Vector3 last_{0, 0, 0};  // where it was above the water last frame
  bool spent_ = false;
};

// On an enemy unit's root: when the boat's controller has handled the unit's death
// (it disables itself then), the crash and, for a hull shot away, the blast; then smoke
// and fire over the boat until it is under water.
class WreckEffects final : public engine::Component {
 public:
  bool burning() const { return burning_; }

 protected:
  void OnStart() override;
  void OnUpdate() override;

 private:
  void Ignite();
  engine::Ref<AI_BoatController> boat_;
  engine::Ref<engine::ParticleEmitter> smoke_, fire_;
  engine::Ref<engine::WaterVolume> water_;
  bool burning_ = false;
};

// On the player camera, after its follower: a decaying shake laid over the followed
// place in the late update and taken off again before the next frame's aim.
class CameraShake final : public engine::Component {
 public:
  void Shake(float amplitude, float seconds);
  engine::Vector3 offset() const { return offset_; }

 protected:
  void OnUpdate() override;
  void OnLateUpdate() override;
  void OnDisable() override;

 private:
  engine::Vector3 offset_{0, 0, 0};
  float amplitude_ = 0, seconds_ = 0, left_ = 0;
};

// The red edge overlay: fades out over real time after each Flash.
class HitFlash final : public engine::Component {
 public:
  void Flash(float strength);
  float strength() const { return strength_; }

 protected:
  void OnUpdate() override;

 private:
  float strength_ = 0;
};

// The tracer and BulletEffects on a bullet template (after its own component).
void AddBulletEffects(engine::GameObject* bullet, FightEffects::Side side);
// WreckEffects on an enemy unit template.
void AddWreckEffects(engine::GameObject* unit);
// Registers the effect sounds (at registration, for the current engine).
void RegisterEffectSounds();
// Builds the world's effects object with the sea sound, the hum on the player's boat,
// the red edge overlay as the last child of `hud` and the shake on `camera`.
void BuildFightEffects(engine::GameObject* world, engine::GameObject* hud, engine::GameObject* camera,
                       engine::GameObject* playerBoat);

}  // namespace content::gameplay
