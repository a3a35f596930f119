#include "game/gameplay/Keel.h"

#include "engine/core/Time.h"
#include "engine/physics/Buoyancy.h"
#include "engine/physics/Rigidbody.h"

void Keel::OnPhysicsStep() {
  auto* rb = GetComponent<engine::Rigidbody>();
  auto* buoyancy = GetComponent<engine::Buoyancy>();
  if (!rb || rb->isKinematic() || !buoyancy || !buoyancy->enabled()) return;
  float grip = engine::Clamp01(buoyancy->submergedFraction() * 2);  // full grip from half submerged
  if (grip <= 0) return;
  engine::Vector3 side = transform()->right();
  side.y = 0;
  float len = glm::length(side);
  if (len < 1e-4f) return;  // on its side: no keel in the water
  side /= len;
  float sideways = glm::dot(rb->velocity(), side);
  // Velocity change, capped so one step never reverses the slide.
  float loss = sideways * engine::Clamp01(lateralDrag * grip * engine::Time::deltaTime);
  rb->AddForce(-side * loss, engine::ForceMode::VelocityChange);
}
