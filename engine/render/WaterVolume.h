#pragma once
// The sea as a component: the one place the wave field lives. engine/physics' Buoyancy
// floats bodies on it, and WaterSurface draws the same surface by reading `waves` from
// this component (its `water`, or the first live volume). It lives here, below physics,
// so the renderer reaches it without including physics, and physics reaches it from
// above.
//
// The surface at world (x, z) is WaveField::HeightAt there at the current game time
// (the field's seaLevel is a world height), the same formula engine/render's
// WaterSurface draws. The waves are fixed in the world: moving the water object (it
// follows the player's boat) does not move them.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Waves.h"

namespace engine {

class WaterVolume final : public Component {
 public:
  WaterVolume() = default;
  explicit WaterVolume(WaveField field) : waves(field) {}

  WaveField waves;
  float density = 1000.0f;  // kg/m³, for models that want it (Buoyancy uses ratios)

  // World y of the surface at (x, z) at `time` game seconds (default: now).
  float SurfaceHeightAt(float x, float z, double time) const {
    return waves.HeightAt(x, z, time);
  }
  float SurfaceHeightAt(float x, float z) const { return SurfaceHeightAt(x, z, Time::time); }
  Vector3 SurfaceNormalAt(float x, float z) const {
    float n[3];
    waves.NormalAt(x, z, Time::time, n);
    return Vector3(n[0], n[1], n[2]);
  }

  // `waves.Over(time, dt)`, kept for the next caller: every body floating in the volume
  // asks for the same span in a physics step, and each span costs a sine and a cosine
  // per wave. Made again when the time, the step or the waves differ.
  const WaveField::Span& SpanOver(double time, float dt) const {
    if (!spanMade_ || time != spanTime_ || dt != spanStep_ || !(waves == spanWaves_)) {
      span_ = waves.Over(time, dt);
      spanTime_ = time;
      spanStep_ = dt;
      spanWaves_ = waves;
      spanMade_ = true;
    }
    return span_;
  }

  // The first live water volume of the loaded scenes, or null.
  static WaterVolume* Main() { return FindObjectOfType<WaterVolume>(); }

 private:
  mutable WaveField::Span span_{};
  mutable WaveField spanWaves_;
  mutable double spanTime_ = 0;
  mutable float spanStep_ = 0;
  mutable bool spanMade_ = false;
};

}  // namespace engine
