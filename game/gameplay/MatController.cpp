/*
 * Every colour change goes through Apply, which rebuilds the two-entry list and hands it to the
 * skin. OnStart fetches the skin before choosing red, because without it Apply only updates
 * `mats`.
 */
#include "game/gameplay/MatController.h"

#include "game/gameplay/CharacterSkin.h"

void MatController::OnStart() {
  render = GetComponent<CharacterSkin>();
  ChangeRed();
}

void MatController::ChangeRed() { Apply(matRed); }
void MatController::ChangeBlue() { Apply(matBlue); }
void MatController::ChangeYellow() { Apply(matYellow); }
void MatController::ChangeGreen() { Apply(matGreen); }
void MatController::ChangePink() { Apply(matPink); }

void MatController::Apply(const std::shared_ptr<engine::Material>& body) {
  mats = {matHead, body};
  if (CharacterSkin* r = render.Get()) r->SetMaterials(mats);
}
