#pragma once
// The main-menu panel of the menu scene: initialises the game when the scene starts,
// offers the main-menu ad placement (never on the first start of the process), starts
// the menu music, hides the buttons the project does not support, and serves the
// menu's buttons. Panel changes go through the interface controller.
#include <cstdint>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "game/core/Enums.h"

// The menu's buttons, as the scene wires them.
struct MainMenu_UI {
  engine::Ref<engine::GameObject> ExitScreen;  // not consulted
  engine::Ref<engine::GameObject> RateUs;
  engine::Ref<engine::GameObject> MoreGames;
  engine::Ref<engine::GameObject> Reset;
  engine::Ref<engine::GameObject> GameStore;  // opens the coin store
  engine::Ref<engine::GameObject> Facebook;
  engine::Ref<engine::GameObject> Youtube;
  engine::Ref<engine::GameObject> Instagram;
};

class LMR_MainMenu : public engine::Component {
 public:
  // [SECTION] Scene settings and references (declaration order)
  std::string ShareMessage;                       // not consulted
  engine::Ref<engine::GameObject> SettingsScreen;  // the audio settings screen
  engine::Ref<engine::GameObject> ExitScreen;      // the exit confirmation
  Scenes CurrentScene = Scenes::GamePlay;          // reported to analytics when the menu starts
  std::int32_t ModSelct = 0;                       // not consulted
  MainMenu_UI MainMenuUI;

  // [SECTION] Buttons
  void PlayGame();
  void PlayerSelection();
  void OpenSettingsScreen();
  void CloseSettingsScreen();
  void OpenExitScreen();
  void CloseExitScreen();
  void ExitGame();
  void ShareGame();
  // Google and Apple: the store-review prompt; Amazon: the rating page; otherwise nothing.
  void RateGame();
  void OpenMoreGames();
  void Facebook();
  void Youtube();
  void Instagram();
  void PrivacyDialogue();
  // Deletes the save file and starts a fresh record (written at once).
  void ResetGame();

  // [SECTION] Steps
  // Handler of GameManager's OnGameInitialized: unsubscribes itself, sets up the buttons.
  void InitializeController();
  // The main-menu interstitial (not on the first start), the house video and the banner.
  void InitializeAds();
  void ButtonPressed();  // the button sound

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnStart() override;

 private:
  void SwitchFromMainMenu(bool toGamePlay);
};
