/*
 * Checks world placement under parents, conversion between Euler angles and quaternions, aiming,
 * and lookup by name. The Harness comes first in each test, since the objects are created in its
 * engine. Expected vectors are worked out by hand and compared with a small tolerance, because
 * rotations leave rounding errors.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/headless/Harness.h"

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

namespace {
void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}
}  // namespace

TEST(Transforms, SetParentKeepingOrNotKeepingWorldPlacement) {
  engine::Harness h;
  GameObject* parent = GameObject::Create("Parent");
  parent->transform()->SetPosition({10, 0, 0});
  parent->transform()->SetEulerAngles({0, 90, 0});
  parent->transform()->SetLocalScale({2, 2, 2});

  GameObject* kept = GameObject::Create("Kept");
  kept->transform()->SetPosition({1, 2, 3});
  // Keeping the world placement means the local values must change: under a parent scaled by 2, a
  // world scale of 1 needs a local scale of 0.5.
  kept->transform()->SetParent(parent->transform(), true);
  ExpectNear(kept->transform()->position(), {1, 2, 3});
  ExpectNear(kept->transform()->lossyScale(), {1, 1, 1});

  GameObject* local = GameObject::Create("Local");
  local->transform()->SetLocalPosition({0, 0, 1});
  local->transform()->SetParent(parent->transform(), false);
  // Yaw 90 turns local +z into world +x; scale 2 doubles the offset.
  ExpectNear(local->transform()->position(), {12, 0, 0});
  ExpectNear(local->transform()->forward(), {1, 0, 0});

  parent->transform()->SetPosition({0, 0, 0});
  ExpectNear(local->transform()->position(), {2, 0, 0});  // children follow their parent
}

TEST(Transforms, EulerAnglesRoundTripAndLookAt) {
  engine::Harness h;
  const Vector3 angles[] = {{0, 0, 0}, {30, 45, 10}, {350, 200, 5}, {0, 270, 0}, {80, 10, 20}};
  for (Vector3 e : angles) {
    // The angles that come back may differ from those put in, as several triples describe one
    // rotation, so the rotations are compared instead.
    Vector3 back = engine::EulerFromQuaternion(engine::QuaternionFromEuler(e));
    Quaternion a = engine::QuaternionFromEuler(e), b = engine::QuaternionFromEuler(back);
    // A quaternion and its negation are the same rotation, so a dot product of -1 is as good as 1.
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f) << e.x << "," << e.y << "," << e.z;
  }

  GameObject* o = GameObject::Create("Looker");
  o->transform()->SetPosition({0, 0, 0});
  o->transform()->LookAt(Vector3(0, 0, -5));
  ExpectNear(o->transform()->forward(), {0, 0, -1});
  ExpectNear(o->transform()->up(), {0, 1, 0});
  // The offset has length 5, which gives the direction (0.6, 0.8, 0).
  o->transform()->LookAt(Vector3(3, 4, 0));
  ExpectNear(o->transform()->forward(), {0.6f, 0.8f, 0});
}

TEST(Transforms, FindByNameAndPath) {
  engine::Harness h;
  GameObject* root = GameObject::Create("Root");
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B");
  a->transform()->SetParent(root->transform());
  b->transform()->SetParent(a->transform());
  EXPECT_EQ(root->transform()->Find("A/B"), b->transform());
  // B is a grandchild, so a bare name is searched for below the direct children too.
  EXPECT_EQ(root->transform()->Find("B"), b->transform());
  EXPECT_EQ(root->transform()->Find("A/C"), nullptr);
  // A parent cannot become the child of its own descendant.
  root->transform()->SetParent(b->transform());
  // The refused call leaves the hierarchy as it was, with Root still at the top.
  EXPECT_EQ(root->transform()->parent(), nullptr);
}
