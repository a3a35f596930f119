/*
 * Two mouse points at different depths give one vector, which then drives the helper, the own
 * rotation and the debug line.
 */
#include "game/gameplay/Test.h"

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "game/gameplay/DebugDraw.h"

void Test::OnStart() { temp = engine::GameObject::Create("Temp"); }

void Test::OnUpdate() {
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return;
  engine::Vector3 mouse = engine::Input::mousePosition();
  engine::Vector3 farPoint = cam->ScreenToWorldPoint({mouse.x, mouse.y, cam->farClipPlane});
  engine::Vector3 nearPoint = cam->ScreenToWorldPoint({mouse.x, mouse.y, cam->nearClipPlane});
  // Since nearPoint + d is farPoint, the debug line ends exactly on the far plane.
  engine::Vector3 d = farPoint - nearPoint;
  if (engine::GameObject* t = temp.Get()) t->transform()->SetPosition(d);
  transform()->LookAt(d);
  DebugDraw::DrawRay(nearPoint, d, DebugDraw::kRed);
}
