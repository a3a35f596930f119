/*
 * Moves the menu scene between its three panels by giving SwitchPanels a pair to hide and show.
 * SwitchPanels restores the default time scale, then leaves the change to the fade system or makes
 * it at once. OnCreate sets the opening panels and registers the controller that Instance()
 * returns.
 */
#include "game/core/LMR_InterfaceController.h"

#include "engine/core/Time.h"
#include "game/core/LMRSettings.h"
#include "game/core/LMR_FadeTransition.h"

namespace {
void SetShown(engine::GameObject* panel, bool shown) {
  if (panel) panel->SetActive(shown);
}
}  // namespace

void LMR_InterfaceController::OnCreate() {
  // A second controller leaves before it touches the panels, so it cannot disturb what the
  // registered one already shows.
  if (instance) return;
  if (!DontOverrideActivation) {
    SetShown(MainMenu.Get(), true);
    SetShown(PlayerSelection.Get(), false);
    SetShown(GamePlay.Get(), false);
  }
  instance = this;
}

void LMR_InterfaceController::SwitchPanels(engine::GameObject* objToHide, engine::GameObject* objToShow) {
  // Reset first on both paths, so a scale changed by the panel being left does not carry over.
  engine::Time::timeScale = LMRSettings::GetDefaultTimeScale();
  // With FadeTransition on the fade system switches the panels when its fade-out ends.
  // Without a live fade system they switch at once, as they do with FadeTransition off.
  if (LMRSettings::EnableFadeTransition())
    if (LMR_FadeTransition* fade = LMR_FadeTransition::Instance()) {
      fade->LoadScene(objToHide, objToShow);
      return;
    }
  SetShown(objToHide, false);
  SetShown(objToShow, true);
}

void LMR_InterfaceController::StartPlayerSelection() { SwitchPanels(MainMenu.Get(), PlayerSelection.Get()); }

void LMR_InterfaceController::StartGamePlay() { SwitchPanels(MainMenu.Get(), GamePlay.Get()); }

void LMR_InterfaceController::StartMainMenu(Scenes scene) {
  if (scene == Scenes::GamePlay)
    SwitchPanels(GamePlay.Get(), MainMenu.Get());
  else if (scene == Scenes::PlayerSelection)
    SwitchPanels(PlayerSelection.Get(), MainMenu.Get());
}

void LMR_InterfaceController::ReloadGamePlay() {
  engine::Time::timeScale = LMRSettings::GetDefaultTimeScale();
  // A new level starts only when the panel is enabled, so an already visible panel has to be
  // hidden before it is shown.
  SetShown(GamePlay.Get(), false);
  SetShown(GamePlay.Get(), true);
  SwitchPanels(MainMenu.Get(), GamePlay.Get());
}
