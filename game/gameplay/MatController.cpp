#include "game/gameplay/MatController.h"

#include "engine/render/MeshRenderer.h"

void MatController::OnStart() {
  render = GetComponent<engine::MeshRenderer>();
  ChangeRed();
}

void MatController::ChangeRed() { Apply(matRed); }
void MatController::ChangeBlue() { Apply(matBlue); }
void MatController::ChangeYellow() { Apply(matYellow); }
void MatController::ChangeGreen() { Apply(matGreen); }
void MatController::ChangePink() { Apply(matPink); }

void MatController::Apply(const std::shared_ptr<engine::Material>& body) {
  mats = {matHead, body};
  if (engine::MeshRenderer* r = render.Get()) r->SetMaterials(mats);
}
