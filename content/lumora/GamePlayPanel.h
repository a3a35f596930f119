#pragma once
// The game-play panel of the menu scene: the level flow (LMR_GamePlay) with the level
// screen's widgets and buttons, registered as a template.
namespace content {

inline constexpr const char* kGamePlayPanelTemplate = "VantorInteractive/Lumora/GamePlay Panel";

// Registers the template with the current engine. Instantiate it under the menu scene's
// canvas; the scene then assigns the playable characters (Players), the spawn points
// and the shared audio settings screen (SettingsScreen).
void RegisterGamePlayPanel();

}  // namespace content
