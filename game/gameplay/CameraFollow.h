#pragma once
// Keeps the player camera at a fixed offset from the player's boat along x and z, at a
// fixed height and with the rotation the scene gave it. The camera neither bobs nor rolls
// with the boat: the aim ray, the aim-assist markers and the drag mapping all go
// through this camera, and a rolling camera would swing the crosshair's mapping by
// metres at the drag depth.
#include "engine/core/GameObject.h"

class CameraFollow : public engine::Component {
 public:
  engine::Ref<engine::GameObject> target;  // the boat
  engine::Vector3 offset{0, 0, 0};         // metres from the target along x and z; y is the height
  float smoothing = 8;                     // 1/s towards the followed point (0: rigid)

 protected:
  void OnStart() override;
  void OnLateUpdate() override;

 private:
  engine::Vector3 Goal() const;
};
