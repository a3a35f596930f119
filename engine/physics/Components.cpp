// Rigidbody, Collider and Joint: the component side. Registration with the world
// happens in OnEnable/OnDisable; Bullet objects are made by the world at its next
// step (or ray cast), so a template's whole hierarchy is in place first.
#include <cmath>

#include "engine/core/Log.h"
#include "engine/physics/Internal.h"

namespace engine {

using physics_detail::FromBt;
using physics_detail::ToBt;

namespace {
// Looked up on every call rather than kept, so destructors have to check Engine::HasCurrent()
// before they come here.
physics_detail::WorldImpl& World() { return PhysicsWorld::Current().Impl(); }

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Non-finite forces would poison the body for good: refuse them with a warning.
bool CheckFinite(const Component* c, Vector3 v, const char* what) {
  if (Finite(v)) return true;
  Log::Warning(std::string("Rigidbody: ignored a non-finite ") + what + " on '" + c->name() + "'");
  return false;
}
}  // namespace

// [SECTION] Rigidbody

Rigidbody::~Rigidbody() {
  // A registered body may be destroyed after the engine has gone; there is then no world left to
  // take it out of. Collider and Joint follow the same rule.
  if (state_ && Engine::HasCurrent()) World().RemoveBody(this);
}

void Rigidbody::OnEnable() { World().AddBody(this); }
void Rigidbody::OnDisable() { World().RemoveBody(this); }

// Without a state there is nothing to rebuild: the new value just waits in def_.
void Rigidbody::MarkRebuild() {
  if (state_) World().MarkBodyChanged(state_);
}

void Rigidbody::SetMass(float kg) {
  // Written as !(kg > 0) so that NaN is refused too; kg <= 0 would let it through.
  if (!(kg > 0) || !std::isfinite(kg)) {
    Log::Warning("Rigidbody: mass must be positive; '" + name() + "' keeps " + std::to_string(def_.mass));
    return;
  }
  def_.mass = kg;
  MarkRebuild();
}

void Rigidbody::SetUseGravity(bool use) {
  if (def_.useGravity == use) return;
  def_.useGravity = use;
  MarkRebuild();
}

void Rigidbody::SetIsKinematic(bool kinematic) {
  if (def_.isKinematic == kinematic) return;
  def_.isKinematic = kinematic;
  // Nothing here clears the flag again, so switching to kinematic and back before the rebuild
  // still leaves it set.
  if (state_) state_->zeroVelocityOnRebuild = true;
  MarkRebuild();
}

void Rigidbody::SetConstraints(RigidbodyConstraints c) {
  if (def_.constraints == c) return;
  def_.constraints = c;
  MarkRebuild();
}

void Rigidbody::SetCollisionDetection(CollisionDetectionMode mode) {
  if (def_.collisionDetection == mode) return;
  def_.collisionDetection = mode;
  MarkRebuild();
}

// Only adds to running sums, so velocity() does not show the push yet. The mass-independent modes
// are turned into force or impulse with the mass at the time of the call: at 4 kg, an acceleration
// of (0, 3, 0) adds a force of (0, 12, 0), and a later SetMass does not rescale it.
void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
  if (def_.isKinematic || !CheckFinite(this, force, "force")) return;
  switch (mode) {
    case ForceMode::Force: force_ += force; break;
    case ForceMode::Acceleration: force_ += force * def_.mass; break;
    case ForceMode::Impulse: impulse_ += force; break;
    case ForceMode::VelocityChange: impulse_ += force * def_.mass; break;
  }
}

void Rigidbody::AddRelativeForce(Vector3 force, ForceMode mode) { AddForce(rotation() * force, mode); }

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode) {
  // Both vectors are checked before either sum changes; otherwise a bad point would leave the push
  // applied without its turning part.
  if (def_.isKinematic || !CheckFinite(this, force, "force") || !CheckFinite(this, worldPoint, "point")) return;
  AddForce(force, mode);
  // Lever arm × force: (0, 10, 0) applied 2 m along x from position() adds a torque of (0, 0, 20).
  AddTorque(glm::cross(worldPoint - position(), force), mode);
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
  if (def_.isKinematic || !CheckFinite(this, torque, "torque")) return;
  switch (mode) {
    case ForceMode::Force: torque_ += torque; break;
    case ForceMode::Acceleration: torque_ += torque * def_.mass; break;
    case ForceMode::Impulse: angularImpulse_ += torque; break;
    case ForceMode::VelocityChange: angularImpulse_ += torque * def_.mass; break;
  }
}

// Without a state, a velocity set earlier reads back from the pending value.
Vector3 Rigidbody::velocity() const {
  return state_ ? FromBt(state_->body->getLinearVelocity()) : pendingVelocity_;
}

