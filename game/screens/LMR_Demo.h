#pragma once
// A development helper for test scenes: its operations, bound to buttons, report score
// and results to the game manager as the game code would, and open the coin store.
#include <cstdint>

#include "engine/core/GameObject.h"

class LMR_Demo : public engine::Component {
 public:
  void UpdateScore(std::int32_t Score);
  void GameWin();
  void GameLoose();
  // Opens the coin store without stopping time, when the store exists.
  void OpenStore();
};
