#pragma once
// The loading scene: a title, a bar and a spinning icon over a dark backdrop, with the
// loading screen component (LMR_LoadingScreen) that loads the game manager's
// NextSceneToLoad behind them. Built at Scenes::LoadingScreen's index with the bar.
#include "game/screens/LMR_LoadingScreen.h"

namespace content::screens {

// Builds the scene's objects with the given indicator.
void BuildLoadingScreen(LMR_LoadingScreen::LoadingTypes type);
// The scene as the game ships it: the bar.
void BuildLoadingScreenScene();

}  // namespace content::screens