void Rigidbody::SetVelocity(Vector3 v) {
  if (!CheckFinite(this, v, "velocity")) return;
  if (!state_) {
    pendingVelocity_ = v;
    return;
  }
  // Frozen axes keep no speed.
  state_->body->setLinearVelocity(ToBt(v) * state_->body->getLinearFactor());
  // Setting a velocity does not wake a sleeping body in Bullet, which would then stay where it is.
  state_->body->activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
  return state_ ? FromBt(state_->body->getAngularVelocity()) : pendingAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
  if (!CheckFinite(this, w, "angular velocity")) return;
  if (!state_) {
    pendingAngularVelocity_ = w;
    return;
  }
  // The factor works per axis: with (0, 1, 0), a spin of (1, 2, 3) becomes (0, 2, 0).
  state_->body->setAngularVelocity(ToBt(w) * state_->body->getAngularFactor());
  state_->body->activate(true);
}

// Spin adds ω × r: turning at (0, 0, 2), a point 3 m along x gains (0, 6, 0).
Vector3 Rigidbody::GetPointVelocity(Vector3 worldPoint) const {
  return velocity() + glm::cross(angularVelocity(), worldPoint - position());
}

// A body outside the world counts as not sleeping, rather than as asleep.
bool Rigidbody::IsSleeping() const { return state_ && state_->inWorld && !state_->body->isActive(); }

void Rigidbody::WakeUp() {
  if (state_) state_->body->activate(true);
}

// [SECTION] Collider

Collider::~Collider() {
  if (state_ && Engine::HasCurrent()) World().RemoveCollider(this);
}

void Collider::OnEnable() { World().AddCollider(this); }
void Collider::OnDisable() { World().RemoveCollider(this); }

void Collider::MarkShapeDirty() {
  if (state_) World().MarkColliderDirty(state_);
}

void Collider::SetCenter(Vector3 c) {
  center_ = c;
  MarkShapeDirty();
}

Rigidbody* Collider::attachedRigidbody() const {
  return state_ && state_->owner ? state_->owner->component : nullptr;
}

// [SECTION] Joint

Joint::~Joint() {
  if (state_ && Engine::HasCurrent()) World().RemoveJoint(this);
}

// The frames are taken once, so a joint disabled and enabled again after its bodies have moved
// still pulls towards the first pose.
void Joint::OnEnable() {
  if (!framesTaken_) {
    // The pose at first enabling is the joint's rest pose.
    framesTaken_ = true;
    const Transform* own = transform();
    Vector3 axis = glm::length(def_.axis) > 1e-6f ? glm::normalize(def_.axis) : kRight;
    // Takes out the part of swingAxis along the axis: for axis (1, 0, 0), a swing of (1, 1, 0)
    // leaves (0, 1, 0).
    Vector3 second = def_.swingAxis - axis * glm::dot(def_.swingAxis, axis);
    if (glm::length(second) < 1e-6f) second = std::abs(axis.y) < 0.9f ? kUp : kForward;
    second = glm::normalize(second - axis * glm::dot(second, axis));
    // Cone-twist twists about the frame's x axis; a hinge turns about its z axis.
    glm::mat3 basis = def_.type == JointType::Hinge ? glm::mat3(second, glm::cross(axis, second), axis)
                                                    : glm::mat3(axis, second, glm::cross(axis, second));
    // quat_cast needs a pure rotation; both column orders above are orthonormal and right-handed.
    Quaternion localBasis = glm::normalize(glm::quat_cast(basis));
    Vector3 worldAnchor = own->TransformPoint(def_.anchor);
    Quaternion worldBasis = own->rotation() * localBasis;
    // Only rotation and position are undone, so any scale TransformPoint applied stays in the
    // offset. WorldAnchor() must therefore not go through TransformPoint again.
    anchorInOwn_ = glm::inverse(own->rotation()) * (worldAnchor - own->position());
    basisInOwn_ = localBasis;
    if (const Rigidbody* other = connected_.Get()) {
      Quaternion inv = glm::inverse(other->transform()->rotation());
      anchorInConnected_ = inv * (worldAnchor - other->transform()->position());
      // The same world frame is stored for both sides, so the joint starts with no twist or swing
      // between them.
      basisInConnected_ = glm::normalize(inv * worldBasis);
    } else {
      // With no connected body the other side is the world itself, and its frame is kept in world
      // space.
      anchorInConnected_ = worldAnchor;
      basisInConnected_ = worldBasis;
    }
  }
  World().AddJoint(this);
}

void Joint::OnDisable() { World().RemoveJoint(this); }

Vector3 Joint::WorldAnchor() const { return transform()->position() + transform()->rotation() * anchorInOwn_; }

// Equals WorldAnchor() at the rest pose; a gap between the two later shows how far the joint has
// been pulled apart.
Vector3 Joint::ConnectedWorldAnchor() const {
  if (const Rigidbody* other = connected_.Get())
    return other->transform()->position() + other->transform()->rotation() * anchorInConnected_;
  return anchorInConnected_;
}

bool Joint::IsActive() const { return state_ && state_->inWorld; }

}  // namespace engine
