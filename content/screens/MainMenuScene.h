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

// Fills the player-selection panel (an empty full-screen rectangle named
// "PlayerSelection" under the menu canvas, hidden until the switcher shows it).
void BuildPlayerSelectionPanel(engine::GameObject* panel);

}  // namespace content::screens
