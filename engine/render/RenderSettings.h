#pragma once
// The look of the scene around the meshes: ambient light (a sky and a ground colour,
// blended by a surface's facing), distance fog, and the sky gradient cameras clear to.
#include "engine/core/Math.h"

namespace engine {

struct RenderSettings {
  Color ambientSkyColor{0.55f, 0.62f, 0.72f, 1};
  Color ambientGroundColor{0.30f, 0.30f, 0.34f, 1};
  float ambientIntensity = 1.0f;
  bool fog = true;
  Color fogColor{0.78f, 0.87f, 0.95f, 1};
  float fogStartDistance = 40.0f;  // metres from the camera
  float fogEndDistance = 260.0f;
  Color skyTopColor{0.24f, 0.50f, 0.86f, 1};
  Color skyHorizonColor{0.78f, 0.87f, 0.95f, 1};
  Color skyBottomColor{0.55f, 0.70f, 0.82f, 1};

  // The current engine's settings (scenes set them when they are built).
  static RenderSettings& Get();
};

}  // namespace engine
