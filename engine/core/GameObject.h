#pragma once
// Game objects, their transforms and their components.
//
// Component hooks are called by the engine's frame driver only (see Engine.h for the
// frame order). OnCreate runs when the component first finds its object active in the
// hierarchy (at once for AddComponent on an active object; after the whole hierarchy
// is built for templates and scenes, so fields set by the builder are in place);
// OnEnable at every enabling; OnStart before its first frame. Disabled components and
// components of inactive objects get no callbacks. Deactivating an object stops the
// routines of its components; disabling a component leaves them running.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Component;
class Engine;

enum class Space { World, Self };

class Transform {
 public:
  explicit Transform(GameObject* owner) : gameObject_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject* gameObject() const { return gameObject_; }

  // [SECTION] Hierarchy
  Transform* parent() const { return parent_; }
  Transform* root();
  // worldPositionStays keeps the world position, rotation and scale; otherwise the
  // local values stay and the world placement follows the new parent.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return int(children_.size()); }
  Transform* GetChild(int index) const { return children_.at(index); }
  const std::vector<Transform*>& children() const { return children_; }
  // A descendant by name, or a path of names "a/b/c" below this transform.
  Transform* Find(std::string_view nameOrPath) const;
  bool IsChildOf(const Transform* ancestor) const;  // true for itself
  // Counts every change of any transform's parent in the process (a new parent, or
  // leaving one when destroyed): a system that derives something from the hierarchy
  // (a body's ancestors) recomputes it only when this has moved on.
  static std::uint64_t HierarchyVersion() { return hierarchyVersion_; }
  // Counts every change of any transform's list of children (a child added or gone, or
  // moved among its siblings): a walk of the trees kept from before holds while it stays.
  static std::uint64_t ChildrenVersion() { return childrenVersion_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling() { SetSiblingIndex(0); }

  // [SECTION] Placement
  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p);
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q) {
    localRotation_ = glm::normalize(q);
    MarkDirty();
  }
  // Both at once; placing a transform where it already is leaves its cached matrices.
  // Inline: the animator places every bone with it each frame, and a call passes a
  // rotation split in two registers that the callee reassembles through memory.
  void SetLocalPositionAndRotation(Vector3 p, Quaternion q) {
    q = glm::normalize(q);
    if (p == localPosition_ && q == localRotation_) return;
    localPosition_ = p;
    localRotation_ = q;
    MarkDirty();
  }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 s);
  Vector3 localEulerAngles() const { return EulerFromQuaternion(localRotation_); }
  void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(QuaternionFromEuler(degrees)); }

  Vector3 position() const { return Vector3(localToWorldMatrix()[3]); }
  void SetPosition(Vector3 p);
  // The rotations are inline for the same reason as SetLocalPositionAndRotation below.
  Quaternion rotation() const {
    Quaternion q = localRotation_;
    for (const Transform* t = parent_; t; t = t->parent_) q = t->localRotation_ * q;
    return q;
  }
  void SetRotation(Quaternion q) { SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q); }
  Vector3 eulerAngles() const { return EulerFromQuaternion(rotation()); }
  void SetEulerAngles(Vector3 degrees) { SetRotation(QuaternionFromEuler(degrees)); }
  Vector3 lossyScale() const;
  void SetPositionAndRotation(Vector3 p, Quaternion q);

  Vector3 forward() const { return rotation() * kForward; }
  Vector3 up() const { return rotation() * kUp; }
  Vector3 right() const { return rotation() * kRight; }

  void LookAt(Vector3 worldPoint, Vector3 worldUp = kUp);
  void LookAt(const Transform& target, Vector3 worldUp = kUp) { LookAt(target.position(), worldUp); }
  void Translate(Vector3 delta, Space relativeTo = Space::Self);
  void Rotate(Vector3 eulerDegrees, Space relativeTo = Space::Self);

  // Inline while the matrix is up to date: engine systems and game code read positions
  // of transforms that have not moved many times a frame (buoyancy per sample point, aims).
  const Matrix4& localToWorldMatrix() const {
    if (dirty_) UpdateWorldMatrix();
    return world_;
  }
  Matrix4 worldToLocalMatrix() const;
  Vector3 TransformPoint(Vector3 p) const;
  Vector3 InverseTransformPoint(Vector3 p) const;
  Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(Vector3 d) const { return glm::inverse(rotation()) * d; }

 private:
  friend class Engine;
  void MarkDirty();
  void UpdateWorldMatrix() const;
  void Detach();

  GameObject* gameObject_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_{0, 0, 0};
  Quaternion localRotation_{1, 0, 0, 0};
  Vector3 localScale_{1, 1, 1};
  mutable Matrix4 world_{1.0f};
  mutable bool dirty_ = true;
  static inline std::uint64_t hierarchyVersion_ = 0;
  static inline std::uint64_t childrenVersion_ = 0;
};

