#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

// Cached world matrices: every descendant follows each move of an ancestor, whether the
// ancestor was read in between or moved again while still unread, and whether the child
// was attached before or after the ancestor last moved.
TEST(Transforms, DescendantsFollowEveryMoveOfAnAncestor) {
  engine::Harness h;
  GameObject* root = GameObject::Create("Root");
  GameObject* mid = GameObject::Create("Mid");
  GameObject* leaf = GameObject::Create("Leaf");
  mid->transform()->SetParent(root->transform(), false);
  leaf->transform()->SetParent(mid->transform(), false);
  mid->transform()->SetLocalPosition({0, 1, 0});
  leaf->transform()->SetLocalPosition({0, 0, 1});
  ExpectNear(leaf->transform()->position(), {0, 1, 1});

  // Moved twice without a read in between, then by position and rotation at once.
  root->transform()->SetPosition({5, 0, 0});
  root->transform()->SetRotation(engine::QuaternionFromEuler({0, 90, 0}));
  ExpectNear(leaf->transform()->position(), {6, 1, 0});
  root->transform()->SetPositionAndRotation({0, 0, 0}, engine::QuaternionIdentity());
  ExpectNear(mid->transform()->position(), {0, 1, 0});
  ExpectNear(leaf->transform()->position(), {0, 1, 1});

  // Only the middle one read, then the root moved: the unread leaf follows too.
  root->transform()->SetPosition({0, 0, 3});
  ExpectNear(mid->transform()->position(), {0, 1, 3});
  root->transform()->SetPosition({0, 0, 4});
  ExpectNear(leaf->transform()->position(), {0, 1, 5});

  // A read object attached under a moved, unread parent, which then moves again.
  GameObject* late = GameObject::Create("Late");
  late->transform()->SetPosition({1, 0, 0});
  ExpectNear(late->transform()->position(), {1, 0, 0});
  root->transform()->SetPosition({0, 0, 0});
  late->transform()->SetParent(leaf->transform(), false);
  root->transform()->SetPosition({0, 2, 0});
  ExpectNear(late->transform()->position(), {1, 3, 1});

  // A child placed in world space under a turned and scaled parent keeps that placement.
  root->transform()->SetLocalScale({2, 2, 2});
  root->transform()->SetRotation(engine::QuaternionFromEuler({0, 90, 0}));
  Quaternion q = engine::QuaternionFromEuler({10, 20, 30});
  late->transform()->SetPositionAndRotation({7, 8, 9}, q);
  ExpectNear(late->transform()->position(), {7, 8, 9});
  EXPECT_NEAR(std::abs(glm::dot(late->transform()->rotation(), q)), 1.0f, 1e-5f);
}

// Points taken into a parent's space are exactly what the inverse of the parent's matrix
// gives, however the parents take turns, move, or come back to a placement they had: more
// parents than the inverses kept, a parent moved by a hair, and the same placement reached
// by two transforms.
TEST(Transforms, InverseTransformPointIsTheInverseOfTheCurrentMatrix) {
  engine::Harness h;
  std::vector<engine::Transform*> parents;
  for (int i = 0; i < 7; ++i) {
    engine::Transform* t = GameObject::Create("Parent " + std::to_string(i))->transform();
    t->SetPositionAndRotation({float(i), 2.0f * i, -1.0f}, engine::QuaternionFromEuler({10.0f * i, 25, 5}));
    t->SetLocalScale({1, 1 + 0.5f * i, 1});
    parents.push_back(t);
  }
  const Vector3 p{0.25f, -3, 7.5f};
  auto expectExact = [&](const engine::Transform* t) {
    Vector3 expected(glm::inverse(t->localToWorldMatrix()) * engine::Vector4(p, 1.0f));
    EXPECT_EQ(t->InverseTransformPoint(p), expected) << t->gameObject()->name();
  };
  for (int round = 0; round < 3; ++round)
    for (engine::Transform* t : parents) expectExact(t);
  for (int i = 0; i < 4; ++i) {
    engine::Transform* t = parents[0];
    expectExact(t);
    t->SetPosition(t->position() + Vector3(i % 2 ? -1e-6f : 1e-6f, 0, 0));  // there and back by a hair
    expectExact(t);
  }
  parents[1]->SetPositionAndRotation(parents[2]->position(), parents[2]->rotation());
  parents[1]->SetLocalScale(parents[2]->localScale());
  expectExact(parents[2]);
  expectExact(parents[1]);

  // The child placed in world space under each lands where it was asked to.
  GameObject* child = GameObject::Create("Child");
  for (engine::Transform* t : parents) {
    child->transform()->SetParent(t, false);
    child->transform()->SetPosition({3, 4, 5});
    ExpectNear(child->transform()->position(), {3, 4, 5});
  }
}

// A kept Euler rotation is exactly QuaternionFromEuler of the angles asked about, whether
// they changed, came back, or differ only in the sign of a zero.
TEST(Transforms, EulerRotationCacheGivesTheRotationOfTheAnglesAskedAbout) {
  engine::EulerRotationCache cache;
  const Vector3 angles[] = {{20, 0, 0}, {20, 0, 0}, {30, 0, 0}, {20, 0, 0}, {0, -0.0f, 0}, {0, 0, 0},
                            {0, -0.0f, 0}, {-90, 400, 1e-30f}, {0, 0, 0}};
  for (Vector3 a : angles) {
    Quaternion expected = engine::QuaternionFromEuler(a);
    Quaternion got = cache.Of(a);
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << a.x << " " << a.y << " " << a.z;
  }
}
