#pragma once
// The sideways grip of a hull in the water: every physics step it takes away part of
// the body's velocity along the boat's own right axis, so a turning boat carves its
// turn instead of sliding on. It acts only while the Buoyancy on the same object holds
// the hull in the water (enabled, partly submerged), and not at all on a sinking boat.
#include "engine/core/GameObject.h"

class Keel : public engine::Component {
 public:
  float lateralDrag = 2;  // 1/s: sideways velocity lost per second at full grip

 protected:
  void OnPhysicsStep() override;
};