// What a collision-stay callback receives: the other object of the touching pair.
struct Collision {
  GameObject* gameObject = nullptr;  // the other object (valid during the call)
  Vector3 point{0, 0, 0};            // a contact point in world space
  Vector3 normal{0, 0, 0};           // pointing from the other object to this one
  Vector3 relativeVelocity{0, 0, 0};
};

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  const std::string& name() const;
  bool CompareTag(std::string_view tag) const;

  bool enabled() const { return enabledSelf_; }
  void SetEnabled(bool enabled);
  // Enabled, on an object active in the hierarchy, and not destroyed.
  bool isActiveAndEnabled() const { return live_; }

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;

  // Runs the routine up to its first wait; it belongs to this component.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& routine);
  void StopAllRoutines();

 protected:
  // OnPhysicsStep, OnUpdate, OnLateUpdate and OnCollisionStay run only on components that
  // override them: these defaults mark the component as not using the hook the first time
  // they run, and the driver passes it over from then on. An override need not call them.
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnStart() {}
  virtual void OnPhysicsStep() { unusedHooks_ |= kPhysicsStepHook; }
  virtual void OnCollisionStay(const Collision&) { unusedHooks_ |= kCollisionStayHook; }
  virtual void OnUpdate() { unusedHooks_ |= kUpdateHook; }
  virtual void OnAnimatorIK(int /*layer*/) {}
  virtual void OnAnimationEvent(std::string_view /*name*/) {}
  virtual void OnLateUpdate() { unusedHooks_ |= kLateUpdateHook; }
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class Engine;
  friend class GameObject;
  friend class RoutineScheduler;
  friend struct ComponentHooks;

  // The per-frame hooks, as bits of unusedHooks_.
  static constexpr std::uint8_t kPhysicsStepHook = 1;
  static constexpr std::uint8_t kUpdateHook = 2;
  static constexpr std::uint8_t kLateUpdateHook = 4;
  static constexpr std::uint8_t kCollisionStayHook = 8;

  GameObject* gameObject_ = nullptr;
  bool enabledSelf_ = true;
  bool created_ = false;    // OnCreate ran
  bool live_ = false;       // between OnEnable and OnDisable
  bool started_ = false;    // OnStart ran
  bool destroyed_ = false;  // OnDestroy ran or is running
  std::uint8_t unusedHooks_ = 0;  // per-frame hooks this component does not override
  int routineCount_ = 0;
  std::uint64_t order_ = 0;  // when the engine took it in: its place in the engine's lists
};

// How engine systems (physics, animation, platform) reach the hooks they own.
struct ComponentHooks {
  static void CollisionStay(Component& c, const Collision& col) {
    if (!c.live_ || (c.unusedHooks_ & Component::kCollisionStayHook)) return;
    c.OnCollisionStay(col);
    if (c.unusedHooks_ & Component::kCollisionStayHook) HearsNoCollisions(c);
  }
  static void AnimatorIK(Component& c, int layer) {
    if (c.live_) c.OnAnimatorIK(layer);
  }
  static void AnimationEvent(Component& c, std::string_view name) {
    if (c.live_) c.OnAnimationEvent(name);
  }
  static void ApplicationPause(Component& c, bool paused) {
    if (c.live_) c.OnApplicationPause(paused);
  }

