#pragma once
// Keeps the Rigidbody on the same object afloat on a WaterVolume. Every physics step
// each sample point below the surface pushes up with its share of the body's weight
// times `buoyancy`, scaled by how deep it is (full from `submergeDepth` down), and
// damps its vertical motion relative to the water, so a body settles where
// submerged share × buoyancy = 1 and rides (and tilts a little on) the waves.
// Disabled, it pushes nothing and the body sinks.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/WaterVolume.h"

namespace engine {

struct BuoyancyDef {
  // Local points on the body; empty: the bottom corners and bottom centre of the
  // colliders on the body's own object (its origin when it has none).
  std::vector<Vector3> samplePoints;
  float buoyancy = 2.0f;        // full-submersion lift in multiples of the body's weight
  float submergeDepth = 0.5f;   // metres below the surface at which a point lifts fully
  float waterDrag = 12.0f;      // 1/s: vertical damping at full submersion
  float waterAngularDrag = 1.0f;  // 1/s: turning damping at full submersion
};

class Buoyancy final : public Component {
 public:
  explicit Buoyancy(BuoyancyDef def = {}) : def_(std::move(def)) {}

  // The water to float on; when unset, WaterVolume::Main() at the first step.
  Ref<WaterVolume> water;

  const BuoyancyDef& def() const { return def_; }
  void SetSamplePoints(std::vector<Vector3> localPoints) { def_.samplePoints = std::move(localPoints); }
  // The sample points in use (local), once the first step has chosen them.
  const std::vector<Vector3>& samplePoints() const { return points_; }
  // Mean submersion of the sample points at the last step, 0 (dry) to 1.
  float submergedFraction() const { return submerged_; }

 protected:
  void OnPhysicsStep() override;

 private:
  void ChoosePoints();

  BuoyancyDef def_;
  std::vector<Vector3> points_;
  float submerged_ = 0;
};

}  // namespace engine
