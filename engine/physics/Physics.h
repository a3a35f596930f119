#pragma once
// Rigid-body physics: the world (an EngineSystem stepped at the engine's fixed step),
// layers with a collision matrix, ray casts. Bodies, colliders and joints are
// components (Rigidbody.h, Collider.h, Joint.h); buoyancy is in Buoyancy.h.
//
// Supports: dynamic and kinematic bodies, static colliders (a collider with no
// Rigidbody on its object or an ancestor), compound bodies (colliders on a body's
// object and on descendants without a body of their own), continuous collision
// detection for bodies whose only collider is centred on their own object (bullets),
// 32 layers, collision-stay callbacks after each step, point/hinge/cone-twist joints.
// Does not support: triggers, physics materials, mesh colliders, sleeping callbacks.
// Only engine_physics includes Bullet headers; nothing here names a Bullet type.
#include <cstdint>
#include <limits>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace engine {

class Collider;
class Rigidbody;
namespace physics_detail {
struct WorldImpl;
}

inline constexpr int kLayerCount = 32;
// One bit per layer (bit n = layer n).
using LayerMask = std::uint32_t;

struct RaycastHit {
  Vector3 point{0, 0, 0};   // world; on a miss, the point maxDistance along the ray
  Vector3 normal{0, 0, 0};  // world surface normal at the point; zero on a miss
  float distance = 0;       // metres from the origin; on a miss, maxDistance
  Collider* collider = nullptr;     // valid during this frame; null on a miss
  Rigidbody* rigidbody = nullptr;   // the body the collider belongs to, if any
  GameObject* gameObject = nullptr; // the collider's object; null on a miss
};

// The physics world of one engine. Components create it on first use through
// Engine::GetOrAddSystem<PhysicsWorld>(); Physics:: functions reach it the same way.
class PhysicsWorld final : public EngineSystem {
 public:
  static constexpr SystemSlot kSlot = SystemSlot::Physics;
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  static PhysicsWorld& Current() { return Engine::Current().GetOrAddSystem<PhysicsWorld>(); }

  // One fixed step: bodies and colliders follow their objects, accumulated forces
  // apply, Bullet steps once, dynamic bodies write their objects, then collision-stay
  // callbacks go to the components of both objects of every touching pair.
  void PhysicsStep(float dt) override;

  physics_detail::WorldImpl& Impl() { return *impl_; }

 private:
  std::unique_ptr<physics_detail::WorldImpl> impl_;
};

struct Physics {
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();
  static constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
  // Layer 2 is left out of the default ray mask, for objects rays should not see.
  static constexpr int kIgnoreRaycastLayer = 2;
  static constexpr LayerMask kDefaultRaycastLayers = ~(LayerMask(1) << kIgnoreRaycastLayer);
  // Ray casts longer than this are cut here (float precision of hit points).
  static constexpr float kMaxRayLength = 100000.0f;

  // The closest collider on the ray (direction need not be unit length) within
  // maxDistance on a layer of layerMask. A miss returns false with hit.distance =
  // maxDistance and hit.point = origin + unit direction × maxDistance (the origin
  // when maxDistance is infinite). Colliders are seen as of the last physics step,
  // plus colliders added since.
  static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                      LayerMask layerMask = kDefaultRaycastLayers);
  static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
                      LayerMask layerMask = kDefaultRaycastLayers);

  // Layer collision matrix (symmetric; everything collides at start).
  static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layerA, int layerB);
  // The layers that `layer` collides with.
  static LayerMask GetLayerCollisionMask(int layer);

  // World gravity in m/s² (starts at (0, -9.81, 0)).
  static Vector3 gravity();
  static void SetGravity(Vector3 g);
};

}  // namespace engine
