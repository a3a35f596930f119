#include "game/gameplay/PlayerController.h"

#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/gameplay/BulletBar.h"
#include "game/gameplay/GamePlay.h"
#include "game/gameplay/Names.h"
#include "game/gameplay/PlayerBoatController.h"
#include "game/gameplay/PlayerWeapon.h"

namespace {

PlayerWeapon* WeaponOf(const engine::Ref<engine::GameObject>& obj) {
  engine::GameObject* o = obj.Get();
  return o ? o->GetComponent<PlayerWeapon>() : nullptr;
}

BulletBar* BarOf(const engine::Ref<engine::GameObject>& obj) {
  engine::GameObject* o = obj.Get();
  return o ? o->GetComponent<BulletBar>() : nullptr;
}

}  // namespace

// [SECTION] Start and restart

void PlayerController::OnStart() {
  Restart();
  PlayerDeath = GetComponent<engine::AudioSource>();
}

void PlayerController::Restart() {
  SetEnabled(true);
  bulletsPerMag = bulletCount = bullets;
  StopAllRoutines();
  isFiring = false;
  isReloading = false;
  canDie = false;
  canShoot = true;
  if (PlayerWeapon* w = WeaponOf(weapon)) w->aim = false;
  gameObject()->SetTag(names::kPlayer);
  anim = GetComponent<engine::Animator>();
  if (engine::Animator* a = anim.Get()) {
    a->SetEnabled(true);
    engine::Transform* chest = a->GetBoneTransform(engine::HumanBone::Chest);
    playerChest = chest ? chest->gameObject() : nullptr;
  }
  SetAnimBool("Death", false);
  SetAnimBool("Idle", true);
  // A gunner killed while his rifle went down for a reload (still "Shoot" until the move
  // is done) leaves "Reload" raised: the stopped reload no longer lowers it, and with a
  // full magazine nothing else would, so he would stand in the reload pose for good.
  SetAnimBool("Reload", false);
  SetAnimBool("Shoot", false);
  StartRoutine(Cover());
  setRigidbodyState(true);
  setColliderState(false);
  if (BulletBar* bar = BarOf(bulletBar)) bar->Restart();
}

// [SECTION] Every frame

void PlayerController::OnUpdate() {
  if (canShoot) {
    bool held = engine::Input::GetButton("Fire1");
    if (bulletCount >= 1 && held) {
      if (PlayerWeapon* w = WeaponOf(weapon)) {
        w->aim = true;
        second = kShotCycle;
        if (!isFiring) {
          isFiring = true;
          SetAnimBool("Shoot", true);
          StartRoutine(Shoot());
        }
      }
    } else if (bulletCount != 0) {
      SetAnimBool("Shoot", false);
    } else if (!isReloading) {
      // Empty, held or not: reload (this also ends the cover timer if it still runs).
      StopAllRoutines();
      isReloading = true;
      SetAnimBool("Shoot", false);
      SetAnimBool("Reload", true);
      StartRoutine(Reload());
    }
  } else {
    SetAnimBool("Shoot", false);
  }
  canDie = InState("Shoot");
}

void PlayerController::OnLateUpdate() {
  // Chest aim, after the animation has posed the skeleton.
  if (!InState("Shoot")) return;
  engine::GameObject* chest = playerChest.Get();
  PlayerWeapon* w = WeaponOf(weapon);
  engine::GameObject* target = w ? w->Target.Get() : nullptr;
  if (!chest || !target) return;
  engine::Transform* t = chest->transform();
  t->LookAt(target->transform()->position());
  engine::Quaternion looking = t->rotation();
  // The interpolation factor 5 is clamped to 1: the offset applies in full.
  t->SetRotation(glm::slerp(looking, looking * lookOffsetRotation_.Of(lookOffset), engine::Clamp01(5.0f)));
}

// [SECTION] Routines

engine::Routine PlayerController::Shoot() {
  co_await engine::Seconds(second);
  if (InState("Shoot")) {
    if (PlayerWeapon* w = WeaponOf(weapon)) w->Shoot();
    bulletCount -= 1;
    if (BulletBar* bar = BarOf(bulletBar)) bar->BulletFill();
  }
  isFiring = false;
  if (PlayerWeapon* w = WeaponOf(weapon)) w->aim = false;
}

engine::Routine PlayerController::Reload() {
  co_await engine::Seconds(kReloadTime);
  if (InState("Reload")) {
    bulletsPerMag = bulletCount = bullets;
    if (BulletBar* bar = BarOf(bulletBar)) bar->Reload();
  }
  isReloading = false;
  SetAnimBool("Reload", false);
}

engine::Routine PlayerController::Cover() {
  co_await engine::Seconds(kCoverDelay);
  SetAnimBool("Cover", true);
}

// [SECTION] Death

void PlayerController::Die() {
  if (!canDie) return;
  SetAnimBool("Death", true);
  if (engine::AudioSource* death = PlayerDeath.Get()) death->Play();
  if (engine::GameObject* scene = engine::GameObject::Find(names::kSceneGamePlay))
    if (GamePlay* level = scene->GetComponent<GamePlay>()) level->GameLose();
  StopAllRoutines();
  SetEnabled(false);
  if (PlayerBoatController* boat = gameObject()->GetComponentInParent<PlayerBoatController>()) boat->destroy = true;
}

// [SECTION] Rag-doll switches

void PlayerController::setRigidbodyState(bool state) {
  for (engine::Rigidbody* body : gameObject()->GetComponentsInChildren<engine::Rigidbody>(true))
    body->SetIsKinematic(state);
}

void PlayerController::setColliderState(bool state) {
  for (engine::Collider* c : gameObject()->GetComponentsInChildren<engine::Collider>(true)) c->SetEnabled(state);
  if (engine::Collider* own = GetComponent<engine::Collider>()) own->SetEnabled(!state);
}

// [SECTION] Animator helpers

bool PlayerController::InState(const char* name) const {
  engine::Animator* a = anim.Get();
  return a && a->IsInState(0, name);
}

void PlayerController::SetAnimBool(const char* name, bool value) {
  if (engine::Animator* a = anim.Get()) a->SetBool(name, value);
}
