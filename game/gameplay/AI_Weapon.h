#pragma once
// An enemy gunman's weapon: each shot turns the muzzle to the player gunner's head, on
// average one shot in five exactly and otherwise off by up to `shootOffset` in x and y,
// and launches a copy of the bullet template from it.
#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"

namespace engine {
class AudioSource;
}

class AI_Weapon : public engine::Component {
 public:
  engine::Ref<engine::GameObject> BulletEmitter;  // the muzzle (template)
  engine::Template Bullet;                        // the enemy bullet (template)
  engine::Ref<engine::GameObject> player;         // the object tagged "Player"
  float Force = 0;                                // the launch impulse is Force × 100
  float shootOffset = 0.3f;                       // largest scatter, world units (0 to 0.5)
  engine::Ref<engine::AudioSource> audioSource;   // the own audio source
  engine::AudioClipPtr shootSound;                // optional, played once per shot
  float volume = 1;                               // of shootSound, 0 to 1
  engine::Ref<engine::GameObject> head;           // the head bone of the player's gunner

  void Shoot();
  // A fresh draw of the perfect-shot test (Shoot makes its own draw).
  bool PerfectShot();

  static constexpr float kPerfectAbove = 0.8f;     // a draw above this aims exactly
  static constexpr float kBulletLifetime = 3;      // seconds a missing bullet lives

 protected:
  void OnStart() override;

 private:
  void FindPlayer();
};
