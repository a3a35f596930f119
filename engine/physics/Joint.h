#pragma once
// A joint between the Rigidbody on its own object and a connected body (or the
// world). The joint's frame is taken from the objects' placement when the joint is
// first enabled: that pose is the rest pose the limits are measured from. The joint
// acts while at least one of its two bodies is dynamic; the joined bodies do not
// collide with each other unless enableCollision is set.
#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace physics_detail {
struct JointState;
}

enum class JointType {
  Point,      // ball and socket without limits
  Hinge,      // turns about `axis` only: the own body's turn against the connected
              // body (right-handed about `axis`, 0 at the rest pose) stays in [low, high]
  ConeTwist,  // swings inside a cone about `axis` and twists about it, both limited
};

struct JointDef {
  JointType type = JointType::ConeTwist;
  Rigidbody* connectedBody = nullptr;  // null: fixed to the world
  Vector3 anchor{0, 0, 0};             // own object's local space
  Vector3 axis{1, 0, 0};               // own local: hinge axis, or cone-twist twist axis
  Vector3 swingAxis{0, 1, 0};          // own local: second axis of the cone-twist frame
  float lowAngleDegrees = -45.0f;      // hinge
  float highAngleDegrees = 45.0f;      // hinge
  float swingLimitDegrees = 30.0f;     // cone-twist: half-angle of the swing cone
  float twistLimitDegrees = 20.0f;     // cone-twist: twist either way
  bool enableCollision = false;
};

class Joint final : public Component {
 public:
  explicit Joint(JointDef def = {}) : def_(def), connected_(def.connectedBody) {}
  ~Joint() override;

  const JointDef& def() const { return def_; }
  Rigidbody* connectedBody() const { return connected_.Get(); }
  // Where the anchor sits now, seen from the own body and from the connected body
  // (or the world); the two agree while the joint holds.
  Vector3 WorldAnchor() const;
  Vector3 ConnectedWorldAnchor() const;
  // The joint is in the simulation (both bodies present, one of them dynamic).
  bool IsActive() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend struct physics_detail::WorldImpl;
  JointDef def_;
  Ref<Rigidbody> connected_;
  bool framesTaken_ = false;
  // Joint frame in the own body's frame and in the connected body's (or world) frame.
  Vector3 anchorInOwn_{0, 0, 0};
  Quaternion basisInOwn_{1, 0, 0, 0};
  Vector3 anchorInConnected_{0, 0, 0};
  Quaternion basisInConnected_{1, 0, 0, 0};
  physics_detail::JointState* state_ = nullptr;
};

}  // namespace engine
