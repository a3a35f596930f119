#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include "engine/core/Log.h"
#include "engine/physics/Internal.h"
#include "engine/physics/RayShapes.h"
#include "engine/physics/SwingTwist.h"

namespace engine {

namespace physics_detail {

namespace {

// A contact point this close (metres, negative = overlap) counts as touching. Bullet
// keeps points up to its breaking threshold (~2 cm apart), and keeps empty manifolds.
constexpr float kTouchDistance = 0.001f;

// Pairs: layers must collide both ways, never two static or kinematic objects, never
// bodies joined by a joint that excludes their collision.
struct PairFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    auto* a = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(p1->m_clientObject);
    if (!a || !b) return true;
    if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
    return a->checkCollideWith(b) && b->checkCollideWith(a);
  }
};

// The closest hit on layers of the mask. A compound body's proxy carries the layers
// of all its colliders; the collider actually hit is checked against the mask here.
struct RayCallback final : btCollisionWorld::RayResultCallback {
  const WorldImpl* impl;
  LayerMask mask;
  int childIndex = -1;
  btVector3 normal{0, 0, 0};

  RayCallback(const WorldImpl* w, LayerMask m) : impl(w), mask(m) {}

  // The collider of the object (child: of a compound) is on a layer of the mask.
  bool Wanted(const btCollisionObject* obj, int child) const {
    const Collider* c = impl->ColliderOf(obj, child);
    return c && ((LayerMask(1) << (c->gameObject()->layer() & 31)) & mask);
  }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!(LayerMask(proxy->m_collisionFilterGroup) & mask)) return false;
    auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (obj->getUserIndex() == kBodyObject && static_cast<const BodyState*>(obj->getUserPointer())->colliders.empty())
      return false;  // a body without colliders only has its placeholder shape
    return true;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    if (!Wanted(r.m_collisionObject, child)) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    childIndex = child;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

// The ray's walk of the broadphase, as Bullet's own ray test walks it, with the exact tests
// of the shapes the world builds (RayShapes.h) where Bullet runs its generic convex cast
// for each shape whose box the ray crosses (the crosshair's ray, every frame). A
// compound's children are tested one by one, each only if its layer is on the mask; an
// object with a shape of another kind goes to Bullet's test whole.
struct ExactRayWalk final : btBroadphaseRayCallback {
  btTransform fromT, toT;
  RayCallback& result;

  ExactRayWalk(const btVector3& from, const btVector3& to, RayCallback& r) : result(r) {
    fromT.setIdentity();
    fromT.setOrigin(from);
    toT.setIdentity();
    toT.setOrigin(to);
    // What the broadphase's box tests read, made as Bullet makes them.
    btVector3 dir = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = dir.dot(to - from);
  }

  static bool Exact(const btCollisionShape* s) {
    const int type = s->getShapeType();
    return type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE;
  }

  bool process(const btBroadphaseProxy* proxy) override {
    if (result.m_closestHitFraction == btScalar(0)) return false;
    auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!result.needsCollision(const_cast<btBroadphaseProxy*>(proxy))) return true;
    const btCollisionShape* shape = obj->getCollisionShape();
    const btTransform& place = obj->getWorldTransform();
    if (Exact(shape)) {
      if (result.Wanted(obj, -1)) Test(obj, shape, place, -1);
      return true;
    }
    if (shape->isCompound()) {
      const auto* compound = static_cast<const btCompoundShape*>(shape);
      bool exact = true;
      for (int i = 0; i < compound->getNumChildShapes() && exact; ++i) exact = Exact(compound->getChildShape(i));
      if (exact) {
        for (int i = 0; i < compound->getNumChildShapes(); ++i)
          if (result.Wanted(obj, i)) Test(obj, compound->getChildShape(i), place * compound->getChildTransform(i), i);
        return true;
      }
    }
    btCollisionWorld::rayTestSingle(fromT, toT, const_cast<btCollisionObject*>(obj), shape, place, result);
    return true;
  }

  void Test(const btCollisionObject* obj, const btCollisionShape* shape, const btTransform& place, int child) {
    const btVector3 a = place.invXform(fromT.getOrigin());
    const btVector3 d = (toT.getOrigin() - fromT.getOrigin()) * place.getBasis();  // into the shape's frame
    const btScalar maxT = result.m_closestHitFraction;
    btScalar t = 0;
    btVector3 n;
    bool hit = false;
    switch (shape->getShapeType()) {
      case BOX_SHAPE_PROXYTYPE:
        hit = RayBox(a, d, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), maxT, t, n);
        break;
      case SPHERE_SHAPE_PROXYTYPE:
        hit = RaySphere(a, d, static_cast<const btSphereShape*>(shape)->getRadius(), maxT, t, n);
        break;
      default: {
        const auto* capsule = static_cast<const btCapsuleShape*>(shape);
        hit = RayCapsule(a, d, capsule->getRadius(), capsule->getHalfHeight(), capsule->getUpAxis(), maxT, t, n);
        break;
      }
    }
    // The first of equally near hits stays, as with Bullet's casts.
    if (!hit || !(t < result.m_closestHitFraction)) return;
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = -1;
    info.m_triangleIndex = child;
    btCollisionWorld::LocalRayResult r(obj, child >= 0 ? &info : nullptr, (place.getBasis() * n).normalized(), t);
    result.addSingleResult(r, true);
  }
};

// Contacts alone converge in Bullet's default 10 iterations; joints (a falling rag-doll's
// knees) take 12 with a stronger error reduction. An island without joints is solved with 10.
class Solver final : public btSequentialImpulseConstraintSolver {
 public:
  btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                      btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
                      btIDebugDraw* debugDrawer, btDispatcher* dispatcher) override {
    if (numConstraints > 0)
      return btSequentialImpulseConstraintSolver::solveGroup(bodies, numBodies, manifolds, numManifolds, constraints,
                                                             numConstraints, info, debugDrawer, dispatcher);
    btContactSolverInfo contactsOnly = info;
    contactsOnly.m_numIterations = kContactIterations;
    return btSequentialImpulseConstraintSolver::solveGroup(bodies, numBodies, manifolds, numManifolds, constraints,
                                                           numConstraints, contactsOnly, debugDrawer, dispatcher);
  }
  static constexpr int kContactIterations = 10;
};

