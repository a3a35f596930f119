#include "engine/physics/Buoyancy.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/physics/Collider.h"

namespace engine {

void Buoyancy::ChoosePoints() {
  points_ = def_.samplePoints;
  if (!points_.empty()) return;
  for (Collider* c : gameObject()->GetComponents<Collider>()) {
    Vector3 half{0.5f, 0.5f, 0.5f};
    if (auto* box = dynamic_cast<BoxCollider*>(c)) {
      half = box->size() * 0.5f;
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(c)) {
      half = Vector3(sphere->radius());
    } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(c)) {
      half = Vector3(capsule->radius());
      // The long axis reaches at least the radius: radius 0.5, height 2, direction 1 gives half
      // (0.5, 1, 0.5).
      half[std::clamp(capsule->direction(), 0, 2)] = std::max(capsule->radius(), capsule->height() * 0.5f);
    }
    // Corners a little inside the footprint, so a round hull still has them in water.
    Vector3 b = c->center() - Vector3(0, half.y, 0);
    float x = half.x * 0.8f, z = half.z * 0.8f;
    for (Vector3 p : {Vector3(-x, 0, -z), Vector3(x, 0, -z), Vector3(-x, 0, z), Vector3(x, 0, z), Vector3(0)})
      points_.push_back(b + p);
  }
  if (points_.empty()) points_.push_back(Vector3(0));
}

void Buoyancy::OnPhysicsStep() {
  Rigidbody* rb = GetComponent<Rigidbody>();
  if (!rb || rb->isKinematic()) return;
  if (!water) water = WaterVolume::Main();
  WaterVolume* sea = water.Get();
  if (!sea) return;
  if (points_.empty()) ChoosePoints();

  const float dt = Time::fixedDeltaTime;
  const double now = Time::time;
  const float n = float(points_.size());
  const float weightShare = rb->mass() * glm::length(Physics::gravity()) / n;
  const float massShare = rb->mass() / n;
  const Transform* t = transform();
  const WaveField::Span& waves = sea->SpanOver(now, dt);
  // The body's velocities and centre do not change while its forces are gathered: read
  // once (from Bullet and the transform) rather than for every point.
  const Vector3 velocity = rb->velocity();
  const Vector3 spin = rb->angularVelocity();
  const Vector3 centre = rb->position();
  float submerged = 0;
  for (Vector3 local : points_) {
    Vector3 p = t->TransformPoint(local);
    float surface, surfaceBefore;
    waves.HeightsAt(p.x, p.z, surface, surfaceBefore);
    float depth = surface - p.y;
    if (depth <= 0) continue;
    float s = std::min(depth / std::max(def_.submergeDepth, 1e-3f), 1.0f);
    submerged += s;
    // Drag acts on the motion relative to the rising or falling water.
    float surfaceSpeed = dt > 0 ? (surface - surfaceBefore) / dt : 0.0f;
    float relative = (velocity + glm::cross(spin, p - centre)).y - surfaceSpeed;  // the point's velocity
    float lift = weightShare * def_.buoyancy * s - massShare * def_.waterDrag * s * relative;
    rb->AddForceAtPosition(Vector3(0, lift, 0), p);
  }
  submerged_ = submerged / n;
  if (submerged_ > 0 && def_.waterAngularDrag > 0)
    rb->SetAngularVelocity(rb->angularVelocity() / (1.0f + def_.waterAngularDrag * submerged_ * dt));
}

}  // namespace engine
