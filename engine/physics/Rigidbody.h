#pragma once
// A rigid body on its object. The body's frame is the object's world position and
// rotation; its shape is made of the enabled colliders on the object and on
// descendants that have no body of their own. Kinematic bodies follow their object;
// dynamic bodies write their object's world placement after every step (an object
// moved by game code between steps teleports its body).
#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"

namespace engine {

namespace physics_detail {
struct BodyState;
}

enum class ForceMode {
  Force,           // newtons, over the next physics step
  Acceleration,    // m/s², over the next physics step, whatever the mass
  Impulse,         // newton-seconds, at once (applied at the next step)
  VelocityChange,  // m/s, at once, whatever the mass
};

// Bit flags: axes along which a body does not move and about which it does not turn
// (world axes).
enum class RigidbodyConstraints : std::uint32_t {
  None = 0,
  FreezePositionX = 1u << 1,
  FreezePositionY = 1u << 2,
  FreezePositionZ = 1u << 3,
  FreezeRotationX = 1u << 4,
  FreezeRotationY = 1u << 5,
  FreezeRotationZ = 1u << 6,
  FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
  FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
  FreezeAll = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6),
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return RigidbodyConstraints(std::uint32_t(a) | std::uint32_t(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return RigidbodyConstraints(std::uint32_t(a) & std::uint32_t(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
  return (std::uint32_t(set) & std::uint32_t(flag)) == std::uint32_t(flag) && std::uint32_t(flag) != 0;
}

enum class CollisionDetectionMode {
  Discrete,
  // Sweeps the body between steps when it moves further than its own size in one,
  // so it cannot pass through thin colliders. Needs a single collider centred on
  // the body's own object (otherwise the body falls back to discrete).
  Continuous,
};

struct RigidbodyDef {
  float mass = 1.0f;          // kg
  float drag = 0.0f;          // 1/s: the velocity loses drag × dt of itself per step
  float angularDrag = 0.05f;  // 1/s, the same for the angular velocity
  bool useGravity = true;
  bool isKinematic = false;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;
  CollisionDetectionMode collisionDetection = CollisionDetectionMode::Continuous;
};

class Rigidbody final : public Component {
 public:
  explicit Rigidbody(RigidbodyDef def = {}) : def_(def) {}
  ~Rigidbody() override;

  float mass() const { return def_.mass; }
  void SetMass(float kg);
  float drag() const { return def_.drag; }
  void SetDrag(float drag) { def_.drag = drag; }
  float angularDrag() const { return def_.angularDrag; }
  void SetAngularDrag(float drag) { def_.angularDrag = drag; }
  bool useGravity() const { return def_.useGravity; }
  void SetUseGravity(bool use);
  bool isKinematic() const { return def_.isKinematic; }
  // Switchable at run time; a body that becomes dynamic starts at rest.
  void SetIsKinematic(bool kinematic);
  RigidbodyConstraints constraints() const { return def_.constraints; }
  void SetConstraints(RigidbodyConstraints c);
  CollisionDetectionMode collisionDetection() const { return def_.collisionDetection; }
  void SetCollisionDetection(CollisionDetectionMode mode);

  // [SECTION] Forces. They accumulate and act in the next physics step; continuous
  // forces (Force, Acceleration) last for that one step, so apply them every step.
  // Kinematic bodies ignore forces.
  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  // Along the body's own axes (AddRelativeForce(kForward * f) pushes it forward).
  void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);
  // At a world point: also turns the body about its centre (its object's position).
  void AddForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode = ForceMode::Force);
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);  // world axes, N·m

  // [SECTION] State (world space; angular velocity in radians per second)
  Vector3 velocity() const;
  void SetVelocity(Vector3 v);
  Vector3 angularVelocity() const;
  void SetAngularVelocity(Vector3 w);
  // Velocity of the body at a world point (linear + angular × offset).
  Vector3 GetPointVelocity(Vector3 worldPoint) const;
  Vector3 position() const { return transform()->position(); }
  Quaternion rotation() const { return transform()->rotation(); }
  // The body takes part in the simulation (enabled, on an active object).
  bool IsSimulated() const { return state_ != nullptr; }
  bool IsSleeping() const;
  void WakeUp();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend struct physics_detail::WorldImpl;
  void MarkRebuild();

  RigidbodyDef def_;
  physics_detail::BodyState* state_ = nullptr;  // owned by the world while registered
  // Accumulated since the last step (world space).
  Vector3 force_{0, 0, 0};
  Vector3 torque_{0, 0, 0};
  Vector3 impulse_{0, 0, 0};
  Vector3 angularImpulse_{0, 0, 0};
  Vector3 pendingVelocity_{0, 0, 0};  // velocity set while the body was not simulated
  Vector3 pendingAngularVelocity_{0, 0, 0};
};

}  // namespace engine