// A fast body meets what lies on its way through the predictive contact of its swept
// sphere, which the solver holds it at; Bullet's second sweep of the same motion after the
// solver (clamping the motion to the hit) only repeats that, so integration is plain.
// Predictive contacts are looked for on the bodies with continuous detection only (Bullet
// predicts every body's motion for it and drops those without).
class DynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  // Bullet works out where every body would be at the step's end before collision
  // detection, for the predictive contacts and to stretch each body's box over its motion
  // so that pairs are found ahead of a fast body. A body without continuous detection
  // meets others only where it is at the step's start (its box with the contact
  // threshold): it needs neither, and keeps its box where it is. Damping applies to all.
  void predictUnconstraintMotion(btScalar timeStep) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      if (body->isStaticOrKinematicObject()) continue;
      body->applyDamping(timeStep);
      if (body->getCcdSquareMotionThreshold() != 0)
        body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
      else
        body->setInterpolationWorldTransform(body->getWorldTransform());
    }
  }

  void createPredictiveContacts(btScalar timeStep) override {
    releasePredictiveContacts();
    fast_.clear();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
      if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0) fast_.push_back(m_nonStaticRigidBodies[i]);
    if (!fast_.empty()) createPredictiveContactsInternal(fast_.data(), int(fast_.size()), timeStep);
  }

  void integrateTransforms(btScalar timeStep) override {
    btDispatcherInfo& info = getDispatchInfo();
    const bool continuous = info.m_useContinuous;
    info.m_useContinuous = false;
    btDiscreteDynamicsWorld::integrateTransforms(timeStep);
    info.m_useContinuous = continuous;
  }

 private:
  std::vector<btRigidBody*> fast_;
};

// A rag-doll's gap at its joints is the hinges' (knees and elbows, under the torso's
// weight): its cone-twist joints (hips to chest, chest to head and arms, hips to legs) hold
// as well in 8 iterations as in the island's 12 (the rag-doll test's worst gap 4.0 cm with
// 12, 3.9 with 8, 5.8 with 5; over the fall the head's turn from the chest and the legs'
// from the hips no wider than with 20 iterations), and their rows are most of the island's.
constexpr int kConeTwistIterations = 8;

int LayerOf(const GameObject* o) { return o->layer() & (kLayerCount - 1); }

// The body's object or one of its colliders' objects is on another layer than the body
// was built with.
bool LayersChanged(const BodyState* bs) {
  if (LayerOf(bs->component->gameObject()) != bs->layer) return true;
  for (const ColliderState* cs : bs->colliders)
    if (LayerOf(cs->component->gameObject()) != cs->layer) return true;
  return false;
}

bool Moved(Vector3 a, Vector3 b) {
  Vector3 d = glm::abs(a - b);
  float tol = 1e-5f * (1.0f + std::max({std::abs(a.x), std::abs(a.y), std::abs(a.z)}));
  return d.x > tol || d.y > tol || d.z > tol;
}
// By components rather than by the dot product, whose float rounding near 1 hides turns
// below 0.16°: game code that turns a body gradually (an interpolation towards a heading)
// moves it by less than that in a frame. q and -q are the same rotation.
bool Turned(Quaternion a, Quaternion b) {
  Quaternion d = glm::dot(a, b) < 0 ? a + b : a - b;
  return std::max({std::abs(d.x), std::abs(d.y), std::abs(d.z), std::abs(d.w)}) > 4e-6f;
}

Vector3 AxisMask(RigidbodyConstraints c, RigidbodyConstraints x, RigidbodyConstraints y, RigidbodyConstraints z) {
  return {HasFlag(c, x) ? 0.0f : 1.0f, HasFlag(c, y) ? 0.0f : 1.0f, HasFlag(c, z) ? 0.0f : 1.0f};
}
Vector3 LinearMask(RigidbodyConstraints c) {
  return AxisMask(c, RigidbodyConstraints::FreezePositionX, RigidbodyConstraints::FreezePositionY,
                  RigidbodyConstraints::FreezePositionZ);
}
Vector3 AngularMask(RigidbodyConstraints c) {
  return AxisMask(c, RigidbodyConstraints::FreezeRotationX, RigidbodyConstraints::FreezeRotationY,
                  RigidbodyConstraints::FreezeRotationZ);
}

template <class T>
void EraseState(std::vector<std::unique_ptr<T>>& v, const T* s) {
  std::erase_if(v, [s](const std::unique_ptr<T>& p) { return p.get() == s; });
}

}  // namespace

// [SECTION] World

WorldImpl::WorldImpl() {
  // Bullet's pools are written through when made (by default 4,096 contact manifolds and
  // as many pair algorithms, 3.6 MB), whatever the world holds. Smaller pools; past a
  // pool's end Bullet allocates each one on its own.
  btDefaultCollisionConstructionInfo pools;
  pools.m_defaultMaxPersistentManifoldPoolSize = 1024;
  pools.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
  config = std::make_unique<btDefaultCollisionConfiguration>(pools);
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  compoundPairs = std::make_unique<CompoundPairCreateFunc>();
  compoundPairs->fallback = config->getCollisionAlgorithmCreateFunc(COMPOUND_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE);
  dispatcher->registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE, compoundPairs.get());
  // Capsules against boxes (limbs against a rag-doll's chest, a boat's hull) by their
  // nearest points rather than GJK.
  capsuleBoxPairs = std::make_unique<CapsuleBoxCreateFunc>();
  dispatcher->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, capsuleBoxPairs.get());
  dispatcher->registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, capsuleBoxPairs.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  // New pairs of the proxies that moved are found in one pass of the broadphase's own
  // collision step instead of one tree walk per moved proxy (bullets move every step).
  broadphase->m_deferedcollide = true;
  solver = std::make_unique<Solver>();
  world = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
  pairFilter = std::make_unique<PairFilter>();
  world->getPairCache()->setOverlapFilterCallback(pairFilter.get());
  world->setGravity(ToBt(gravity));
  // Static objects are few and rarely move: their boxes are refreshed when they do.
  world->setForceUpdateAllAabbs(false);
  // Joints: Bullet's default 10 iterations with its error reduction of 0.2 a step let a
  // falling rag-doll's knees part by ~7 cm under the torso (20 iterations: ~3.5 cm); 12
  // with 0.6 keep them within ~4 cm (the rag-doll test's worst gap: 6.8 / 3.5 / 4.0 cm).
  // Only islands with joints pay (Solver); contacts have their own error reduction. The
  // cone-twist joints take fewer (kConeTwistIterations).
  static_assert(kConeTwistIterations < 12);
  world->getSolverInfo().m_numIterations = 12;
  world->getSolverInfo().m_erp = 0.6f;
  // Each island is solved on its own (Bullet gathers islands into batches of 128
  // constraints): a batch with one fallen rag-doll in it took 20 iterations for every boat
  // in the batch, the whole fight of a level.
  world->getSolverInfo().m_minimumSolverBatchSize = 1;
  placeholder = std::make_unique<btSphereShape>(0.05f);
  // Bullet's hooks are process-wide; the test only reads the two shapes.
  gCompoundCompoundChildShapePairCallback = &ChildLayersCollide;  // compounds of more children
  gCompoundChildShapePairCallback = &ChildLayersCollide;
  layerMasks.fill(Physics::kAllLayers);
}

