#pragma once
// Remembers which playable character a control stands for: ID1() … ID5() are wired to
// controls and set `currentPlayer` to 0 … 4. Nothing else reads the value.
#include <cstdint>

#include "engine/core/GameObject.h"

class PlayerID : public engine::Component {
 public:
  std::int32_t currentPlayer = 0;

  // [SECTION] Control actions
  void ID1();
  void ID2();
  void ID3();
  void ID4();
  void ID5();
};
