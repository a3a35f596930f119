#pragma once
// The gunner's rifle: while `aim`, casts the camera ray through the crosshair every
// frame and turns the muzzle (and the "Dest" object) to the aim point; Shoot launches
// one bullet from the muzzle towards it.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"

class PlayerWeapon : public engine::Component {
 public:
  engine::Ref<engine::Camera> cam;               // when unset, the camera tagged "Player Camera"
  bool aim = false;                              // cast the aim ray every frame while true
  engine::Ref<engine::GameObject> crosshair;     // the crosshair (its position is in screen pixels)
  engine::Ref<engine::GameObject> BulletEmitter; // the muzzle
  engine::Template Bullet;                       // a body with a collider and PlayerBullet (scene)
  engine::Ref<engine::GameObject> Dest;          // the object named "Dest", optional
  engine::Ref<engine::GameObject> Target;        // the empty object "Target" at the aim point
  float Force = 1;                               // the launch impulse is Force x 100 N·s (scene)
  engine::Ref<engine::AudioSource> audioSource;  // the weapon's own source
  engine::AudioClipPtr shootSound;               // optional, once per bullet
  float volume = 1;                              // 0..1, of shootSound
  engine::LayerMask LayerToDetect = engine::Physics::kDefaultRaycastLayers;  // what the aim ray hits (scene)
  float rayLength = 100;                         // metres

  void ShootRay();
  // Launches one bullet from the muzzle along its forward axis.
  void Shoot();

 protected:
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;
};
