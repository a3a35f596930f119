#pragma once
// A button's panel toggle: the panel is the own object's first child. The first press
// shows it whatever its state in the scene; the next hides it again.
#include "engine/core/GameObject.h"

class OnOffButton : public engine::Component {
 public:
  bool toggle = false;                      // the panel is shown
  engine::Ref<engine::GameObject> panel;    // the own object's first child (set at start)

  // The control action.
  void Toggle();

 protected:
  void OnStart() override;
};
