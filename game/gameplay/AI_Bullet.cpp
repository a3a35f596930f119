#include "game/gameplay/AI_Bullet.h"

#include "game/gameplay/Names.h"
#include "game/gameplay/PlayerController.h"

void AI_Bullet::OnCollisionStay(const engine::Collision& collision) {
  engine::GameObject* other = collision.gameObject;
  if (other && other->CompareTag(names::kPlayer))
    if (auto* gunner = other->GetComponent<PlayerController>()) gunner->Die();
  // Whatever it touched, the bullet is spent; it goes at the end of the frame.
  engine::Destroy(gameObject());
}
