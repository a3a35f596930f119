/*
 * Runs an enemy gunman from its first aim to its removal. While the boat keeps shootPlayer set, a
 * chain of timed routines raises the weapon, fires and lowers it, and after each animation pass
 * the chest is turned to the player's gunner. Death comes either from a hit on the gunman or from
 * the loss of the boat, and both paths end in the same rag-doll step, which runs once.
 */
#include "game/gameplay/AI_Controller.h"

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/gameplay/AI_BoatController.h"
#include "game/gameplay/AI_Weapon.h"
#include "game/gameplay/Names.h"

namespace {

engine::GameObject* BoneOf(engine::Animator* animator, engine::HumanBone bone) {
  if (!animator) return nullptr;
  engine::Transform* t = animator->GetBoneTransform(bone);
  return t ? t->gameObject() : nullptr;
}

}  // namespace

// [SECTION] Start

void AI_Controller::OnStart() {
  seconds = 0;
  player = engine::GameObject::FindWithTag(names::kPlayer);
  playerChest = player ? BoneOf(player->GetComponent<engine::Animator>(), engine::HumanBone::Chest) : nullptr;
  anim = GetComponent<engine::Animator>();
  chest = BoneOf(anim.Get(), engine::HumanBone::Chest);
  SetAnimBool("Idle", true);
  seconds = SmartAI ? kSmartPeriod : kDumbPeriod;
  if (weapon)
    if (auto* w = weapon->GetComponent<AI_Weapon>()) w->shootOffset = SmartAI ? kSmartScatter : kDumbScatter;
  if (anim) anim->SetEnabled(true);
  // Animated body: the rag-doll follows the animation and only the own collider takes hits.
  setRigidbodyState(true);
  setColliderState(false);
  AIDeath = GetComponent<engine::AudioSource>();
}

// [SECTION] Every frame

void AI_Controller::OnUpdate() {
  // The boat sets shootPlayer again on every frame at firing distance; start makes sure that a
  // flag held true starts one loop, not one per frame.
  if (shootPlayer && !start) {
    StartRoutine(AIShoot());
    start = true;
    stop = false;
  } else if (!shootPlayer && !stop) {
    // The running loop ends at its next check.
    start = false;
    stop = true;
  }
  if (anim && !anim->enabled()) StopAllRoutines();
}

void AI_Controller::OnLateUpdate() {
  // After the animation has been applied: the chest turns to the gunner, then leans by Offset.
  engine::GameObject* c = chest.Get();
  engine::GameObject* target = playerChest.Get();
  if (!player || !c || !target) return;
  engine::Transform* t = c->transform();
  t->LookAt(*target->transform());
  // Multiplying on the right applies the lean about the chest's own axes, after the turn to the
  // target.
  t->SetRotation(t->rotation() * offsetRotation_.Of(Offset));
}

// [SECTION] Firing

engine::Routine AI_Controller::AIShoot() {
  while (shootPlayer) {
    // The wait comes first, so a gunman never fires at once. Wait() runs beside this loop and does
    // not delay the next round.
    co_await engine::Seconds(seconds);
    SetAnimBool("Shoot", true);
    Offset = kRaisedOffset;
    StartRoutine(Wait());
  }
}

engine::Routine AI_Controller::Wait() {
  co_await engine::Seconds(kFireDelay);
  if (weapon)
    if (auto* w = weapon->GetComponent<AI_Weapon>()) w->Shoot();
  StartRoutine(temp());
}

engine::Routine AI_Controller::temp() {
  co_await engine::Seconds(kLowerDelay);
  SetAnimBool("Shoot", false);
  Offset = kLoweredOffset;
}

// [SECTION] Death

void AI_Controller::Die() {
  // A second hit on a dead gunman (another bullet in the same step) changes nothing.
  if (dead_) return;
  // Only a flag: the boat serves it at its next physics step, where AI_Death() counts the kill.
  // BoatDestroy() leaves it alone because there the boat counts the kill itself.
  if (auto* boat = gameObject()->GetComponentInParent<AI_BoatController>()) boat->destroy = true;
  if (anim) anim->SetEnabled(false);
  shootPlayer = false;
  if (AIDeath) AIDeath->Play();
  // Also cancels a shot already raised but still waiting in Wait().
  StopAllRoutines();
  GoLimp();
}

void AI_Controller::BoatDestroy() {
  if (dead_) return;
  if (anim) anim->SetEnabled(false);
  shootPlayer = false;
  StopAllRoutines();
  GoLimp();
}

void AI_Controller::GoLimp() {
  dead_ = true;
  setRigidbodyState(false);
  setColliderState(true);
  SetEnabled(false);
  engine::Destroy(gameObject(), kRemoveDelay);
}

void AI_Controller::setRigidbodyState(bool state) {
  for (engine::Rigidbody* rb : gameObject()->GetComponentsInChildren<engine::Rigidbody>(true)) rb->SetIsKinematic(state);
}

void AI_Controller::setColliderState(bool state) {
  for (engine::Collider* c : gameObject()->GetComponentsInChildren<engine::Collider>(true)) c->SetEnabled(state);
  // Must follow the sweep, so the body's own collider ends up opposite to the limbs' even if the
  // sweep included it.
  if (auto* own = GetComponent<engine::Collider>()) own->SetEnabled(!state);
}

void AI_Controller::SetAnimBool(const char* name, bool value) {
  if (anim) anim->SetBool(name, value);
}
