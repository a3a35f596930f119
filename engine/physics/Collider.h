#pragma once
// Colliders: box, sphere and capsule shapes on an object. A collider belongs to the
// Rigidbody on its own object or on its nearest ancestor; without one it is static.
// Disabling a collider (or deactivating its object) takes it out of the world.
// Sizes are in the object's local units and scale with its lossy scale.
#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"

namespace engine {

namespace physics_detail {
struct ColliderState;
}

enum class ColliderShape { Box, Sphere, Capsule };

class Collider : public Component {
 public:
  ~Collider() override;

  ColliderShape shape() const { return shape_; }
  Vector3 center() const { return center_; }  // local offset of the shape
  void SetCenter(Vector3 c);
  // The body this collider moves with (null: static, or not in the world).
  Rigidbody* attachedRigidbody() const;

 protected:
  explicit Collider(ColliderShape shape, Vector3 center) : shape_(shape), center_(center) {}
  void OnEnable() override;
  void OnDisable() override;
  void MarkShapeDirty();

 private:
  friend struct physics_detail::WorldImpl;
  ColliderShape shape_;
  Vector3 center_;
  physics_detail::ColliderState* state_ = nullptr;  // owned by the world while registered

 protected:
  // Shape dimensions read by the world (local units).
  Vector3 size_{1, 1, 1};  // box: full edge lengths
  float radius_ = 0.5f;    // sphere, capsule
  float height_ = 2.0f;    // capsule: total height including both caps
  int direction_ = 1;      // capsule axis: 0 x, 1 y, 2 z
};

class BoxCollider final : public Collider {
 public:
  explicit BoxCollider(Vector3 size = {1, 1, 1}, Vector3 center = {0, 0, 0}) : Collider(ColliderShape::Box, center) {
    size_ = size;
  }
  Vector3 size() const { return size_; }
  void SetSize(Vector3 s) {
    size_ = s;
    MarkShapeDirty();
  }
};

class SphereCollider final : public Collider {
 public:
  explicit SphereCollider(float radius = 0.5f, Vector3 center = {0, 0, 0}) : Collider(ColliderShape::Sphere, center) {
    radius_ = radius;
  }
  float radius() const { return radius_; }
  void SetRadius(float r) {
    radius_ = r;
    MarkShapeDirty();
  }
};

class CapsuleCollider final : public Collider {
 public:
  // height: end to end, caps included; direction: axis 0 = x, 1 = y, 2 = z.
  explicit CapsuleCollider(float radius = 0.5f, float height = 2.0f, int direction = 1, Vector3 center = {0, 0, 0})
      : Collider(ColliderShape::Capsule, center) {
    radius_ = radius;
    height_ = height;
    direction_ = direction;
  }
  float radius() const { return radius_; }
  float height() const { return height_; }
  int direction() const { return direction_; }
  void SetRadius(float r) {
    radius_ = r;
    MarkShapeDirty();
  }
  void SetHeight(float h) {
    height_ = h;
    MarkShapeDirty();
  }
  void SetDirection(int axis) {
    direction_ = axis;
    MarkShapeDirty();
  }
};

}  // namespace engine
