#pragma once
// Keeps a flat image or text facing the main camera. LookAt turns the object's front
// (+z) to the camera, so its readable side would face away: the mirrored x scale set at
// start turns it readable again.
#include "engine/core/GameObject.h"

class LookAtCamera : public engine::Component {
 protected:
  void OnStart() override;
  void OnUpdate() override;
};
