/*
 * Checks that a label flips its x scale and keeps its forward axis on the main camera, even after
 * the camera moves.
 */
#include "game/gameplay/LookAtCamera.h"

#include <gtest/gtest.h>

#include "engine/headless/Harness.h"
#include "engine/render/Camera.h"

using engine::GameObject;
using engine::Vector3;

TEST(LookAtCamera, MirrorsItselfAndFollowsTheMainCamera) {
  engine::Harness h;
  GameObject* camObj = GameObject::Create("Main Camera");
  camObj->AddComponent<engine::Camera>();
  camObj->transform()->SetPosition({0, 5, -10});
  GameObject* label = GameObject::Create("Name Tag");
  label->transform()->SetPosition({4, 1, 3});
  label->AddComponent<LookAtCamera>();
  h.Step();
  EXPECT_EQ(label->transform()->localScale(), Vector3(-1, 1, 1));
  // The second position is on the label's other side, from z -10 to 8 with the label at 3, so a
  // direction kept from the first pass would fail.
  for (Vector3 camAt : {Vector3(0, 5, -10), Vector3(12, 2, 8)}) {
    camObj->transform()->SetPosition(camAt);
    h.Step();
    Vector3 toCamera = glm::normalize(camAt - label->transform()->position());
    EXPECT_GT(glm::dot(label->transform()->forward(), toCamera), 0.9999f);
  }
}
