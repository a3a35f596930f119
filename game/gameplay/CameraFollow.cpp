/*
 * Puts the camera at the target's x and z plus an offset, at once on start and by easing in the
 * late update.
 */
#include "game/gameplay/CameraFollow.h"

#include <cmath>

#include "engine/core/Time.h"

engine::Vector3 CameraFollow::Goal() const {
  engine::Vector3 t = target->transform()->position();
  return {t.x + offset.x, offset.y, t.z + offset.z};
}

void CameraFollow::OnStart() {
  if (target) transform()->SetPosition(Goal());
}

void CameraFollow::OnLateUpdate() {
  if (!target) return;
  engine::Vector3 goal = Goal();
  if (smoothing <= 0) {
    transform()->SetPosition(goal);
    return;
  }
  // Frame-rate independent exponential approach.
  float t = 1.0f - std::exp(-smoothing * engine::Time::deltaTime);
  // With smoothing 8 and a 0.1 s frame, t is about 0.55, so roughly half the gap closes.
  engine::Vector3 p = transform()->position();
  transform()->SetPosition(p + (goal - p) * t);
}
