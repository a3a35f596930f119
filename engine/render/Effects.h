#pragma once
// Visual effects: pooled camera-facing particles and trails (ribbons that follow a moving
// object and fade behind it, such as tracers), simulated on game time by `EffectSystem`
// and drawn as one batch of triangles per effect material.
//
//   static const ParticleEmitterDef sparks{.material = glow, .burst = 12, .lifetimeMin = 0.2f,
//                                          .speedMin = 3, .speedMax = 7, .gravity = 9.8f};
//   EffectSystem::Get().Emit(sparks, hit.point, hit.normal);         // a one-off burst
//   obj->AddComponent<ParticleEmitter>(smokeDef)->Play();            // a running emitter
//   bullet->AddComponent<TrailRenderer>(TrailDef{.material = glow, .time = 0.1f});
//
// Particles live in the system, not in their emitter: a burst outlives the bullet that
// caused it, and a destroyed emitter's particles finish their lives. The pools are sized
// once (`EffectSystem::Def`); a full pool drops new particles (counted) rather than grow,
// so a running game allocates nothing per frame for its effects. The system keeps its
// own random numbers, so effects never change the game's draws. Headless the particles
// and trails still live, move and expire (tests read them); only the drawing is skipped.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/RenderDevice.h"

namespace engine {

// [SECTION] Particles

struct ParticleEmitterDef {
  EffectMaterialPtr material;    // null: nothing is emitted
  float rate = 0;                // particles per second while playing
  int burst = 0;                 // particles at Play (and per Emit call when no count is given)
  float duration = -1;           // seconds of emission after Play; < 0: until Stop
  float lifetimeMin = 0.5f, lifetimeMax = 0.5f;  // seconds
  float speedMin = 1, speedMax = 1;              // metres per second at birth
  float spreadDegrees = 180;     // half-angle of the cone around the direction (180: all ways)
  float radius = 0;              // birth points within this sphere around the emitter (metres)
  Vector3 drift{0, 0, 0};        // world velocity added to every particle (wind, rising smoke)
  float gravity = 0;             // metres per second squared downwards (negative: rises)
  float drag = 0;                // 1/s of speed lost
  float sizeStart = 0.2f, sizeEnd = 0.2f;  // metres across, over the particle's life
  float sizeJitter = 0;          // 0..1: each particle's size scaled by 1 ± this
  Color colorStart = Color::White();
  Color colorEnd{1, 1, 1, 0};    // colour and alpha over life (linear)
};

struct Particle {
  Vector3 position{0, 0, 0};
  Vector3 velocity{0, 0, 0};
  Vector3 drift{0, 0, 0};
  float age = 0, lifetime = 1;
  float gravity = 0, drag = 0;
  float sizeStart = 0, sizeEnd = 0;
  Color colorStart, colorEnd;
  std::uint16_t material = 0;  // index into the system's materials

  float Life() const { return lifetime > 0 ? age / lifetime : 1.0f; }  // 0 at birth, 1 at death
  float Size() const { return sizeStart + (sizeEnd - sizeStart) * Life(); }
  Color CurrentColor() const;
};

// A component that emits particles from its object's position along its forward axis:
// a burst at Play, then `rate` per second for `duration` (or until Stop).
class ParticleEmitter final : public Component {
 public:
  ParticleEmitter() = default;
  explicit ParticleEmitter(ParticleEmitterDef def) : def(std::move(def)) {}
  ParticleEmitterDef def;
  bool playOnStart = true;

  void Play();
  void Stop();
  bool isPlaying() const { return playing_; }

 protected:
  void OnStart() override;
  void OnUpdate() override;
  void OnDisable() override { playing_ = false; }

