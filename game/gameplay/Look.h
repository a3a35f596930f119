#pragma once
// Turns the own object towards whatever the mouse points at: the main camera's ray
// through the mouse, cast without a length limit. Draws its forward axis as a green
// debug line 90 units long.
#include "engine/core/GameObject.h"

class Look : public engine::Component {
 protected:
  void OnUpdate() override;
};