WorldImpl::~WorldImpl() {
  // Components unregister when the engine destroys their objects; whatever is left
  // (a world torn down first) is taken out of Bullet before Bullet goes.
  for (auto& js : joints) DestroyConstraint(js.get());
  for (auto& bs : bodies) RemoveFromWorld(bs.get());
  for (auto& cs : colliders) RemoveStatic(cs.get());
  for (auto& bs : bodies) bs->component->state_ = nullptr;
  for (auto& cs : colliders) cs->component->state_ = nullptr;
  for (auto& js : joints) js->component->state_ = nullptr;
  joints.clear();
  bodies.clear();
  colliders.clear();
  world.reset();
}

// [SECTION] Registration

void WorldImpl::AddBody(Rigidbody* rb) {
  auto bs = std::make_unique<BodyState>();
  bs->component = rb;
  // Its colliders join at the next step; a body nearly always has one, so its list is
  // made with the body rather than in a later frame.
  bs->colliders.reserve(1);
  btRigidBody::btRigidBodyConstructionInfo info(rb->mass(), nullptr, placeholder.get());
  bs->body = std::make_unique<btRigidBody>(info);
  bs->body->setUserPointer(bs.get());
  bs->body->setUserIndex(kBodyObject);
  bs->body->setLinearVelocity(ToBt(rb->pendingVelocity_));
  bs->body->setAngularVelocity(ToBt(rb->pendingAngularVelocity_));
  rb->state_ = bs.get();
  bodies.push_back(std::move(bs));
  writeOrderDirty = true;
  if (InJoints(rb)) jointsDirty = true;
  // Colliders below this body may have belonged to an ancestor's body or been static.
  for (auto& cs : colliders)
    if (cs->bound && cs->component->transform()->IsChildOf(rb->transform())) cs->bound = false;
  structureDirty = true;
}

void WorldImpl::RemoveBody(Rigidbody* rb) {
  BodyState* bs = rb->state_;
  if (!bs) return;
  // Only a joint on the body's object or one connected to it can hold it.
  if (bs->named || InJoints(rb)) {
    jointsDirty = true;
    for (auto& js : joints)
      if (js->a == bs || js->b == bs) {
        DestroyConstraint(js.get());
        if (js->a == bs) js->a = nullptr;
        if (js->b == bs) js->b = nullptr;
      }
  }
  RemoveFromWorld(bs);
  bs->body->setCollisionShape(placeholder.get());
  bs->compound.reset();
  rb->pendingVelocity_ = FromBt(bs->body->getLinearVelocity());
  rb->pendingAngularVelocity_ = FromBt(bs->body->getAngularVelocity());
  for (ColliderState* cs : bs->colliders) {
    cs->owner = nullptr;
    cs->bound = false;  // rebinds to an ancestor's body or becomes static
  }
  std::erase(writeOrder, bs);
  rb->state_ = nullptr;
  EraseState(bodies, bs);
  structureDirty = true;
}

void WorldImpl::AddCollider(Collider* c) {
  auto cs = std::make_unique<ColliderState>();
  cs->component = c;
  c->state_ = cs.get();
  colliders.push_back(std::move(cs));
  structureDirty = true;
}

void WorldImpl::RemoveCollider(Collider* c) {
  ColliderState* cs = c->state_;
  if (!cs) return;
  if (BodyState* owner = cs->owner) {
    DetachShapes(owner);  // Bullet may point at this collider's shape
    std::erase(owner->colliders, cs);
    owner->rebuild = true;
  }
  RemoveStatic(cs);
  c->state_ = nullptr;
  EraseState(colliders, cs);
  structureDirty = true;
}

void WorldImpl::AddJoint(Joint* j) {
  auto js = std::make_unique<JointState>();
  js->component = j;
  js->target = j->connected_.Get();
  if (js->target) ++jointTargets[js->target];
  j->state_ = js.get();
  joints.push_back(std::move(js));
  structureDirty = true;
  jointsDirty = true;
}

void WorldImpl::RemoveJoint(Joint* j) {
  JointState* js = j->state_;
  if (!js) return;
  DestroyConstraint(js);
  if (js->target) {
    auto it = jointTargets.find(js->target);
    if (it != jointTargets.end() && --it->second == 0) jointTargets.erase(it);
  }
  j->state_ = nullptr;
  EraseState(joints, js);
  structureDirty = true;
  jointsDirty = true;
}

void WorldImpl::MarkBodyChanged(BodyState* bs) {
  bs->rebuild = true;
  structureDirty = true;
  if (InJoints(bs->component)) jointsDirty = true;  // a joint is wanted while one of its bodies is dynamic
}

bool WorldImpl::InJoints(const Rigidbody* rb) const {
  return rb->gameObject()->GetComponent<Joint>() != nullptr || jointTargets.contains(rb);
}

void WorldImpl::MarkColliderDirty(ColliderState* cs) {
  cs->shapeDirty = true;
  if (cs->owner) cs->owner->rebuild = true;
  structureDirty = true;
}

// [SECTION] Structure: owners, shapes, bodies, joints

BodyState* WorldImpl::FindOwner(Collider* c) const {
  for (Transform* t = c->transform(); t; t = t->parent())
    if (Rigidbody* rb = t->gameObject()->GetComponent<Rigidbody>(); rb && rb->state_) return rb->state_;
  return nullptr;
}

void WorldImpl::Bind(ColliderState* cs) {
  cs->bound = true;
  BodyState* owner = FindOwner(cs->component);
  if (owner == cs->owner && (owner || cs->staticObject)) return;
  if (cs->owner) {
    DetachShapes(cs->owner);
    std::erase(cs->owner->colliders, cs);
    cs->owner->rebuild = true;
  }
  RemoveStatic(cs);
  cs->owner = owner;
  if (owner) {
    owner->colliders.push_back(cs);
    owner->rebuild = true;
  }
}

void WorldImpl::DetachShapes(BodyState* bs) {
  RemoveFromWorld(bs);
  bs->body->setCollisionShape(placeholder.get());
  bs->compound.reset();
  bs->direct = false;
}