 private:
  bool playing_ = false;
  float elapsed_ = 0;
  float owed_ = 0;  // fraction of a particle carried to the next frame
};

// [SECTION] Trails

struct TrailDef {
  EffectMaterialPtr material;
  float time = 0.15f;             // seconds a point of the trail lasts
  float widthStart = 0.05f;       // metres at the head (the object)
  float widthEnd = 0.0f;          // at the tail
  Color colorStart = Color::White();
  Color colorEnd{1, 1, 1, 0};
  float minVertexDistance = 0.05f;  // metres the object moves before a new point is kept
};

inline constexpr int kMaxTrailPoints = 16;

struct Trail {
  struct Point {
    Vector3 position;
    double time;  // game seconds when it was laid
  };
  TrailDef def;
  std::uint16_t material = 0;
  std::array<Point, kMaxTrailPoints> points{};  // oldest first
  int count = 0;
  bool attached = false;  // its object still lays points; detached trails fade and free
  bool used = false;
};

// A component that lays a trail behind its object. The trail outlives the object: when
// the object goes, what was laid fades over `time` seconds.
class TrailRenderer final : public Component {
 public:
  TrailRenderer() = default;
  explicit TrailRenderer(TrailDef def) : def(std::move(def)) {}
  TrailDef def;

 protected:
  void OnEnable() override;
  void OnLateUpdate() override;
  void OnDisable() override;

 private:
  int slot_ = -1;
};

// [SECTION] The system

class EffectSystem final : public EngineSystem {
 public:
  static constexpr SystemSlot kSlot = SystemSlot::Effects;
  struct Def {
    int maxParticles = 4096;
    int maxTrails = 128;
    std::uint32_t seed = 0x5EEDFu;
  };
  EffectSystem() : EffectSystem(Def{}) {}
  explicit EffectSystem(Def def);
  // The current engine's effect system, added on first use.
  static EffectSystem& Get() { return CurrentSystem<EffectSystem>(); }
  // The current engine's effect system if it has one.
  static EffectSystem* Find() { return FindCurrentSystem<EffectSystem>(); }

  // Emits `count` particles (the def's burst when negative) at `position`, sent along
  // `direction` within the def's cone. Returns how many the pool took.
  int Emit(const ParticleEmitterDef& def, Vector3 position, Vector3 direction = kUp, int count = -1);

  // Trail slots (used by TrailRenderer): -1 when every slot is taken.
  int AttachTrail(const TrailDef& def, Vector3 start);
  void AddTrailPoint(int slot, Vector3 position);
  void DetachTrail(int slot);

  // Advances particles and ages trails by game seconds (the frame's Animate step).
  void Animate(float dt) override;
  // Builds the camera-facing triangles, one batch per material in first-use order; the
  // spans stay valid until the next call.
  std::span<const EffectBatch> BuildBatches(Vector3 cameraPosition, Vector3 cameraRight, Vector3 cameraUp);

  // [SECTION] State, for tests and statistics
  std::span<const Particle> particles() const { return {particles_.data(), size_t(liveParticles_)}; }
  int liveParticles() const { return liveParticles_; }
  int liveTrails() const;
  int droppedParticles() const { return dropped_; }
  int particleCapacity() const { return int(particles_.size()); }
  const std::vector<Trail>& trails() const { return trails_; }
  // Live particles drawn with this material.
  int CountParticles(const EffectMaterial* material) const;

 private:
  std::uint16_t MaterialIndex(const EffectMaterialPtr& m);
  float Random01();
  float RandomRange(float a, float b) { return a + (b - a) * Random01(); }
  Vector3 RandomDirection(Vector3 axis, float spreadDegrees);
  void BuildTrail(const Trail& t, Vector3 cameraPosition, std::vector<EffectVertex>& out) const;

  Def def_;
  std::vector<Particle> particles_;  // live ones first, in [0, liveParticles_)
  int liveParticles_ = 0;
  int dropped_ = 0;
  std::vector<Trail> trails_;
  int trailEnd_ = 0;  // one past the last slot in use
  std::vector<EffectMaterialPtr> materials_;  // kept alive while particles use them
  std::vector<std::vector<EffectVertex>> vertices_;  // per material, reused every view
  std::vector<EffectBatch> batches_;
  std::vector<std::uint32_t> order_;  // particles of an alpha material, far to near
  std::uint32_t rng_;
};

}  // namespace engine
