#pragma once
// The switch of the touch-gesture kit's compatibility with user-interface elements,
// for a control to call. While on, fingers that go down over the UI make no gesture.
#include "engine/core/GameObject.h"

class UICompatibility : public engine::Component {
 public:
  void SetCompatibility(bool value);
};
