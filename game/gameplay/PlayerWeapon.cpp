/*
 * Aims and fires the gunner's rifle. While PlayerController keeps `aim` up, each frame's ray moves
 * the Target marker and turns the muzzle, and PlayerController later turns the chest to that same
 * marker. Shoot casts no ray of its own: the bullet takes the muzzle's current rotation, so aiming
 * has to come first.
 */
#include "game/gameplay/PlayerWeapon.h"

#include "engine/physics/Rigidbody.h"
#include "game/gameplay/Names.h"

void PlayerWeapon::OnStart() {
  audioSource = GetComponent<engine::AudioSource>();
  Dest = engine::GameObject::Find(names::kDest);
  Target = engine::GameObject::Create("Target");
  if (!cam) cam = engine::Camera::FindWithTag(names::kPlayerCamera);
}

void PlayerWeapon::OnDestroy() {
  // The aim-point marker is this weapon's own helper object.
  if (engine::GameObject* t = Target.Get()) engine::Destroy(t);
}

void PlayerWeapon::OnUpdate() {
  if (aim) ShootRay();
}

void PlayerWeapon::ShootRay() {
  engine::Camera* camera = cam.Get();
  engine::GameObject* mark = crosshair.Get();
  if (!camera || !mark) return;
  engine::Ray ray = camera->ScreenPointToRay(mark->transform()->position());
  engine::RaycastHit hit;
  // The fallback when the ray hits nothing: with rayLength 100, the aim point lies 100 m out along
  // the ray.
  engine::Vector3 point = ray.GetPoint(rayLength);
  if (engine::Physics::Raycast(ray.origin, ray.direction, hit, rayLength, LayerToDetect)) point = hit.point;
  if (engine::GameObject* t = Target.Get()) t->transform()->SetPosition(point);
  if (engine::GameObject* muzzle = BulletEmitter.Get()) muzzle->transform()->LookAt(point);
  if (engine::GameObject* dest = Dest.Get()) {
    dest->transform()->LookAt(point);
    // Rotate({0, 0, -90}) in its own space, with the quarter turn made once.
    static const engine::Quaternion kQuarterTurn = engine::QuaternionFromEuler({0, 0, -90});
    // LookAt has just set the rotation afresh, so the quarter turn does not add up from frame to
    // frame.
    dest->transform()->SetLocalRotation(dest->transform()->localRotation() * kQuarterTurn);
  }
}

void PlayerWeapon::Shoot() {
  engine::GameObject* muzzle = BulletEmitter.Get();
  if (!muzzle) return;
  engine::GameObject* bullet =
      engine::Instantiate(Bullet, muzzle->transform()->position(), muzzle->transform()->rotation());
  if (!bullet) return;
  // An impulse divides by mass: Force 1 gives 100 N·s, which adds 50 m/s to a 2 kg body.
  if (engine::Rigidbody* body = bullet->GetComponent<engine::Rigidbody>())
    body->AddForce(bullet->transform()->forward() * (Force * 100.0f), engine::ForceMode::Impulse);
  if (shootSound)
    if (engine::AudioSource* source = audioSource.Get()) source->PlayOneShot(shootSound, volume);
  engine::Destroy(bullet, 3.0f);
}
