#include "game/gameplay/PlayerBoatController.h"
#include "game/gameplay/Names.h"

void PlayerBoatController::OnStart() {
  if (!water) water = engine::GameObject::FindWithTag(names::kWaterVolume);
  rb = GetComponent<engine::Rigidbody>();
  if (rb)
    rb->SetConstraints(rb->constraints() | engine::RigidbodyConstraints::FreezePositionX |
                       engine::RigidbodyConstraints::FreezeRotationY);
}

void PlayerBoatController::OnPhysicsStep() {
  // The stop request is served before the push, so the boat gets no push in the step
  // after the gunner's death.
  if (destroy) {
    move = false;
    destroy = false;
  }
  if (move) {
    if (rb) rb->AddForce({0, 0, -speed});
    if (engine::GameObject* w = water.Get()) {
      engine::Vector3 p = w->transform()->position();
      w->transform()->SetPosition({p.x, p.y, transform()->position().z + waterOffSet});
    }
  }
}

void PlayerBoatController::Destroy() {
  move = false;
  destroy = false;
}
