#pragma once
// A right-hand reach by inverse kinematics: while `Activate` is set the hand's target
// object moves towards `destR` (and takes its rotation) and the hand follows it; once
// cleared the target moves back to `RestR`, 0.5 units per second faster, and the
// animation alone places the hand again when it has arrived.
#include "engine/core/GameObject.h"

namespace engine {
class Animator;
}

class IKControl : public engine::Component {
 public:
  engine::Ref<engine::Animator> animator;       // the own animator (set at start)
  bool ikActive = false;                        // the hand follows its target
  float speed = 1;                              // units per second of the hand target
  engine::Ref<engine::GameObject> rightHandObj; // the right hand's target object
  engine::Ref<engine::GameObject> destR;        // where the hand reaches to
  engine::Ref<engine::GameObject> RestR;        // where the hand rests
  bool Activate = false;                        // reach while true (set from outside)

  // Moves the hand target towards destR by at most speed × step time.
  void PickObject();
  // Moves the hand target back towards RestR; clears ikActive once it is there.
  void DropObject();

  static constexpr float kReturnBoost = 0.5f;  // units per second faster on the way back

 protected:
  void OnStart() override;
  void OnPhysicsStep() override;
  void OnAnimatorIK(int layer) override;
};
