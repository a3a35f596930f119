/*
 * Recomputes the near and far points under a fixed mouse pixel and checks that the Test component
 * moves its Temp object to their difference, faces it, and draws one red line from near to far.
 */
#include "game/gameplay/Test.h"

#include <gtest/gtest.h>

#include "engine/headless/Harness.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "game/gameplay/DebugDraw.h"

using engine::GameObject;
using engine::Vector3;

TEST(MouseProbe, MovesTempToFarMinusNearAndDrawsTheSpanInRed) {
  engine::Harness h;
  GameObject* camObj = GameObject::Create("Main Camera");
  auto* cam = camObj->AddComponent<engine::Camera>();
  cam->nearClipPlane = 0.5f;
  cam->farClipPlane = 200.0f;
  // The camera's position cancels out of far minus near, so a camera away from the origin tells
  // that offset from a point on the ray.
  camObj->transform()->SetPosition({1, 2, 3});
  GameObject* probe = GameObject::Create("Probe");
  // The leading :: is needed because a TEST body belongs to a class derived from testing::Test,
  // whose name would be found first.
  auto* test = probe->AddComponent<::Test>();
  engine::InputInjector::MouseMove({900, 500});
  h.Step(2);
  ASSERT_TRUE(test->temp);
  EXPECT_EQ(test->temp->name(), "Temp");
  Vector3 farPoint = cam->ScreenToWorldPoint({900, 500, 200});
  Vector3 nearPoint = cam->ScreenToWorldPoint({900, 500, 0.5f});
  Vector3 d = farPoint - nearPoint;
  EXPECT_LT(glm::length(test->temp->transform()->position() - d), 1e-3f);
  Vector3 toD = glm::normalize(d - probe->transform()->position());
  EXPECT_GT(glm::dot(probe->transform()->forward(), toD), 0.9999f);
  const auto& lines = DebugDraw::Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].color, DebugDraw::kRed);
  EXPECT_LT(glm::length(lines[0].start - nearPoint), 1e-3f);
  EXPECT_LT(glm::length(lines[0].end - farPoint), 1e-2f);
}
