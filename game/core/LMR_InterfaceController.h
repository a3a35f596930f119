#pragma once
// Switches the menu scene's three panels (main menu, player selection, game play),
// through the fade system when the settings ask for it. One controller is registered
// at a time; a later one whose predecessor still lives stays unregistered.
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "game/core/Enums.h"

class LMR_InterfaceController : public engine::Component {
 public:
  bool DontOverrideActivation = false;  // true: leave the panels as the scene has them
  engine::Ref<engine::GameObject> MainMenu;
  engine::Ref<engine::GameObject> PlayerSelection;
  engine::Ref<engine::GameObject> GamePlay;

  // The registered controller, or null.
  static LMR_InterfaceController* Instance() { return instance.Get(); }

  // Default time scale, then hide objToHide and show objToShow (after the fade-out when
  // the settings' FadeTransition is on and a fade system exists).
  void SwitchPanels(engine::GameObject* objToHide, engine::GameObject* objToShow);
  void StartPlayerSelection();
  void StartGamePlay();
  // From GamePlay or PlayerSelection back to the main menu; any other value does nothing.
  void StartMainMenu(Scenes scene);
  // Restarts the level screen: hides and shows the game-play panel (a new level), then
  // switches to it.
  void ReloadGamePlay();

 protected:
  void OnCreate() override;

 private:
  static inline engine::Ref<LMR_InterfaceController> instance;
};
