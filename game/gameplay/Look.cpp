/*
 * Each frame the turn comes before the debug line, which therefore shows the new direction. With
 * no main camera or no hit, the object keeps its last rotation.
 */
#include "game/gameplay/Look.h"

#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/gameplay/DebugDraw.h"

void Look::OnUpdate() {
  if (engine::Camera* cam = engine::Camera::main()) {
    engine::Ray ray = cam->ScreenPointToRay(engine::Input::mousePosition());
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(ray.origin, ray.direction, hit)) transform()->LookAt(hit.point);
  }
  DebugDraw::DrawRay(transform()->position(), transform()->forward() * 90.0f, DebugDraw::kGreen);
}
