#pragma once
// A probe of the main camera's mapping of the mouse: every frame it maps the mouse to
// the far (F) and near (N) clipping distances, moves its helper object "Temp" to F − N,
// turns the own object to look at F − N and draws a red debug line from N along F − N.
#include "engine/core/GameObject.h"

class Test : public engine::Component {
 public:
  engine::Ref<engine::GameObject> temp;  // the helper "Temp", created at start

 protected:
  void OnStart() override;
  void OnUpdate() override;
};