void WorldImpl::BuildShape(ColliderState* cs) {
  const Collider* c = cs->component;
  Vector3 s = glm::abs(c->transform()->lossyScale());
  cs->builtScale = c->transform()->lossyScale();
  cs->shapeDirty = false;
  switch (c->shape()) {
    case ColliderShape::Box: {
      Vector3 half = glm::max(glm::abs(c->size_) * s * 0.5f, Vector3(1e-4f));
      auto box = std::make_unique<btBoxShape>(ToBt(half));
      // Bullet keeps the margin inside the box: thin boxes need a thinner one.
      box->setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
      cs->shape = std::move(box);
      break;
    }
    case ColliderShape::Sphere:
      cs->shape = std::make_unique<btSphereShape>(std::max(1e-4f, c->radius_ * std::max({s.x, s.y, s.z})));
      break;
    case ColliderShape::Capsule: {
      int axis = std::clamp(c->direction_, 0, 2);
      float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
      float r = std::max(1e-4f, c->radius_ * across);
      float cylinder = std::max(0.0f, c->height_ * s[axis] - 2 * r);
      if (axis == 0)
        cs->shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
      else if (axis == 2)
        cs->shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
      else
        cs->shape = std::make_unique<btCapsuleShape>(r, cylinder);
      break;
    }
  }
}

void WorldImpl::ColliderFrame(const Collider* c, Vector3& position, Quaternion& rotation) const {
  const Transform* t = c->transform();
  rotation = t->rotation();
  position = t->position() + rotation * (c->center() * t->lossyScale());
}

// The layers of its colliders (of its own object without any: a body that collides with nothing).
LayerMask WorldImpl::GroupOf(const BodyState* bs) const {
  LayerMask group = 0;
  for (const ColliderState* cs : bs->colliders) group |= LayerMask(1) << LayerOf(cs->component->gameObject());
  return group ? group : LayerMask(1) << bs->layer;
}

void WorldImpl::AddToWorld(BodyState* bs) {
  if (bs->inWorld) return;
  // The layers any of its colliders collide with; each pair of colliders is tested by
  // their own layers when the bodies meet (ChildLayersCollide).
  LayerMask mask = 0;
  for (const ColliderState* cs : bs->colliders) mask |= layerMasks[size_t(LayerOf(cs->component->gameObject()))];
  world->addRigidBody(bs->body.get(), int(GroupOf(bs)), int(mask));
  bs->inWorld = true;
  if (bs->jointed) constraintsDirty = true;
  worldBodies.push_back(bs);
  writeOrderDirty = true;
}

void WorldImpl::RemoveFromWorld(BodyState* bs) {
  if (!bs->inWorld) return;
  std::vector<JointState*> attached = bs->joints;  // DestroyConstraint edits the list
  for (JointState* js : attached) DestroyConstraint(js);
  if (!attached.empty() || bs->jointed) constraintsDirty = true;
  world->removeRigidBody(bs->body.get());
  bs->inWorld = false;
  std::erase(worldBodies, bs);
  writeOrderDirty = true;
}

