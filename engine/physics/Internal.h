#pragma once
// The Bullet side of the physics world. Only engine_physics' own sources include this
// header (it pulls in Bullet); nothing outside engine/physics may.
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/physics/CapsuleBox.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace engine::physics_detail {

inline btVector3 ToBt(Vector3 v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 FromBt(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(Quaternion q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(Vector3 p, Quaternion q) { return btTransform(ToBt(q), ToBt(p)); }

// Two colliders of compound bodies (or one and a single-shape body) meet only when their
// own layers collide: the broadphase has let the bodies' pair through by the bodies'
// layers, and a boat's gunman may sit on a layer that only bullets hit. Each collider's
// shape carries its layer and that layer's mask (user index and index 2; a shape without
// them, the placeholder, passes).
inline bool ChildLayersCollide(const btCollisionShape* a, const btCollisionShape* b) {
  const int la = a->getUserIndex(), lb = b->getUserIndex();
  if (la < 0 || lb < 0) return true;
  const auto maskA = std::uint32_t(a->getUserIndex2()), maskB = std::uint32_t(b->getUserIndex2());
  return (maskA & (std::uint32_t(1) << lb)) != 0 && (maskB & (std::uint32_t(1) << la)) != 0;
}

// Pairs of compound bodies of a few children each (boats) meet through CompoundPairs.cpp's
// algorithm; larger ones through Bullet's (`fallback`).
struct CompoundPairCreateFunc final : btCollisionAlgorithmCreateFunc {
  btCollisionAlgorithmCreateFunc* fallback = nullptr;
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                 const btCollisionObjectWrapper* wrap0,
                                                 const btCollisionObjectWrapper* wrap1) override;
};

// What a Bullet collision object's user index says its user pointer is.
enum ObjectKind : int { kBodyObject = 1, kStaticObject = 2 };

struct BodyState;

struct ColliderState {
  Collider* component = nullptr;
  BodyState* owner = nullptr;   // null: static
  bool bound = false;           // owner resolved since the collider was enabled
  std::unique_ptr<btCollisionShape> shape;  // built for builtScale
  bool shapeDirty = true;
  Vector3 builtScale{1, 1, 1};
  std::unique_ptr<btCollisionObject> staticObject;  // when static
  bool staticInWorld = false;
  int layer = 0;  // put in the world on it (static) or its shape carries it (a body's collider)
  // Last placement given to Bullet: world (static) or relative to the owner (child).
  Vector3 placedPosition{0, 0, 0};
  Quaternion placedRotation{1, 0, 0, 0};
};

struct JointState {
  Joint* component = nullptr;
  BodyState* a = nullptr;  // own body
  BodyState* b = nullptr;  // connected body; null: the world
  std::unique_ptr<btTypedConstraint> constraint;
  bool wanted = false;   // both bodies present and one of them dynamic
  bool inWorld = false;
  const Rigidbody* target = nullptr;  // the connected body when it was registered (a key of jointTargets)
};

struct BodyState {
  Rigidbody* component = nullptr;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderState*> colliders;  // compound children, in this order
  bool direct = false;   // the body uses colliders[0]'s shape itself (no compound)
  bool rebuild = true;   // shape, mass, flags or filters must be rebuilt
  bool zeroVelocityOnRebuild = false;
  bool inWorld = false;
  int layer = 0;
  int depth = 0;
  bool written = false;  // writtenPosition/Rotation hold what the last step wrote
  Vector3 writtenPosition{0, 0, 0};
  Quaternion writtenRotation{1, 0, 0, 0};
  Vector3 stepStartPosition{0, 0, 0};
  float appliedDrag = -1, appliedAngularDrag = -1, appliedDt = -1;
  std::vector<JointState*> joints;
  bool jointed = false;  // a wanted joint holds it (worked out by SyncJoints)
  bool named = false;    // a joint's state points at it (worked out by SyncJoints)
};

struct WorldImpl {
  WorldImpl();
  ~WorldImpl();

  // [SECTION] Registration (component OnEnable / OnDisable)
  void AddBody(Rigidbody* rb);
  void RemoveBody(Rigidbody* rb);
  void AddCollider(Collider* c);
  void RemoveCollider(Collider* c);
  void AddJoint(Joint* j);
  void RemoveJoint(Joint* j);
  void MarkColliderDirty(ColliderState* cs);
  // A body's mass, flags or kinematic state changed (it is rebuilt at the next step).
  void MarkBodyChanged(BodyState* bs);

  // [SECTION] Stepping
  // Binds new colliders, rebuilds changed bodies, joints and filters.
  void SyncStructure();
  // Objects to Bullet before a step: owners that the hierarchy changed, layers,
  // structure, then every body's and static's placement and the forces.
  void SyncTransforms(float dt);
  void Step(float dt);

  bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, LayerMask mask);
  Rigidbody* BodyOf(const ColliderState* cs) const { return cs->owner ? cs->owner->component : nullptr; }

  // [SECTION] Internals
  BodyState* FindOwner(Collider* c) const;
  void Bind(ColliderState* cs);
  void DetachShapes(BodyState* bs);  // out of the world, on the placeholder shape
  void BuildShape(ColliderState* cs);
  void RebuildBody(BodyState* bs);
  void UpdateMembership(BodyState* bs, bool want);
  void AddToWorld(BodyState* bs);
  void RemoveFromWorld(BodyState* bs);
  void SyncStatic(ColliderState* cs);
  void RemoveStatic(ColliderState* cs);
  void DestroyConstraint(JointState* js);
  // SyncStructure's steps, in order.
  void ResetFilters();
  void BindColliders();
  void SyncJoints();
  void SyncBodies();
  void SyncStatics();
  void AddConstraints();
  void BuildConstraint(JointState* js);
  // SyncTransforms' steps, in order.
  void RecheckOwners();
  void FollowLayers();
  void PlaceBody(BodyState* bs);
  void PlaceCompoundChildren(BodyState* bs);
  void ApplyForces(BodyState* bs, float dt);
  void PlaceStatics();
  void SortWriteOrder();
  void WriteBack();
  void CollectContacts();
  void DispatchContacts();
  Collider* ColliderOf(const btCollisionObject* obj, int childIndex) const;
  // The same, for a contact point in world space: a contact that names no compound child
  // (a fast body's predictive contact) takes the child nearest the point.
  Collider* ColliderAt(const btCollisionObject* obj, int childIndex, const btVector3& point) const;
  void ColliderFrame(const Collider* c, Vector3& position, Quaternion& rotation) const;
  LayerMask GroupOf(const BodyState* bs) const;
  // A joint may name this body (as its own or its connected one).
  bool InJoints(const Rigidbody* rb) const;

  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<CompoundPairCreateFunc> compoundPairs;
  std::unique_ptr<CapsuleBoxCreateFunc> capsuleBoxPairs;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::unique_ptr<btOverlapFilterCallback> pairFilter;
  std::unique_ptr<btSphereShape> placeholder;  // shape of bodies without colliders

  std::array<LayerMask, kLayerCount> layerMasks;
  Vector3 gravity{0, -9.81f, 0};
  bool structureDirty = true;
  bool filtersDirty = false;
  // Joints are worked out again (SyncJoints) only when one came or went or a body they
  // may name did, and put in Bullet's world (AddConstraints) only when one may be missing
  // there: most structure changes are bullets, which no joint names.
  bool jointsDirty = true;
  bool constraintsDirty = true;
  std::unordered_map<const Rigidbody*, int> jointTargets;  // connected bodies, by joints naming them
  // Transform::HierarchyVersion() when owners were last checked and the write order
  // last sorted; writeOrderDirty: the body set changed since.
  std::uint64_t ownersCheckedAt = ~std::uint64_t(0);
  std::uint64_t writeOrderSortedAt = ~std::uint64_t(0);
  bool writeOrderDirty = true;

  std::vector<std::unique_ptr<BodyState>> bodies;
  std::vector<std::unique_ptr<ColliderState>> colliders;
  std::vector<std::unique_ptr<JointState>> joints;
  std::vector<BodyState*> worldBodies;  // those in Bullet's world, in the order they came in
  std::vector<BodyState*> writeOrder;   // the same, parents before children

  struct Contact {
    Ref<Collider> a, b;
    Vector3 point;
    Vector3 normalOnB;  // from b towards a
    Vector3 velocityA, velocityB;
  };
  std::vector<Contact> contacts;
  struct PairAt {
    const Collider* a;  // the lower address
    const Collider* b;
    std::size_t index;  // in contacts
  };
  std::vector<PairAt> contactOrder;  // CollectContacts' scratch
  std::vector<Contact> dispatching;  // the list being delivered (storage kept between steps)
};

}  // namespace engine::physics_detail
