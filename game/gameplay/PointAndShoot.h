#pragma once
// A flat point-and-shoot control in the xy plane: the crosshair follows the mouse at the
// own object's depth, the player turns about z towards it, and a left click fires a copy
// of the bullet template from `bulletStart` towards the mouse at `bulletSpeed`.
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"

class PointAndShoot : public engine::Component {
 public:
  engine::Ref<engine::GameObject> crosshairs;
  engine::Ref<engine::GameObject> player;
  engine::Template bulletPrefab;  // a template with a Rigidbody on its root
  engine::Ref<engine::GameObject> bulletStart;
  float bulletSpeed = 60.0f;  // units per second
  engine::Vector3 target{0, 0, 0};  // the last mouse point in the world

  // Fires one bullet along the unit `direction` (xy), rotated `rotationZ` degrees about z.
  void fireBullet(engine::Vector2 direction, float rotationZ);

 protected:
  void OnStart() override;
  void OnUpdate() override;
};