void WorldImpl::RebuildBody(BodyState* bs) {
  Rigidbody* rb = bs->component;
  btRigidBody& body = *bs->body;
  DetachShapes(bs);
  bs->rebuild = false;
  bs->layer = LayerOf(rb->gameObject());
  for (ColliderState* cs : bs->colliders) {
    if (cs->shapeDirty || !cs->shape) BuildShape(cs);
    cs->layer = LayerOf(cs->component->gameObject());
    cs->shape->setUserIndex(cs->layer);
    cs->shape->setUserIndex2(int(layerMasks[size_t(cs->layer)]));
  }

  // Shape: the single centred collider itself (continuous detection needs a convex
  // shape), or a compound of all of them placed relative to the body.
  const GameObject* own = rb->gameObject();
  bs->direct = bs->colliders.size() == 1 && bs->colliders[0]->component->gameObject() == own &&
               bs->colliders[0]->component->center() == Vector3(0);
  Vector3 bodyPos = rb->transform()->position();
  Quaternion bodyRot = rb->transform()->rotation();
  btCollisionShape* shape = placeholder.get();
  if (bs->direct) {
    shape = bs->colliders[0]->shape.get();
  } else if (!bs->colliders.empty()) {
    // With their children in a tree, two compound bodies (boats with their gunmen) meet
    // through one walk of both trees instead of one nested compound test per child.
    bs->compound = std::make_unique<btCompoundShape>(true, int(bs->colliders.size()));
    Quaternion inv = glm::inverse(bodyRot);
    for (ColliderState* cs : bs->colliders) {
      Vector3 p;
      Quaternion q;
      ColliderFrame(cs->component, p, q);
      cs->placedPosition = inv * (p - bodyPos);
      cs->placedRotation = glm::normalize(inv * q);
      bs->compound->addChildShape(ToBt(cs->placedPosition, cs->placedRotation), cs->shape.get());
    }
    shape = bs->compound.get();
  }
  body.setCollisionShape(shape);

  // Mass and flags.
  const bool kinematic = rb->isKinematic();
  int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
  if (kinematic) {
    body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setMassProps(0, btVector3(0, 0, 0));
    body.setActivationState(DISABLE_DEACTIVATION);
  } else {
    body.setCollisionFlags(flags);
    float m = std::max(rb->mass(), 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (bs->colliders.empty())
      placeholder->calculateLocalInertia(m, inertia);
    else
      shape->calculateLocalInertia(m, inertia);
    body.setMassProps(m, inertia);
    // Bullet's defaults (0.8 m/s, 1 rad/s) put slow swings and slides to sleep mid-way.
    body.setSleepingThresholds(0.05f, 0.05f);
    body.forceActivationState(ACTIVE_TAG);
    body.activate(true);
  }
  body.updateInertiaTensor();
  if (bs->zeroVelocityOnRebuild) {
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    bs->zeroVelocityOnRebuild = false;
  }

  RigidbodyConstraints c = rb->constraints();
  body.setLinearFactor(ToBt(LinearMask(c)));
  body.setAngularFactor(ToBt(AngularMask(c)));
  int bodyFlags = body.getFlags();
  // Gyroscopic terms bypass the angular factor: bodies with a frozen turn go without.
  if ((std::uint32_t(c) & std::uint32_t(RigidbodyConstraints::FreezeRotation)) != 0)
    bodyFlags &= ~(BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD |
                   BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT);
  else
    bodyFlags |= BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
  if (rb->useGravity())
    bodyFlags &= ~BT_DISABLE_WORLD_GRAVITY;
  else
    bodyFlags |= BT_DISABLE_WORLD_GRAVITY;
  body.setFlags(bodyFlags);
  body.setGravity(rb->useGravity() ? ToBt(gravity) : btVector3(0, 0, 0));

  // Continuous detection: sweep a sphere a little smaller than the shape.
  float ccd = 0;
  if (!kinematic && bs->direct && rb->collisionDetection() == CollisionDetectionMode::Continuous) {
    const btCollisionShape* s = bs->colliders[0]->shape.get();
    btVector3 lo, hi;
    s->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 half = (hi - lo) * 0.5f;
    ccd = std::min({half.x(), half.y(), half.z()});
  }
  body.setCcdMotionThreshold(ccd);
  body.setCcdSweptSphereRadius(0.8f * ccd);

  // The object is where the body is: a rebuild never moves it.
  btTransform t = ToBt(bodyPos, bodyRot);
  body.setWorldTransform(t);
  body.setInterpolationWorldTransform(t);
  bs->written = false;
  bs->appliedDt = -1;
}

void WorldImpl::UpdateMembership(BodyState* bs, bool want) {
  if (want)
    AddToWorld(bs);
  else
    RemoveFromWorld(bs);
}

void WorldImpl::SyncStatic(ColliderState* cs) {
  if (cs->shapeDirty || !cs->shape) {
    RemoveStatic(cs);
    BuildShape(cs);
  }
  if (!cs->staticObject) {
    cs->staticObject = std::make_unique<btCollisionObject>();
    cs->staticObject->setCollisionShape(cs->shape.get());
    cs->staticObject->setUserPointer(cs);
    cs->staticObject->setUserIndex(kStaticObject);
    cs->staticObject->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
  }
  Vector3 p;
  Quaternion q;
  ColliderFrame(cs->component, p, q);
  int layer = LayerOf(cs->component->gameObject());
  if (cs->staticInWorld && layer != cs->layer) {
    world->removeCollisionObject(cs->staticObject.get());
    cs->staticInWorld = false;
  }
  cs->layer = layer;
  cs->shape->setUserIndex(layer);
  cs->shape->setUserIndex2(int(layerMasks[size_t(layer)]));
  if (!cs->staticInWorld) {
    cs->staticObject->setWorldTransform(ToBt(p, q));
    world->addCollisionObject(cs->staticObject.get(), int(LayerMask(1) << layer), int(layerMasks[layer]));
    cs->staticInWorld = true;
  } else if (Moved(p, cs->placedPosition) || Turned(q, cs->placedRotation)) {
    cs->staticObject->setWorldTransform(ToBt(p, q));
    world->updateSingleAabb(cs->staticObject.get());
  }
  cs->placedPosition = p;
  cs->placedRotation = q;
}

void WorldImpl::RemoveStatic(ColliderState* cs) {
  if (cs->staticInWorld) world->removeCollisionObject(cs->staticObject.get());
  cs->staticInWorld = false;
  cs->staticObject.reset();
}

void WorldImpl::DestroyConstraint(JointState* js) {
  if (!js->constraint) return;
  if (js->inWorld) world->removeConstraint(js->constraint.get());
  js->inWorld = false;
  if (js->a) std::erase(js->a->joints, js);
  if (js->b) std::erase(js->b->joints, js);
  js->constraint.reset();
}

void WorldImpl::SyncJoints() {
  jointsDirty = false;
  constraintsDirty = true;
  for (auto& jsp : joints) {
    JointState* js = jsp.get();
    Joint* j = js->component;
    Rigidbody* own = j->GetComponent<Rigidbody>();
    BodyState* a = own ? own->state_ : nullptr;
    Rigidbody* other = j->connected_.Get();
    BodyState* b = other ? other->state_ : nullptr;
    bool complete = a && (j->def_.connectedBody == nullptr || b) && a != b;
    if (js->constraint && (js->a != a || js->b != b)) DestroyConstraint(js);
    js->a = a;
    js->b = b;
    js->wanted = complete && (!a->component->isKinematic() || (b && !b->component->isKinematic()));
    if (!js->wanted) DestroyConstraint(js);
  }
  for (auto& bs : bodies) bs->jointed = bs->named = false;
  for (auto& js : joints) {
    if (js->a) js->a->named = true;
    if (js->b) js->b->named = true;
    if (js->wanted) {
      js->a->jointed = true;
      if (js->b) js->b->jointed = true;
    }
  }
}

void WorldImpl::SyncStructure() {
  if (!structureDirty && !filtersDirty) return;
  structureDirty = false;
  if (filtersDirty) ResetFilters();
  BindColliders();
  if (jointsDirty) SyncJoints();
  SyncBodies();
  SyncStatics();
  if (constraintsDirty) AddConstraints();
}

// Changed layer filters: every body is rebuilt and every static re-added with the new masks.
void WorldImpl::ResetFilters() {
  filtersDirty = false;
  for (auto& bs : bodies) bs->rebuild = true;
  for (auto& cs : colliders)
    if (cs->staticInWorld) {
      world->removeCollisionObject(cs->staticObject.get());
      cs->staticInWorld = false;
    }
}

void WorldImpl::BindColliders() {
  for (auto& cs : colliders)
    if (!cs->bound) Bind(cs.get());
}

// Rebuilds what changed and puts each body in the world while it has colliders, is
// dynamic or is held by a wanted joint.
void WorldImpl::SyncBodies() {
  for (auto& bsp : bodies) {
    BodyState* bs = bsp.get();
    bool want = !bs->component->isKinematic() || !bs->colliders.empty() || bs->jointed;
    // Layers are followed for the bodies in the world (FollowLayers); one coming in takes its own.
    if (want && !bs->inWorld && LayersChanged(bs)) bs->rebuild = true;
    if (bs->rebuild) RebuildBody(bs);
    UpdateMembership(bs, want);
  }
}

void WorldImpl::SyncStatics() {
  for (auto& cs : colliders)
    if (!cs->owner) SyncStatic(cs.get());
}

// Constraints whose bodies are both in the world.
void WorldImpl::AddConstraints() {
  constraintsDirty = false;
  for (auto& jsp : joints) {
    JointState* js = jsp.get();
    if (!js->wanted || !js->a->inWorld || (js->b && !js->b->inWorld)) continue;
    if (!js->constraint) BuildConstraint(js);
    if (js->inWorld) continue;
    world->addConstraint(js->constraint.get(), !js->component->def_.enableCollision);
    js->inWorld = true;
    if (!js->component->def_.enableCollision && js->b) {
      // A pair found before the joint existed would keep its contacts.
      btBroadphaseProxy* pa = js->a->body->getBroadphaseHandle();
      btBroadphaseProxy* pb = js->b->body->getBroadphaseHandle();
      if (pa && pb) world->getPairCache()->removeOverlappingPair(pa, pb, dispatcher.get());
    }
    js->a->body->activate(true);
    if (js->b) js->b->body->activate(true);
  }
}

void WorldImpl::BuildConstraint(JointState* js) {
  const Joint* j = js->component;
  const JointDef& d = j->def_;
  btTransform fa = ToBt(j->anchorInOwn_, j->basisInOwn_);
  btTransform fb = ToBt(j->anchorInConnected_, j->basisInConnected_);
  btRigidBody& ra = *js->a->body;
  btRigidBody& rbB = js->b ? *js->b->body : btTypedConstraint::getFixedBody();
  switch (d.type) {
    case JointType::Point:
      js->constraint = std::make_unique<btPoint2PointConstraint>(ra, rbB, fa.getOrigin(), fb.getOrigin());
      break;
    case JointType::Hinge: {
      auto h = std::make_unique<btHingeConstraint>(ra, rbB, fa, fb, false);
      h->setLimit(glm::radians(d.lowAngleDegrees), glm::radians(d.highAngleDegrees));
      js->constraint = std::move(h);
      break;
    }
    case JointType::ConeTwist: {
      auto c = std::make_unique<SwingTwistConstraint>(ra, rbB, fa, fb, glm::radians(d.swingLimitDegrees),
                                                      glm::radians(d.twistLimitDegrees));
      c->setOverrideNumSolverIterations(kConeTwistIterations);
      js->constraint = std::move(c);
      break;
    }
  }
  js->a->joints.push_back(js);
  if (js->b) js->b->joints.push_back(js);
}

// [SECTION] Step

void WorldImpl::SyncTransforms(float dt) {
  RecheckOwners();
  for (auto& csp : colliders) {
    ColliderState* cs = csp.get();
    if (cs->bound && Moved(cs->component->transform()->lossyScale(), cs->builtScale)) MarkColliderDirty(cs);
    if (!cs->bound) structureDirty = true;
  }
  FollowLayers();
  SyncStructure();
  for (BodyState* bs : worldBodies) {
    PlaceBody(bs);
    if (bs->compound) PlaceCompoundChildren(bs);
    ApplyForces(bs, dt);
  }
  PlaceStatics();
}

// Colliders whose owner may have changed with the hierarchy: children of a body that
// left its subtree or gained a body in between, statics now under a body. Bodies coming
// and going unbind their colliders themselves, so only a changed hierarchy needs this.
void WorldImpl::RecheckOwners() {
  const std::uint64_t version = Transform::HierarchyVersion();
  if (version == ownersCheckedAt) return;
  ownersCheckedAt = version;
  for (auto& csp : colliders) {
    ColliderState* cs = csp.get();
    Collider* c = cs->component;
    if (!cs->owner) {
      if (cs->bound && FindOwner(c)) cs->bound = false;
      continue;
    }
    const Transform* bodyT = cs->owner->component->transform();
    bool still = false;
    for (const Transform* p = c->transform(); p; p = p->parent()) {
      if (p == bodyT) {
        still = true;
        break;
      }
      if (Rigidbody* rb = p->gameObject()->GetComponent<Rigidbody>(); rb && rb->state_) break;
    }
    if (!still) cs->bound = false;
  }
}

void WorldImpl::FollowLayers() {
  for (BodyState* bs : worldBodies)
    if (LayersChanged(bs)) {
      bs->rebuild = true;
      structureDirty = true;
    }
}

// A kinematic body follows its object; a dynamic one is teleported only when game code
// moved its object since the last step wrote it.
void WorldImpl::PlaceBody(BodyState* bs) {
  Rigidbody* rb = bs->component;
  btRigidBody& body = *bs->body;
  Vector3 p = rb->transform()->position();
  Quaternion q = rb->transform()->rotation();
  if (rb->isKinematic()) {
    // Bullet derives the kinematic velocity from the last step's placement.
    body.setWorldTransform(ToBt(p, q));
  } else if (!bs->written || Moved(p, bs->writtenPosition) || Turned(q, bs->writtenRotation)) {
    btTransform t = ToBt(p, q);
    body.setWorldTransform(t);
    body.setInterpolationWorldTransform(t);
    body.activate(true);
  }
  bs->stepStartPosition = p;
}

// Children on other objects move with their objects relative to the body.
void WorldImpl::PlaceCompoundChildren(BodyState* bs) {
  Rigidbody* rb = bs->component;
  Vector3 p = rb->transform()->position();
  Quaternion inv = glm::inverse(rb->transform()->rotation());
  bool changed = false;
  for (size_t i = 0; i < bs->colliders.size(); ++i) {
    ColliderState* cs = bs->colliders[i];
    if (cs->component->gameObject() == rb->gameObject()) continue;
    Vector3 cp;
    Quaternion cq;
    ColliderFrame(cs->component, cp, cq);
    Vector3 lp = inv * (cp - p);
    Quaternion lq = glm::normalize(inv * cq);
    if (Moved(lp, cs->placedPosition) || Turned(lq, cs->placedRotation)) {
      cs->placedPosition = lp;
      cs->placedRotation = lq;
      bs->compound->updateChildTransform(int(i), ToBt(lp, lq), false);
      changed = true;
    }
  }
  if (changed) {
    bs->compound->recalculateLocalAabb();
    world->updateSingleAabb(bs->body.get());
  }
}

// Drag, and the forces accumulated since the last step; a kinematic body drops them.
void WorldImpl::ApplyForces(BodyState* bs, float dt) {
  Rigidbody* rb = bs->component;
  btRigidBody& body = *bs->body;
  if (rb->isKinematic()) {
    rb->force_ = rb->torque_ = rb->impulse_ = rb->angularImpulse_ = Vector3(0);
    return;
  }
  // Drag: the velocity is divided by (1 + drag × dt) each step; Bullet's damping
  // multiplies by (1 - damping)^dt, so convert.
  if (rb->drag() != bs->appliedDrag || rb->angularDrag() != bs->appliedAngularDrag || dt != bs->appliedDt) {
    auto convert = [dt](float drag) {
      float perStep = 1.0f / (1.0f + std::max(0.0f, drag) * dt);
      return std::clamp(1.0f - std::pow(perStep, 1.0f / dt), 0.0f, 1.0f);
    };
    body.setDamping(convert(rb->drag()), convert(rb->angularDrag()));
    bs->appliedDrag = rb->drag();
    bs->appliedAngularDrag = rb->angularDrag();
    bs->appliedDt = dt;
  }
  // Accumulated forces become velocity changes here, masked by the frozen axes
  // (Bullet's own torque integration would leak through the inertia tensor).
  Vector3 linear = rb->force_ * dt + rb->impulse_;
  Vector3 angular = rb->torque_ * dt + rb->angularImpulse_;
  rb->force_ = rb->torque_ = rb->impulse_ = rb->angularImpulse_ = Vector3(0);
  if (linear != Vector3(0) || angular != Vector3(0)) {
    body.updateInertiaTensor();
    btVector3 dv = ToBt(linear) * body.getInvMass() * body.getLinearFactor();
    btVector3 dw = (body.getInvInertiaTensorWorld() * ToBt(angular)) * body.getAngularFactor();
    body.setLinearVelocity(body.getLinearVelocity() + dv);
    body.setAngularVelocity(body.getAngularVelocity() + dw);
    body.activate(true);
  }
}

void WorldImpl::PlaceStatics() {
  for (auto& cs : colliders)
    if (!cs->owner && cs->staticInWorld) SyncStatic(cs.get());
}

// Parents first, so a child body's placement is the last word on its object: the bodies in
// the world by their number of ancestors, in the order they came in among equals (one pass
// per depth, which needs no scratch memory). Ordered again only when the bodies in the
// world or the hierarchy changed.
void WorldImpl::SortWriteOrder() {
  const std::uint64_t version = Transform::HierarchyVersion();
  if (!writeOrderDirty && version == writeOrderSortedAt) return;
  writeOrderDirty = false;
  writeOrderSortedAt = version;
  int deepest = 0;
  for (BodyState* bs : worldBodies) {
    int depth = 0;
    for (const Transform* t = bs->component->transform()->parent(); t; t = t->parent()) ++depth;
    bs->depth = depth;
    deepest = std::max(deepest, depth);
  }
  writeOrder.clear();
  for (int depth = 0; depth <= deepest; ++depth)
    for (BodyState* bs : worldBodies)
      if (bs->depth == depth) writeOrder.push_back(bs);
}

void WorldImpl::WriteBack() {
  SortWriteOrder();
  for (BodyState* bs : writeOrder) {
    Rigidbody* rb = bs->component;
    if (!bs->inWorld || rb->isKinematic()) continue;
    btRigidBody& body = *bs->body;
    if (bs->written && !body.isActive()) continue;
    btTransform t = body.getWorldTransform();
    Vector3 p = FromBt(t.getOrigin());
    Quaternion q = glm::normalize(FromBt(t.getRotation()));
    RigidbodyConstraints c = rb->constraints();
    Vector3 lin = LinearMask(c);
    if (lin != Vector3(1)) {
      // Frozen coordinates stay exactly where the step found them.
      Vector3 v = FromBt(body.getLinearVelocity());
      for (int i = 0; i < 3; ++i)
        if (lin[i] == 0) {
          p[i] = bs->stepStartPosition[i];
          v[i] = 0;
        }
      body.setLinearVelocity(ToBt(v));
      t.setOrigin(ToBt(p));
      body.setWorldTransform(t);
      body.setInterpolationWorldTransform(t);
    }
    Vector3 ang = AngularMask(c);
    if (ang != Vector3(1)) body.setAngularVelocity(body.getAngularVelocity() * ToBt(ang));
    rb->transform()->SetPositionAndRotation(p, q);
    bs->written = true;
    bs->writtenPosition = p;
    bs->writtenRotation = q;
  }
}

Collider* WorldImpl::ColliderOf(const btCollisionObject* obj, int childIndex) const {
  if (obj->getUserIndex() == kStaticObject) return static_cast<const ColliderState*>(obj->getUserPointer())->component;
  if (obj->getUserIndex() != kBodyObject) return nullptr;
  const auto* bs = static_cast<const BodyState*>(obj->getUserPointer());
  if (bs->colliders.empty()) return nullptr;
  if (bs->direct || childIndex < 0 || childIndex >= int(bs->colliders.size())) return bs->colliders[0]->component;
  return bs->colliders[size_t(childIndex)]->component;
}

Collider* WorldImpl::ColliderAt(const btCollisionObject* obj, int childIndex, const btVector3& point) const {
  if (childIndex >= 0 || obj->getUserIndex() != kBodyObject) return ColliderOf(obj, childIndex);
  const auto* bs = static_cast<const BodyState*>(obj->getUserPointer());
  if (bs->direct || !bs->compound || bs->colliders.size() < 2) return ColliderOf(obj, childIndex);
  const btCompoundShape& compound = *bs->compound;
  const btTransform& world = obj->getWorldTransform();
  int best = 0;
  btScalar bestDistance = BT_LARGE_FLOAT;
  for (int i = 0; i < compound.getNumChildShapes() && i < int(bs->colliders.size()); ++i) {
    btVector3 lo, hi;
    compound.getChildShape(i)->getAabb(world * compound.getChildTransform(i), lo, hi);
    btVector3 nearest = point;
    nearest.setMax(lo);
    nearest.setMin(hi);
    btScalar d = nearest.distance2(point);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return bs->colliders[size_t(best)]->component;
}

namespace {
// The collider's side of a contact is delivered to its object and to its body's object.
bool MayHear(const Collider& c) {
  if (c.gameObject()->MayHearCollisions()) return true;
  const Rigidbody* body = c.attachedRigidbody();
  return body && body->gameObject()->MayHearCollisions();
}
}  // namespace

void WorldImpl::CollectContacts() {
  // Only pairs with a side that may hear them are kept: boats pressing on boats in a crowd
  // make most of the contacts, and nothing on them listens.
  contacts.clear();
  const int n = dispatcher->getNumManifolds();
  for (int m = 0; m < n; ++m) {
    btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
    const btCollisionObject* o0 = manifold->getBody0();
    const btCollisionObject* o1 = manifold->getBody1();
    for (int i = 0; i < manifold->getNumContacts(); ++i) {
      const btManifoldPoint& pt = manifold->getContactPoint(i);
      // A fast body's hit within the step leaves a speculative contact that still shows
      // the distance at the step's start; the solver pushing on it means they met.
      if (pt.getDistance() > kTouchDistance && !(pt.getAppliedImpulse() > 0)) continue;
      Collider* a = ColliderAt(o0, pt.m_index0, pt.getPositionWorldOnA());
      Collider* b = ColliderAt(o1, pt.m_index1, pt.getPositionWorldOnB());
      if (!a || !b || a == b || (!MayHear(*a) && !MayHear(*b))) continue;
      Vector3 point = (FromBt(pt.getPositionWorldOnA()) + FromBt(pt.getPositionWorldOnB())) * 0.5f;
      auto velocityAt = [&point](const btCollisionObject* o) {
        const btRigidBody* body = btRigidBody::upcast(o);
        if (!body) return Vector3(0);
        return FromBt(body->getVelocityInLocalPoint(ToBt(point) - body->getCenterOfMassPosition()));
      };
      contacts.push_back({a, b, point, FromBt(pt.m_normalWorldOnB), velocityAt(o0), velocityAt(o1)});
    }
  }
  // One contact per collider pair, whichever manifold and point reports it first: the
  // pairs sorted with their order of coming, each pair's later ones dropped.
  contactOrder.clear();
  for (size_t i = 0; i < contacts.size(); ++i) {
    const Collider* a = contacts[i].a.Get();
    const Collider* b = contacts[i].b.Get();
    if (std::less<const Collider*>()(b, a)) std::swap(a, b);
    contactOrder.push_back({a, b, i});
  }
  std::sort(contactOrder.begin(), contactOrder.end(), [](const PairAt& x, const PairAt& y) {
    return std::tie(x.a, x.b, x.index) < std::tie(y.a, y.b, y.index);
  });
  bool dropped = false;
  for (size_t i = 1; i < contactOrder.size(); ++i)
    if (contactOrder[i].a == contactOrder[i - 1].a && contactOrder[i].b == contactOrder[i - 1].b) {
      contacts[contactOrder[i].index].a = nullptr;
      dropped = true;
    }
  if (dropped) std::erase_if(contacts, [](const Contact& c) { return !c.a; });
}

namespace {
void Deliver(GameObject* to, const Collision& col) {
  // Components added by a callback wait for the next step; none is removed meanwhile.
  const size_t n = to->components().size();
  for (size_t i = 0; i < n && i < to->components().size(); ++i) ComponentHooks::CollisionStay(*to->components()[i], col);
}

// To the collider's object, then to its body's object when that is another one
// (a compound child's hit reaches the body too). A callback may destroy either side.
void DeliverSide(const Ref<Collider>& self, const Ref<Collider>& other, const Ref<Rigidbody>& body,
                 const Collision& col) {
  GameObject* receiver = self->gameObject();
  Deliver(receiver, col);
  if (body && self && other && body->gameObject() != receiver) Deliver(body->gameObject(), col);
}
}  // namespace

void WorldImpl::DispatchContacts() {
  // The list is ours: callbacks may disable colliders, destroy objects or add bodies.
  dispatching.swap(contacts);
  for (const Contact& c : dispatching) {
    Collider* a = c.a.Get();
    Collider* b = c.b.Get();
    if (!a || !b || !a->isActiveAndEnabled() || !b->isActiveAndEnabled()) continue;
    Ref<Rigidbody> bodyA = a->attachedRigidbody();
    Ref<Rigidbody> bodyB = b->attachedRigidbody();
    Collision toA{b->gameObject(), c.point, c.normalOnB, c.velocityB - c.velocityA};
    DeliverSide(c.a, c.b, bodyA, toA);
    a = c.a.Get();
    b = c.b.Get();
    if (!a || !b || !b->isActiveAndEnabled()) continue;
    Collision toB{a->gameObject(), c.point, -c.normalOnB, c.velocityA - c.velocityB};
    DeliverSide(c.b, c.a, bodyB, toB);
  }
  dispatching.clear();
}

void WorldImpl::Step(float dt) {
  if (dt <= 0) return;
  SyncTransforms(dt);
  world->stepSimulation(dt, 0, dt);
  WriteBack();
  CollectContacts();
}

bool WorldImpl::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, LayerMask mask) {
  hit = RaycastHit{};
  float len = glm::length(direction);
  Vector3 unit = len > 1e-12f ? direction / len : Vector3(0);
  hit.distance = maxDistance;
  hit.point = std::isfinite(maxDistance) ? origin + unit * maxDistance : origin;
  if (len <= 1e-12f || !(maxDistance > 0)) return false;
  SyncStructure();
  float cast = std::min(maxDistance, Physics::kMaxRayLength);
  btVector3 from = ToBt(origin);
  btVector3 to = ToBt(origin + unit * cast);
  RayCallback cb(this, mask);
  ExactRayWalk walk(from, to, cb);
  broadphase->rayTest(from, to, walk);
  if (!cb.hasHit()) return false;
  Collider* c = ColliderOf(cb.m_collisionObject, cb.childIndex);
  hit.collider = c;
  hit.rigidbody = c ? c->attachedRigidbody() : nullptr;
  hit.gameObject = c ? c->gameObject() : nullptr;
  hit.distance = cb.m_closestHitFraction * cast;
  hit.point = origin + unit * hit.distance;
  hit.normal = glm::normalize(FromBt(cb.normal));
  return true;
}

}  // namespace physics_detail

