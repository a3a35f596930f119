#pragma once
// The smoke scene, built from engine parts only: boats on moving water between islands
// with palms, under a sky with fog and a sun, and a menu-like UI (title, PLAY button that
// counts taps in "TapCount", SHOP and settings buttons, a coin counter, a level bar and a
// radial timer). The window smoke test and the frame benchmark draw it.
#include <string>

namespace boatgame {

inline constexpr const char* kSmokeSceneName = "Smoke";

// Registers the scene (its build index is the number of scenes registered before it).
int RegisterSmokeScene();

}  // namespace boatgame
