/*
 * The first contact spends the bullet, whatever it touched, and later contacts return at once. The
 * tag picks the branch, but damage also needs the matching controller on the touched object
 * itself.
 */
#include "game/gameplay/PlayerBullet.h"

#include "game/gameplay/AI_BoatController.h"
#include "game/gameplay/AI_Controller.h"
#include "game/gameplay/Names.h"

void PlayerBullet::OnCollisionStay(const engine::Collision& collision) {
  if (spent_) return;
  spent_ = true;
  engine::GameObject* other = collision.gameObject;
  if (other && other->CompareTag(names::kEnemy)) {
    if (AI_Controller* gunman = other->GetComponent<AI_Controller>()) gunman->Die();
  } else if (other && other->CompareTag(names::kEnemyBoat)) {
    if (AI_BoatController* boat = other->GetComponent<AI_BoatController>()) boat->boatHealth -= 25;
  }
  engine::Destroy(gameObject());
}
