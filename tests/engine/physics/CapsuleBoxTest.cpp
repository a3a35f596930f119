// The capsule-box pair's contacts against Bullet's own convex pair (GJK, EPA when deep)
// for a table of poses, both ways round, through each dispatcher's algorithm.
#include <gtest/gtest.h>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <btBulletCollisionCommon.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/physics/CapsuleBox.h"

namespace {

using engine::physics_detail::CapsuleBoxCreateFunc;
using engine::physics_detail::NearestOnSegmentToBox;

struct Contact {
  btVector3 normalOnB, pointOnB;
  btScalar depth;
};

// One collision test of a fresh pair, object a first, in a dispatcher with or without the
// capsule-box algorithm.
class Dispatch {
 public:
  explicit Dispatch(bool capsuleBox) : dispatcher_(&config_) {
    if (!capsuleBox) return;
    dispatcher_.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, &capsuleBox_);
    dispatcher_.registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &capsuleBox_);
  }

  std::optional<Contact> Test(const btCollisionObject& a, const btCollisionObject& b) {
    btCollisionObjectWrapper wrapA(nullptr, a.getCollisionShape(), &a, a.getWorldTransform(), -1, -1);
    btCollisionObjectWrapper wrapB(nullptr, b.getCollisionShape(), &b, b.getWorldTransform(), -1, -1);
    btCollisionAlgorithm* algorithm = dispatcher_.findAlgorithm(&wrapA, &wrapB, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    btManifoldResult result(&wrapA, &wrapB);
    btDispatcherInfo info;
    algorithm->processCollision(&wrapA, &wrapB, info, &result);
    btManifoldArray manifolds;
    algorithm->getAllContactManifolds(manifolds);
    std::optional<Contact> contact;
    if (manifolds.size() == 1 && manifolds[0]->getNumContacts() > 0) {
      const btManifoldPoint& p = manifolds[0]->getContactPoint(0);
      EXPECT_EQ(manifolds[0]->getNumContacts(), 1);
      EXPECT_EQ(manifolds[0]->getBody0(), &a);
      contact = Contact{p.m_normalWorldOnB, p.getPositionWorldOnB(), p.getDistance()};
    }
    algorithm->~btCollisionAlgorithm();
    dispatcher_.freeCollisionAlgorithm(algorithm);
    return contact;
  }

 private:
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_;
  CapsuleBoxCreateFunc capsuleBox_;
};

