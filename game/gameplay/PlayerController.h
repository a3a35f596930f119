#pragma once
// The player's gunner: fires one bullet per 0.75 s shot cycle while "Fire1" is held
// and the magazine has bullets, reloads by itself when it is empty (2.5 s), goes into
// cover three seconds after each restart, and turns its chest to the aim point while in
// its shooting pose. Only in that pose can an enemy bullet kill it; its death loses the
// level. On the gunner's root object, which it tags "Player"; the animator, an audio
// source with the death sound and one collider of its own are on the same object.
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

class PlayerController final : public engine::Component {
 public:
  // [SECTION] Fields
  int bulletCount = 0;                        // bullets left in the magazine
  engine::Ref<engine::Animator> anim;         // the gunner's animator
  bool isFiring = false;                      // a shot cycle is running
  float second = 0.75f;                       // seconds of the shot cycle; 0.75 whenever fire is held
  int bulletsPerMag = 0;                      // copy of the magazine size
  bool isReloading = false;                   // a reload is running
  bool canDie = false;                        // in the "Shoot" state (refreshed every frame)
  bool canShoot = true;                       // firing is allowed; false after the level is won
  int bullets = 5;                            // magazine size (scene)
  engine::Ref<engine::GameObject> weapon;     // carries PlayerWeapon (scene)
  engine::Ref<engine::GameObject> bulletBar;  // carries BulletBar, optional (scene)
  engine::Vector3 lookOffset{0, 0, 0};        // degrees added to the chest after it turns to the aim point
  engine::Ref<engine::GameObject> playerChest;   // the chest bone
  engine::Ref<engine::AudioSource> PlayerDeath;  // plays the death sound

  // [SECTION] Operations
  // A fresh magazine, no cycle running, animator back to idle, cover in 3 s.
  void Restart();
  // An enemy bullet hit the gunner; counts only in the shooting pose.
  void Die();
  engine::Routine Shoot();   // one shot cycle
  engine::Routine Reload();  // 2.5 s, then a full magazine if still in "Reload"
  engine::Routine Cover();   // 3 s, then "Cover"
  // Bodies on the object and below: kinematic when true, simulated when false.
  void setRigidbodyState(bool state);
  // Colliders on the object and below enabled when true; the own collider the opposite.
  void setColliderState(bool state);

  static constexpr float kShotCycle = 0.75f;    // seconds
  static constexpr float kReloadTime = 2.5f;    // seconds
  static constexpr float kCoverDelay = 3.0f;    // seconds

 protected:
  void OnStart() override;
  void OnUpdate() override;
  void OnLateUpdate() override;

 private:
  bool InState(const char* name) const;
  void SetAnimBool(const char* name, bool value);
  engine::EulerRotationCache lookOffsetRotation_;  // of lookOffset, a tuning constant
};
