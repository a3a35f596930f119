#pragma once
// What a player bullet does when it touches something: kills an enemy gunman (tag
// "Enemy"), takes 25 from an enemy boat (tag "Enemy Boat"), and is gone in every case.
#include "engine/core/GameObject.h"

class PlayerBullet : public engine::Component {
 protected:
  void OnCollisionStay(const engine::Collision& collision) override;

 private:
  // Set by the first contact. The bullet is removed only at the end of the frame, and
  // a frame with several physics steps would otherwise let one bullet hit again.
  bool spent_ = false;
};
