#pragma once
// The player's boat: pushed along world -z every physics step while `move`, carrying
// the water volume along with it so the sea never runs out. It keeps its lane (no
// movement along x) and heading (no turn about y), and still rides the waves. The
// gunner's death asks it to stop; it then drifts to a halt.
#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"

class PlayerBoatController : public engine::Component {
 public:
  engine::Ref<engine::Rigidbody> rb;       // the boat's own body
  bool move = true;                        // pushed every physics step while true (scene)
  float speed = 0;                         // newtons of the push along -z (scene)
  bool destroy = false;                    // stop request, served at the next physics step
  engine::Ref<engine::GameObject> water;   // the water; when unset, the object tagged "Water Volume"
  float waterOffSet = 0;                   // metres along z kept between the boat and the water

  // Stops the boat at once: move and destroy become false.
  void Destroy();

 protected:
  void OnStart() override;
  void OnPhysicsStep() override;
};
