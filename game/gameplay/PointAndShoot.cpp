/*
 * Each frame turns the mouse into one world point, and the crosshair, the player's angle and the
 * bullet's direction are all derived from it, so they agree. Without a main camera the frame is
 * skipped; without a player the crosshair still moves but nothing can be fired.
 */
#include "game/gameplay/PointAndShoot.h"

#include <cmath>

#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"

void PointAndShoot::OnStart() { engine::Cursor::SetVisible(false); }

void PointAndShoot::OnUpdate() {
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return;
  // A screen point's z is a distance along the camera's forward: the own object's depth.
  engine::Transform* camT = cam->transform();
  float depth = glm::dot(transform()->position() - camT->position(), camT->forward());
  engine::Vector3 mouse = engine::Input::mousePosition();
  target = cam->ScreenToWorldPoint({mouse.x, mouse.y, depth});
  if (engine::GameObject* c = crosshairs.Get()) c->transform()->SetPosition({target.x, target.y, 0});

  engine::GameObject* p = player.Get();
  if (!p) return;
  engine::Vector3 d = target - p->transform()->position();
  // atan2 covers the full circle where a plain y/x would not: d = (0, 5) gives 90 degrees and d =
  // (-5, 0) gives 180.
  float angle = glm::degrees(std::atan2(d.y, d.x));
  p->transform()->SetRotation(engine::QuaternionFromEuler({0, 0, angle}));

  if (engine::Input::GetMouseButtonDown(0)) {
    engine::Vector2 flat(d.x, d.y);
    float len = glm::length(flat);
    // A mouse exactly on the player has no direction: fire along the angle atan2 gives (0°).
    engine::Vector2 direction = len > 1e-6f ? flat / len : engine::Vector2(1, 0);
    fireBullet(direction, angle);
  }
}

void PointAndShoot::fireBullet(engine::Vector2 direction, float rotationZ) {
  if (!bulletPrefab) return;
  // With no `bulletStart` set, the bullet leaves from the own object's position.
  engine::Vector3 start = bulletStart ? bulletStart->transform()->position() : transform()->position();
  engine::GameObject* bullet =
      engine::Instantiate(bulletPrefab, start, engine::QuaternionFromEuler({0, 0, rotationZ}));
  if (!bullet) return;
  if (auto* rb = bullet->GetComponent<engine::Rigidbody>())
    rb->SetVelocity({direction.x * bulletSpeed, direction.y * bulletSpeed, 0});
}
