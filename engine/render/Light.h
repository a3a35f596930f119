#pragma once
// A directional light (the sun): it shines along its transform's forward. The renderer
// lights the scene with the first enabled one; ambient light and fog are RenderSettings.
#include "engine/core/GameObject.h"

namespace engine {

enum class LightType { Directional };

class Light : public Component {
 public:
  LightType type = LightType::Directional;
  Color color{1.0f, 0.96f, 0.88f, 1};
  float intensity = 1.0f;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
