// Two small compound bodies (a boat: its hull and its gunman's capsule) meet through
// every pair of their children. Bullet's own compound-compound algorithm walks both
// children's trees with a stack it allocates, keeps the child pairs in a hash map, makes
// a manifold list to refresh them and checks each kept pair's boxes again after the walk:
// several allocations and walks per touching pair of boats and step, for compounds of
// one or two children. Here the pairs are an array made with the algorithm, each child
// box is worked out once per step, and a pair's algorithm lives while the two boxes
// overlap (and the children's layers collide), as in Bullet's.
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <array>
#include <new>

#include "engine/physics/Internal.h"

namespace engine::physics_detail {

namespace {

class SmallCompoundPair final : public btCollisionAlgorithm {
 public:
  SmallCompoundPair(const btCollisionAlgorithmConstructionInfo& ci, const btCompoundShape& a, const btCompoundShape& b)
      : btCollisionAlgorithm(ci) {
    Reset(a, b);
  }
  ~SmallCompoundPair() override {
    Clear();
    if (large_) Free(large_);
  }

  void processCollision(const btCollisionObjectWrapper* wrap0, const btCollisionObjectWrapper* wrap1,
                        const btDispatcherInfo& info, btManifoldResult* result) override {
    const auto& shape0 = static_cast<const btCompoundShape&>(*wrap0->getCollisionShape());
    const auto& shape1 = static_cast<const btCompoundShape&>(*wrap1->getCollisionShape());
    if (shape0.getUpdateRevision() != revision0_ || shape1.getUpdateRevision() != revision1_ ||
        shape0.getNumChildShapes() != n0_ || shape1.getNumChildShapes() != n1_)
      Reset(shape0, shape1);
    if (n0_ > kMaxChildren || n1_ > kMaxChildren) {
      // Children added since the pair was made: Bullet's algorithm takes over.
      if (!large_) {
        btCollisionAlgorithmConstructionInfo ci(m_dispatcher, 0);
        void* memory = m_dispatcher->allocateCollisionAlgorithm(int(sizeof(btCompoundCompoundCollisionAlgorithm)));
        large_ = new (memory) btCompoundCompoundCollisionAlgorithm(ci, wrap0, wrap1, false);
      }
      large_->processCollision(wrap0, wrap1, info, result);
      return;
    }

    // Each child's box once a step, when a pair of it with a child of the other body has
    // layers that collide.
    const btScalar margin = result->m_closestPointDistanceThreshold;
    const btVector3 grow(margin, margin, margin);
    std::array<btTransform, kMaxChildren> world1;
    std::array<btVector3, kMaxChildren> lo1, hi1;
    std::array<bool, kMaxChildren> placed1{};
    const btCollisionObjectWrapper* saved0 = result->getBody0Wrap();
    const btCollisionObjectWrapper* saved1 = result->getBody1Wrap();
    for (int i = 0; i < n0_; ++i) {
      const btCollisionShape* child0 = shape0.getChildShape(i);
      btTransform world0;
      btVector3 lo0, hi0;
      bool placed0 = false;
      for (int j = 0; j < n1_; ++j) {
        btCollisionAlgorithm*& algorithm = algorithms_[size_t(i * n1_ + j)];
        const btCollisionShape* child1 = shape1.getChildShape(j);
        bool overlap = ChildLayersCollide(child0, child1);
        if (overlap) {
          if (!placed0) {
            world0 = wrap0->getWorldTransform() * shape0.getChildTransform(i);
            child0->getAabb(world0, lo0, hi0);
            lo0 -= grow;
            hi0 += grow;
            placed0 = true;
          }
          if (!placed1[size_t(j)]) {
            world1[size_t(j)] = wrap1->getWorldTransform() * shape1.getChildTransform(j);
            child1->getAabb(world1[size_t(j)], lo1[size_t(j)], hi1[size_t(j)]);
            placed1[size_t(j)] = true;
          }
          overlap = TestAabbAgainstAabb2(lo0, hi0, lo1[size_t(j)], hi1[size_t(j)]);
        }
        if (!overlap) {
          if (algorithm) Free(algorithm);
          continue;
        }
        btCollisionObjectWrapper childWrap0(wrap0, child0, wrap0->getCollisionObject(), world0, -1, i);
        btCollisionObjectWrapper childWrap1(wrap1, child1, wrap1->getCollisionObject(), world1[size_t(j)], -1, j);
        if (!algorithm) algorithm = m_dispatcher->findAlgorithm(&childWrap0, &childWrap1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
        result->setBody0Wrap(&childWrap0);
        result->setBody1Wrap(&childWrap1);
        result->setShapeIdentifiersA(-1, i);
        result->setShapeIdentifiersB(-1, j);
        algorithm->processCollision(&childWrap0, &childWrap1, info, result);
      }
    }
    result->setBody0Wrap(saved0);
    result->setBody1Wrap(saved1);
  }

  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;
  }

  void getAllContactManifolds(btManifoldArray& manifolds) override {
    if (large_) large_->getAllContactManifolds(manifolds);
    for (btCollisionAlgorithm* algorithm : algorithms_)
      if (algorithm) algorithm->getAllContactManifolds(manifolds);
  }

  // Bodies of this many children or fewer each (n × n pairs) take this algorithm.
  static constexpr int kMaxChildren = 4;

 private:
  void Free(btCollisionAlgorithm*& algorithm) {
    algorithm->~btCollisionAlgorithm();
    m_dispatcher->freeCollisionAlgorithm(algorithm);
    algorithm = nullptr;
  }
  void Clear() {
    for (btCollisionAlgorithm*& algorithm : algorithms_)
      if (algorithm) Free(algorithm);
  }
  void Reset(const btCompoundShape& a, const btCompoundShape& b) {
    Clear();
    if (large_) Free(large_);
    revision0_ = a.getUpdateRevision();
    revision1_ = b.getUpdateRevision();
    n0_ = a.getNumChildShapes();
    n1_ = b.getNumChildShapes();
  }

  int revision0_ = 0, revision1_ = 0;
  int n0_ = 0, n1_ = 0;
  std::array<btCollisionAlgorithm*, kMaxChildren * kMaxChildren> algorithms_{};
  btCollisionAlgorithm* large_ = nullptr;
};

}  // namespace

btCollisionAlgorithm* CompoundPairCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                                       const btCollisionObjectWrapper* wrap0,
                                                                       const btCollisionObjectWrapper* wrap1) {
  const auto& a = static_cast<const btCompoundShape&>(*wrap0->getCollisionShape());
  const auto& b = static_cast<const btCompoundShape&>(*wrap1->getCollisionShape());
  // Larger compounds go to Bullet's algorithm with its trees.
  if (a.getNumChildShapes() > SmallCompoundPair::kMaxChildren || b.getNumChildShapes() > SmallCompoundPair::kMaxChildren)
    return fallback->CreateCollisionAlgorithm(ci, wrap0, wrap1);
  void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(int(sizeof(SmallCompoundPair)));
  return new (memory) SmallCompoundPair(ci, a, b);
}

}  // namespace engine::physics_detail
