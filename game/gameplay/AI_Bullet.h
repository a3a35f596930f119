#pragma once
// An enemy bullet: whatever it touches, it is gone at the end of the frame; touching
// the player's gunner (tagged "Player") asks the gunner to die, which only counts while
// the gunner stands exposed in its shooting pose.
#include "engine/core/GameObject.h"

class AI_Bullet : public engine::Component {
 protected:
  void OnCollisionStay(const engine::Collision& collision) override;
};