TEST(CapsuleBox, ContactsMatchBulletsConvexPair) {
  // Box: 1 × 0.6 × 2 m with a margin of 4 cm (its inner box ±0.46, ±0.26, ±0.96), turned
  // 20° about y at (0, 1, 0); capsule: radius 0.1, 0.6 m between its ends' centres. Poses
  // in the box's frame.
  struct Case {
    const char* what;
    btVector3 centre, direction;  // the capsule's, along its axis
    int axis;                     // the capsule's own axis: 0 x, 1 y, 2 z
    bool touches;
    bool unique;  // one nearest point (else a range of them: the point is not compared)
  };
  const btVector3 corner(0.46f, 0.26f, 0.96f);
  const btVector3 diagonal = btVector3(1, 1, 1).normalized();
  const Case cases[] = {
      {"end on the top face", {0.1f, 0.69f, 0.2f}, {0, 1, 0}, 1, true, true},
      {"end 5 cm into the top face", {0.1f, 0.65f, 0.2f}, {0, 1, 0.1f}, 1, true, true},
      {"lying on the top face", {0.1f, 0.38f, 0.2f}, {1, 0, 0}, 0, true, false},
      {"across an edge", {0.552f, 0.352f, 0}, {-0.766f, 0.643f, 0}, 1, true, true},
      {"end at a corner", corner + diagonal * 0.43f, diagonal, 2, true, true},
      {"leaning on a side face", {0.615f, 0, 0.3f}, {0.1f, 1, 0}, 1, true, true},
      {"just apart, within the contact threshold", {0.1f, 0.705f, 0.2f}, {0, 1, 0}, 1, true, true},
      {"far apart", {3, 0, 0}, {0, 1, 0}, 1, false, true},
      {"the segment inside the box", {0.1f, 0.2f, 0.1f}, {1, 0, 0}, 1, true, true},
      {"end sunk past the margin", {0.1f, 0.55f, 0.2f}, {0, 1, 0.087f}, 1, true, true},
  };
  btBoxShape box(btVector3(0.5f, 0.3f, 1.0f));
  box.setMargin(0.04f);
  btCapsuleShapeX capsuleX(0.1f, 0.6f);
  btCapsuleShape capsuleY(0.1f, 0.6f);
  btCapsuleShapeZ capsuleZ(0.1f, 0.6f);
  btConvexShape* capsules[] = {&capsuleX, &capsuleY, &capsuleZ};
  Dispatch ours(true), bullets(false);
  for (const Case& c : cases) {
    btCollisionObject boxObject, capsuleObject;
    boxObject.setCollisionShape(&box);
    boxObject.setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), btRadians(20)), btVector3(0, 1, 0)));
    capsuleObject.setCollisionShape(capsules[c.axis]);
    btVector3 own(0, 0, 0);
    own[c.axis] = 1;
    const btQuaternion turn = shortestArcQuat(own, c.direction.normalized());
    capsuleObject.setWorldTransform(boxObject.getWorldTransform() * btTransform(turn, c.centre));
    for (bool boxFirst : {true, false}) {
      const btCollisionObject& a = boxFirst ? boxObject : capsuleObject;
      const btCollisionObject& b = boxFirst ? capsuleObject : boxObject;
      const std::string what = std::string(c.what) + (boxFirst ? ", box first" : ", capsule first");
      std::optional<Contact> got = ours.Test(a, b);
      std::optional<Contact> want = bullets.Test(a, b);
      ASSERT_EQ(want.has_value(), c.touches) << what << ": the case's pose";
      ASSERT_EQ(got.has_value(), c.touches) << what;
      if (!c.touches) continue;
      EXPECT_NEAR(got->depth, want->depth, 1e-3f) << what;
      EXPECT_GT(got->normalOnB.dot(want->normalOnB), 0.9995f) << what;
      if (c.unique) {
        EXPECT_LT((got->pointOnB - want->pointOnB).length(), 2e-3f) << what;
      }
      // Either way, the point lies on b's surface where the normal leaves it.
      EXPECT_NEAR((got->pointOnB - want->pointOnB).dot(want->normalOnB), 0, 1e-3f) << what;
    }
  }
}

TEST(CapsuleBox, NearestPointOfASegmentToABox) {
  struct Case {
    const char* what;
    btVector3 from, along;
    btScalar distance;
    btScalar tLow, tHigh;  // the nearest points' parameters (a range where all are as near)
  };
  const btVector3 half(1, 1, 1);
  const btScalar third = 1.0f / 3;
  const Case cases[] = {
      {"crossing the box", {-3, 0, 0}, {6, 0, 0}, 0, third, 2 * third},
      {"above, level", {-3, 2, 0}, {6, 0, 0}, 1, third, 2 * third},
      {"going away from a corner", {3, 3, 3}, {1, 1, 1}, btSqrt(12.0f), 0, 0},
      {"coming to a face", {0, 0, 5}, {0, 0, -3}, 1, 1, 1},
      {"passing an edge", {2, 2, -3}, {0, 0, 6}, btSqrt(2.0f), third, 2 * third},
      {"past a corner, slanted", {3, 0, 1.5f}, {-2, 2, 0}, btSqrt(0.75f), 0.75f, 0.75f},
      {"a point (no length)", {0, 3, 0}, {0, 0, 0}, 2, 0, 0},
  };
  for (const Case& c : cases) {
    btScalar distance2 = -1;
    const btScalar t = NearestOnSegmentToBox(c.from, c.along, half, distance2);
    EXPECT_NEAR(btSqrt(distance2), c.distance, 1e-5f) << c.what;
    EXPECT_GE(t, c.tLow - 1e-5f) << c.what;
    EXPECT_LE(t, c.tHigh + 1e-5f) << c.what;
  }
}

}  // namespace