// [SECTION] PhysicsWorld and Physics

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<physics_detail::WorldImpl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::PhysicsStep(float dt) {
  impl_->Step(dt);
  impl_->DispatchContacts();
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, LayerMask layerMask) {
  return PhysicsWorld::Current().Impl().Raycast(origin, direction, hit, maxDistance, layerMask);
}
bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, LayerMask layerMask) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, layerMask);
}

namespace {
bool ValidLayer(int layer) {
  if (layer >= 0 && layer < kLayerCount) return true;
  Log::Warning("Physics: layer " + std::to_string(layer) + " is outside 0..31");
  return false;
}
}  // namespace

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  if (!ValidLayer(layerA) || !ValidLayer(layerB)) return;
  auto& impl = PhysicsWorld::Current().Impl();
  LayerMask bitA = LayerMask(1) << layerA, bitB = LayerMask(1) << layerB;
  LayerMask& a = impl.layerMasks[size_t(layerA)];
  LayerMask& b = impl.layerMasks[size_t(layerB)];
  LayerMask oldA = a, oldB = b;
  a = ignore ? (a & ~bitB) : (a | bitB);
  b = ignore ? (b & ~bitA) : (b | bitA);
  if (a != oldA || b != oldB) impl.filtersDirty = true;
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
  if (!ValidLayer(layerA) || !ValidLayer(layerB)) return false;
  return !(PhysicsWorld::Current().Impl().layerMasks[size_t(layerA)] & (LayerMask(1) << layerB));
}

LayerMask Physics::GetLayerCollisionMask(int layer) {
  if (!ValidLayer(layer)) return 0;
  return PhysicsWorld::Current().Impl().layerMasks[size_t(layer)];
}

Vector3 Physics::gravity() { return PhysicsWorld::Current().Impl().gravity; }

void Physics::SetGravity(Vector3 g) {
  auto& impl = PhysicsWorld::Current().Impl();
  impl.gravity = g;
  impl.world->setGravity(physics_detail::ToBt(g));  // bodies that use gravity follow
}

}  // namespace engine
