/*
 * Points the mouse at a wall through the camera and expects a turret with a Look component to face
 * the spot the ray meets. The same frames must leave one green debug line, 90 long, along that
 * direction. The wall is then switched off, and the turret has to hold its last rotation.
 */
#include "game/gameplay/Look.h"

#include <gtest/gtest.h>

#include "engine/headless/Harness.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "game/gameplay/DebugDraw.h"

using engine::GameObject;
using engine::Vector3;

TEST(Look, TurnsToWhatTheMouseRayHitsAndDrawsItsForward) {
  engine::Harness h;
  GameObject* camObj = GameObject::Create("Main Camera");
  auto* cam = camObj->AddComponent<engine::Camera>();
  GameObject* wall = GameObject::Create("Wall");
  wall->transform()->SetPosition({0, 0, 20});
  wall->AddComponent<engine::BoxCollider>(Vector3(40, 40, 1));
  GameObject* turret = GameObject::Create("Turret");
  turret->transform()->SetPosition({3, -2, 5});
  turret->AddComponent<Look>();

  // Over the wall: the turret looks at the point the ray hits on its front face.
  Vector3 onWall{6, 4, 19.5f};
  Vector3 screen = cam->WorldToScreenPoint(onWall);
  engine::InputInjector::MouseMove({screen.x, screen.y});
  h.Step(2);
  // The wall is 1 thick around z = 20, so its front face lies at 19.5 and the turret at (3, -2, 5)
  // must face along (3, 6, 14.5).
  Vector3 expected = glm::normalize(onWall - turret->transform()->position());
  EXPECT_GT(glm::dot(turret->transform()->forward(), expected), 0.9999f);
  const auto& lines = DebugDraw::Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].color, DebugDraw::kGreen);
  EXPECT_NEAR(glm::length(lines[0].end - lines[0].start), 90.0f, 1e-3f);
  EXPECT_GT(glm::dot(glm::normalize(lines[0].end - lines[0].start), expected), 0.9999f);

  // Off the wall nothing is hit and the turret keeps its rotation.
  engine::Quaternion before = turret->transform()->rotation();
  wall->SetActive(false);
  h.Step(2);
  EXPECT_EQ(turret->transform()->rotation(), before);
}
