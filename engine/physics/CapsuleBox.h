#pragma once
// A capsule against a box (a rag-doll's limbs against its chest and hips, against a
// boat's hull). Bullet meets the pair through GJK, an iterative search over the two
// shapes' support points; the closest points of a segment and a box have an exact
// answer, worked out here. Only engine_physics' sources (and its tests) include this
// header: it pulls in Bullet.
#include <btBulletCollisionCommon.h>

namespace engine::physics_detail {

// Register for (box, capsule) and (capsule, box) in a dispatcher.
struct CapsuleBoxCreateFunc final : btCollisionAlgorithmCreateFunc {
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                 const btCollisionObjectWrapper* wrap0,
                                                 const btCollisionObjectWrapper* wrap1) override;
};

// The parameter in [0, 1] of the point of the segment from + t × along nearest the box
// [-half, half] (the box's own frame), and its squared distance from the box (0: the
// segment touches or enters it).
btScalar NearestOnSegmentToBox(const btVector3& from, const btVector3& along, const btVector3& half,
                               btScalar& distance2);

}  // namespace engine::physics_detail