 private:
  // `c` has just found out that its class does not override OnCollisionStay.
  static void HearsNoCollisions(Component& c);
};

// Whether two types are the same, as type_info's == answers, with the usual answers
// early: the same object, the same name text, or names that differ in their first
// character (the standard library compares the names' text when their addresses differ).
inline bool SameType(const std::type_info& a, const std::type_info& b) {
  if (&a == &b) return true;
  const char* x = a.name();
  const char* y = b.name();
  if (x == y) return true;
  if (*x != *y) return false;
  return a == b;
}

class GameObject final : public Object {
 public:
  // Creates an object at the origin in the active scene (or in the scene being built).
  static GameObject* Create(std::string name = "GameObject");
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name);
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag);
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  Transform* transform() { return &transform_; }
  const Transform* transform() const { return &transform_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  // The scene the object's root belongs to (kPersistentScene once it survives loads).
  int sceneHandle() const;
  // Destroy is pending or done.
  bool IsDestroying() const { return destroying_; }
  // Whether a component of the object may take collision callbacks: one whose class is not
  // known not to override OnCollisionStay. The physics leaves out the contacts of pairs
  // whose objects (and their bodies' objects) all answer no.
  bool MayHearCollisions() const { return collisionHearers_ > 0; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (!c->destroyed_)
        if (T* t = As<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (!c->destroyed_)
        if (T* t = As<T>(c.get())) out.push_back(t);
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_.children())
      if (T* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
      if (T* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // [SECTION] Finding objects in the loaded scenes (active objects only)
  static GameObject* Find(std::string_view name);
  static GameObject* FindWithTag(std::string_view tag);
  // In creation order.
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
  // The same into `out` (cleared first), which keeps its storage from call to call.
  static void FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out);

 private:
  friend class Engine;
  friend class Transform;
  friend struct ComponentHooks;
  explicit GameObject(std::string name);
  // The component as a T, or null: a class nothing derives from is matched by its exact
  // type (a type compare, where a cast would walk the class graph); others by a cast.
  template <class T>
  static T* As(Component* c) {
    if constexpr (std::is_final_v<T>)
      return SameType(typeid(*c), typeid(T)) ? static_cast<T*>(c) : nullptr;
    else
      return dynamic_cast<T*>(c);
  }
  // A tagged object is found through the index of its tag; "Untagged" ones by a scan.
  bool Findable() const { return IsAlive() && !destroying_ && activeInHierarchy_; }
  void Attach(std::unique_ptr<Component> c);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (Transform* child : transform_.children()) child->gameObject()->CollectInChildren(out, includeInactive);
  }

  std::string name_;
  std::string tag_ = "Untagged";
  Engine* engine_;  // the engine that made it (the current one at creation)
  int layer_ = 0;
  int scene_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroying_ = false;
  int collisionHearers_ = 0;  // components that may hear collisions (see MayHearCollisions)
  Transform transform_{this};
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}

// Destroys the object (with its children) or the component at the end of the frame,
// or at the end of the first frame at least delaySeconds of game time later.
void Destroy(GameObject* obj, float delaySeconds = 0);
void Destroy(Component* component, float delaySeconds = 0);
// Runs OnDisable and OnDestroy now; the memory is released at the end of the frame.
void DestroyImmediate(GameObject* obj);
// Keeps the root object (and its children) alive across scene loads.
void DontDestroyOnLoad(GameObject* obj);

// The first live component of type T on an object of the loaded scenes, in creation order.
template <class T>
T* FindObjectOfType(bool includeInactive = false);
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false);

}  // namespace engine
