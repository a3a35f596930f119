#pragma once
// The first scene: the studio's logo on a dark background, the sound controller, the
// splash screen that moves on to the main menu after its wait, and the initializer that
// syncs the project with the backend in the background.
#include <memory>

namespace engine {
struct Picture;
}

namespace content::screens {

// The studio emblem (a "V" on a round badge), registered as a picture resource.
inline constexpr const char* kStudioLogoPicture = "VantorInteractive/Splash/Vantor Interactive Logo";

// Draws the emblem: `size` × `size` pixels, transparent outside the badge.
std::shared_ptr<engine::Picture> DrawStudioLogo(int size);

// Registers the emblem picture with the current engine.
void RegisterSplashPictures();

// Builds the SplashScreen scene (registered in content/Scenes.cpp).
void BuildSplashScene();

}  // namespace content::screens
