#pragma once
// The menu scene ("MainMenu", content/Scenes.h): the panel switcher over three panels —
// the main menu with its buttons, the player selection and the game-play panel with
// the level's world — plus the audio settings screen and the exit confirmation. Each
// button is named after the operation it calls (`PlayGame`, `RateGame`, ...); one whose
// call takes a value has a role name ending in "Button".
namespace engine {
class GameObject;
}

namespace content::screens {

// Builds the menu scene.
void BuildMainMenuScene();

}  // namespace content::screens
