#pragma once
// An enemy gunman, a humanoid on an enemy boat: he turns his chest to the player's
// gunner and, while allowed (`shootPlayer`), raises his weapon every `seconds`, fires
// 0.75 s after each raise and lowers the weapon 0.65 s after the shot. One player bullet
// kills him (Die): his boat is told, he falls as a rag-doll and is removed 2 s later.
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"

namespace engine {
class Animator;
class AudioSource;
}  // namespace engine

class AI_Controller : public engine::Component {
 public:
  // [SECTION] Fields
  bool SmartAI = false;                        // skilled: fires every 4 s with 0.2 scatter
  engine::Ref<engine::Animator> anim;          // the own animator (set at start)
  engine::Ref<engine::GameObject> chest;       // the own chest bone (set at start)
  float seconds = 0;                           // firing period: 4 skilled, 5 otherwise
  engine::Ref<engine::GameObject> player;      // the object tagged "Player"
  engine::Ref<engine::GameObject> playerChest; // the chest bone of the player's gunner
  engine::Ref<engine::GameObject> weapon;      // carries AI_Weapon (template)
  bool shootPlayer = false;                    // may fire; the boat sets it
  engine::Vector3 Offset{20, 0, 0};            // degrees of chest rotation after aiming
  bool start = false;                          // the firing loop has been started
  bool stop = false;                           // the firing loop has been told to stop
  engine::Ref<engine::AudioSource> AIDeath;    // the own audio source, with the death sound

  // [SECTION] Operations
  void Die();          // a player bullet hit the gunman
  void BoatDestroy();  // the boat was shot to pieces
  // Rag-doll bodies on the object and below: kinematic when true, simulated when false.
  void setRigidbodyState(bool state);
  // Colliders on the object and below enabled when true; the own collider the opposite.
  void setColliderState(bool state);
  engine::Routine AIShoot();  // the firing loop
  engine::Routine Wait();     // 0.75 s after a raise: fire
  engine::Routine temp();     // 0.65 s after the shot: lower the weapon

  // [SECTION] Tuning
  static constexpr float kSmartPeriod = 4, kDumbPeriod = 5;          // seconds
  static constexpr float kSmartScatter = 0.2f, kDumbScatter = 0.3f;  // world units
  static constexpr float kFireDelay = 0.75f;   // seconds from the raise to the shot
  static constexpr float kLowerDelay = 0.65f;  // seconds from the shot to the lowering
  static constexpr float kRemoveDelay = 2;     // seconds from death to removal
  static constexpr engine::Vector3 kRaisedOffset{30, 0, 0};
  static constexpr engine::Vector3 kLoweredOffset{20, 0, 0};

  bool IsDead() const { return dead_; }

 protected:
  void OnStart() override;
  void OnUpdate() override;
  void OnLateUpdate() override;

 private:
  void SetAnimBool(const char* name, bool value);
  void GoLimp();
  bool dead_ = false;
  engine::EulerRotationCache offsetRotation_;  // of Offset, which takes one of two values
};
