/*
 * Mirrors once, then turns every frame; without a main camera the rotation stays.
 */
#include "game/gameplay/LookAtCamera.h"

#include "engine/render/Camera.h"

void LookAtCamera::OnStart() { transform()->SetLocalScale({-1, 1, 1}); }

void LookAtCamera::OnUpdate() {
  if (engine::Camera* cam = engine::Camera::main()) transform()->LookAt(*cam->transform());
}
