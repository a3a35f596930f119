// A capsule is a segment swept by its radius; Bullet's box is its inner box swept by its
// margin (the margin lies inside the box's size). Apart, their nearest points are the
// nearest points of the segment and the inner box, moved out by the radius and the
// margin, which is what GJK converges to; overlapping so far that the segment reaches the
// inner box, the pair goes through Bullet's GJK and EPA as before. One point is added to
// the pair's manifold per step and the manifold refreshed, like Bullet's convex pairs.
#include "engine/physics/CapsuleBox.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <array>
#include <new>

namespace engine::physics_detail {

btScalar NearestOnSegmentToBox(const btVector3& from, const btVector3& along, const btVector3& half,
                               btScalar& distance2) {
  // The squared distance is convex in t and, between the t where the segment crosses a
  // face's plane, a quadratic of the coordinates outside the box: its least value is on
  // one of those pieces, at the quadratic's lowest point held within the piece.
  std::array<btScalar, 8> cuts{};
  int n = 0;
  auto cut = [&](btScalar t) {  // kept in order as they come (eight at most)
    int k = n++;
    for (; k > 0 && cuts[size_t(k - 1)] > t; --k) cuts[size_t(k)] = cuts[size_t(k - 1)];
    cuts[size_t(k)] = t;
  };
  cut(0);
  cut(1);
  for (int i = 0; i < 3; ++i) {
    if (along[i] == 0) continue;
    for (btScalar plane : {-half[i], half[i]}) {
      const btScalar t = (plane - from[i]) / along[i];
      if (t > 0 && t < 1) cut(t);
    }
  }
  auto outside2 = [&](btScalar t) {
    const btVector3 p = from + along * t;
    btVector3 inside = p;
    inside.setMax(-half);
    inside.setMin(half);
    return (p - inside).length2();
  };
  btScalar bestT = 0;
  distance2 = outside2(0);
  for (int k = 0; k + 1 < n; ++k) {
    const btScalar a = cuts[size_t(k)], b = cuts[size_t(k + 1)];
    if (!(b > a)) continue;
    const btVector3 middle = from + along * ((a + b) / 2);
    btScalar curvature = 0, slope = 0;  // of the piece's quadratic, halved
    for (int i = 0; i < 3; ++i) {
      btScalar face;
      if (middle[i] > half[i])
        face = half[i];
      else if (middle[i] < -half[i])
        face = -half[i];
      else
        continue;
      curvature += along[i] * along[i];
      slope += (from[i] - face) * along[i];
    }
    const btScalar t = curvature > 0 ? std::clamp(-slope / curvature, a, b) : a;
    const btScalar d2 = outside2(t);
    if (d2 < distance2) {
      distance2 = d2;
      bestT = t;
    }
  }
  if (outside2(1) < distance2) {
    distance2 = outside2(1);
    bestT = 1;
  }
  return bestT;
}

namespace {

// Closer than this (metres) the segment is taken to reach the inner box: the direction
// between the nearest points is no longer well defined.
constexpr btScalar kReachesBox = btScalar(1e-4);

class CapsuleBoxPair final : public btActivatingCollisionAlgorithm {
 public:
  CapsuleBoxPair(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* wrap0,
                 const btCollisionObjectWrapper* wrap1)
      : btActivatingCollisionAlgorithm(ci, wrap0, wrap1) {}
  ~CapsuleBoxPair() override {
    if (manifold_) m_dispatcher->releaseManifold(manifold_);
  }

  void processCollision(const btCollisionObjectWrapper* wrap0, const btCollisionObjectWrapper* wrap1,
                        const btDispatcherInfo& info, btManifoldResult* result) override {
    // Made at the first test, as Bullet's convex pairs make theirs.
    if (!manifold_) manifold_ = m_dispatcher->getNewManifold(wrap0->getCollisionObject(), wrap1->getCollisionObject());
    result->setPersistentManifold(manifold_);

    const bool boxFirst = wrap0->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE;
    const btCollisionObjectWrapper* boxWrap = boxFirst ? wrap0 : wrap1;
    const btCollisionObjectWrapper* capsuleWrap = boxFirst ? wrap1 : wrap0;
    const auto* box = static_cast<const btBoxShape*>(boxWrap->getCollisionShape());
    const auto* capsule = static_cast<const btCapsuleShape*>(capsuleWrap->getCollisionShape());
    const btTransform& boxWorld = boxWrap->getWorldTransform();
    const btTransform& capsuleWorld = capsuleWrap->getWorldTransform();

    // The capsule's segment in the box's frame.
    const btMatrix3x3 toBox = boxWorld.getBasis().transpose();
    const btVector3 centre = toBox * (capsuleWorld.getOrigin() - boxWorld.getOrigin());
    const btVector3 halfAxis = toBox * (capsuleWorld.getBasis().getColumn(capsule->getUpAxis()) * capsule->getHalfHeight());
    const btVector3 half = box->getHalfExtentsWithoutMargin();
    btScalar distance2 = 0;
    const btScalar t = NearestOnSegmentToBox(centre - halfAxis, halfAxis * 2, half, distance2);
    const btScalar distance = btSqrt(distance2);
    if (distance < kReachesBox) {
      Penetration(wrap0, wrap1, info, result);
    } else {
      const btScalar radius = capsule->getRadius();
      const btScalar depth = distance - radius - box->getMargin();
      if (depth < manifold_->getContactBreakingThreshold() + result->m_closestPointDistanceThreshold) {
        const btVector3 onSegment = centre - halfAxis + halfAxis * 2 * t;
        btVector3 onBox = onSegment;
        onBox.setMax(-half);
        onBox.setMin(half);
        // From the box towards the capsule, in world space.
        const btVector3 normal = boxWorld.getBasis() * ((onSegment - onBox) / distance);
        if (boxFirst)
          result->addContactPoint(-normal, boxWorld(onSegment) - normal * radius, depth);
        else
          result->addContactPoint(normal, boxWorld(onBox) + normal * box->getMargin(), depth);
      }
    }
    result->refreshContactPoints();
  }

  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;
  }

  void getAllContactManifolds(btManifoldArray& manifolds) override {
    if (manifold_) manifolds.push_back(manifold_);
  }

 private:
  // The segment reaches the inner box: Bullet's GJK with its EPA for the depth.
  void Penetration(const btCollisionObjectWrapper* wrap0, const btCollisionObjectWrapper* wrap1,
                   const btDispatcherInfo& info, btManifoldResult* result) {
    const auto* shape0 = static_cast<const btConvexShape*>(wrap0->getCollisionShape());
    const auto* shape1 = static_cast<const btConvexShape*>(wrap1->getCollisionShape());
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    btGjkPairDetector gjk(shape0, shape1, &simplex, &epa);
    btGjkPairDetector::ClosestPointInput input;
    const btScalar reach = shape0->getMargin() + shape1->getMargin() + manifold_->getContactBreakingThreshold() +
                           result->m_closestPointDistanceThreshold;
    input.m_maximumDistanceSquared = reach * reach;
    input.m_transformA = wrap0->getWorldTransform();
    input.m_transformB = wrap1->getWorldTransform();
    gjk.getClosestPoints(input, *result, info.m_debugDraw);
  }

  btPersistentManifold* manifold_ = nullptr;
};

}  // namespace

btCollisionAlgorithm* CapsuleBoxCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                                     const btCollisionObjectWrapper* wrap0,
                                                                     const btCollisionObjectWrapper* wrap1) {
  void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(int(sizeof(CapsuleBoxPair)));
  return new (memory) CapsuleBoxPair(ci, wrap0, wrap1);
}

}  // namespace engine::physics_detail
