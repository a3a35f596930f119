/*
 * Aims the muzzle at the player gunner's head and launches one bullet for each Shoot call. Aiming
 * has to come first, because the bullet copies the muzzle's pose and is pushed along its own
 * forward axis. Without a head the shot goes wherever the muzzle already points.
 */
#include "game/gameplay/AI_Weapon.h"

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Platform.h"
#include "engine/physics/Rigidbody.h"
#include "game/gameplay/Names.h"

void AI_Weapon::OnStart() {
  FindPlayer();
  audioSource = GetComponent<engine::AudioSource>();
}

void AI_Weapon::FindPlayer() {
  player = engine::GameObject::FindWithTag(names::kPlayer);
  // Cleared first, so a failed search leaves no head from an earlier player.
  head = nullptr;
  if (!player) return;
  if (auto* animator = player->GetComponent<engine::Animator>())
    if (engine::Transform* h = animator->GetBoneTransform(engine::HumanBone::Head)) head = h->gameObject();
}

bool AI_Weapon::PerfectShot() { return engine::Random::value() > kPerfectAbove; }

void AI_Weapon::Shoot() {
  // The gunner may have been tagged after this weapon started: look again once.
  if (!head) FindPlayer();
  engine::Transform* muzzle = BulletEmitter ? BulletEmitter->transform() : transform();
  float u = engine::Random::value();
  if (engine::GameObject* h = head.Get()) {
    engine::Vector3 aim = h->transform()->position();
    // With shootOffset 0.2 and the head at (1, 2, 5), x lands in 0.8 to 1.2 and y in 1.8 to 2.2,
    // while z stays 5.
    if (u <= kPerfectAbove) {
      float a = engine::Random::Range(-shootOffset, shootOffset);
      float b = engine::Random::Range(-shootOffset, shootOffset);
      aim = {aim.x + a, aim.y + b, aim.z};
    }
    muzzle->LookAt(aim);
  }
  if (!Bullet) return;
  engine::GameObject* bullet = engine::Instantiate(Bullet, muzzle->position(), muzzle->rotation());
  if (!bullet) return;
  if (auto* rb = bullet->GetComponent<engine::Rigidbody>())
    rb->AddRelativeForce(engine::kForward * (Force * 100), engine::ForceMode::Impulse);
  if (shootSound)
    if (engine::AudioSource* source = audioSource.Get()) source->PlayOneShot(shootSound, volume);
  engine::Destroy(bullet, kBulletLifetime);
}
