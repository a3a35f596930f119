#pragma once
// The start-up's call into the fade system (`FadeSystem`, game/screens), which lives
// above the framework: the splash leaves for the next scene through it. Until the fade
// system registers, the call behaves as the game does without one: no fade.
#include <string>

namespace ScreenCalls {

// FADE SYSTEM SLOT: FadeSystem::Instance()->LoadScene(sceneName) (fade out, load the
// scene, fade in). False when there is no fade system: the caller loads the scene itself.
bool FadeLoadScene(const std::string& sceneName);

}  // namespace ScreenCalls
