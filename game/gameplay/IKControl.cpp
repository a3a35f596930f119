/*
 * Moves a hand target object in the physics step and hands its pose to the animator in the IK
 * callback. Activate is the request and ikActive the resulting state. The state rises at once with
 * the request but falls only when the target is back at rest, so the hand is led home instead of
 * snapping there.
 */
#include "game/gameplay/IKControl.h"

#include "engine/animation/Animator.h"
#include "engine/core/Time.h"

void IKControl::OnStart() { animator = GetComponent<engine::Animator>(); }

void IKControl::OnPhysicsStep() {
  if (Activate) {
    ikActive = true;
    PickObject();
  } else {
    DropObject();
  }
}

void IKControl::PickObject() {
  engine::GameObject* hand = rightHandObj.Get();
  engine::GameObject* dest = destR.Get();
  if (!hand || !dest) return;
  engine::Transform* t = hand->transform();
  // Inside a physics step deltaTime is the fixed step.
  t->SetPosition(engine::MoveTowards(t->position(), dest->transform()->position(), speed * engine::Time::deltaTime));
  // The rotation is taken over in one step; only the position is approached gradually.
  t->SetRotation(dest->transform()->rotation());
}

void IKControl::DropObject() {
  engine::GameObject* hand = rightHandObj.Get();
  engine::GameObject* rest = RestR.Get();
  if (!hand || !rest) return;
  engine::Transform* t = hand->transform();
  engine::Vector3 restPosition = rest->transform()->position();
  // MoveTowards lands exactly on the target, so arrival is an exact comparison.
  engine::Vector3 p = engine::MoveTowards(t->position(), restPosition, (speed + kReturnBoost) * engine::Time::deltaTime);
  // At speed 1 the way back runs at 1.5 units per second, or 0.03 units in a 0.02 s step.
  t->SetPosition(p);
  if (p == restPosition) ikActive = false;
}

void IKControl::OnAnimatorIK(int /*layer*/) {
  engine::Animator* a = animator.Get();
  engine::GameObject* hand = rightHandObj.Get();
  if (!a || !hand) return;
  constexpr auto kGoal = engine::AvatarIKGoal::RightHand;
  if (ikActive) {
    a->SetIKPositionWeight(kGoal, 1);
    a->SetIKRotationWeight(kGoal, 1);
    a->SetIKPosition(kGoal, hand->transform()->position());
    a->SetIKRotation(kGoal, hand->transform()->rotation());
  } else {
    a->SetIKPositionWeight(kGoal, 0);
    a->SetIKRotationWeight(kGoal, 0);
  }
}
