#include "engine/core/GameObject.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
// Objects and components draw from the same counter, so the ids in a tag list ascend but may have
// gaps.
int g_nextInstanceId = 1;
std::uint64_t g_objectsConstructed = 0;
std::uint64_t g_objectsFreed = 0;

// The objects of each tag but "Untagged", in creation order (instance ids grow with
// creation, and an engine keeps its objects in creation order). Tags are few, so a
// list searched by name serves.
struct TaggedObjects {
  std::string tag;
  std::vector<GameObject*> objects;
};
std::vector<TaggedObjects>& TagIndex() {
  // Never destroyed: objects outliving static destruction still unindex themselves.
  static auto* index = new std::vector<TaggedObjects>();
  return *index;
}
constexpr std::string_view kUntagged = "Untagged";

// The inverses of the last few matrices inverted. Game code places children of the same
// unmoving parents several times a frame (the camera rig and the boat's anchor under the
// world, the crosshair under its canvas), and a 4×4 inverse costs far more than comparing
// 64 bytes. An entry serves only the very same matrix, bit for bit, so what it gives is
// exactly glm::inverse of the matrix asked about. Entries are replaced oldest first.
class RecentInverses {
 public:
  const Matrix4& Of(const Matrix4& m) {
    for (const Entry& e : entries_)
      if (std::memcmp(&e.matrix, &m, sizeof m) == 0) return e.inverse;
    Entry& e = entries_[next_];
    next_ = (next_ + 1) % entries_.size();
    e.matrix = m;
    e.inverse = glm::inverse(m);
    return e.inverse;
  }

 private:
  struct Entry {
    // A diagonal of NaNs: a placement no transform has (and should one, glm's inverse of
    // it is NaNs as well).
    Matrix4 matrix{std::numeric_limits<float>::quiet_NaN()};
    Matrix4 inverse{std::numeric_limits<float>::quiet_NaN()};
  };
  std::array<Entry, 4> entries_;
  std::size_t next_ = 0;
};
thread_local RecentInverses g_recentInverses;

// The pointer holds only until Index adds a new tag, since growing the index may move its entries.
// A tag whose last object left keeps its empty list.
std::vector<GameObject*>* TaggedList(std::string_view tag) {
  for (TaggedObjects& t : TagIndex())
    if (t.tag == tag) return &t.objects;
  return nullptr;
}

bool ByCreation(const GameObject* a, const GameObject* b) { return a->GetInstanceID() < b->GetInstanceID(); }

// Looks the object up under its present tag, so it must run before tag_ changes. An object that is
// not in the list is left alone.
void Unindex(GameObject* o) {
  if (o->tag() == kUntagged) return;
  if (std::vector<GameObject*>* list = TaggedList(o->tag())) {
    auto at = std::lower_bound(list->begin(), list->end(), o, ByCreation);
    if (at != list->end() && *at == o) list->erase(at);
  }
}

void Index(GameObject* o) {
  if (o->tag() == kUntagged) return;
  std::vector<GameObject*>* list = TaggedList(o->tag());
  if (!list) list = &TagIndex().emplace_back(TaggedObjects{o->tag(), {}}).objects;
  list->insert(std::upper_bound(list->begin(), list->end(), o, ByCreation), o);
}

// The objects of each name, in creation order, so that finding an object by its name
// walks the objects of that name only, not every object of the engine. Names are many
// (each part of each copy), so they are hashed; looked up by string_view.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using NameIndexMap = std::unordered_map<std::string, std::vector<GameObject*>, NameHash, std::equal_to<>>;
NameIndexMap& NameIndex() {
  // Never destroyed, as the tag index.
  static auto* index = new NameIndexMap();
  return *index;
}

void IndexName(GameObject* o) {
  std::vector<GameObject*>& list = NameIndex()[o->name()];
  // Objects are mostly named as they are made, in creation order: at the end.
  if (list.empty() || ByCreation(list.back(), o))
    list.push_back(o);
  else
    list.insert(std::upper_bound(list.begin(), list.end(), o, ByCreation), o);
}

void UnindexName(GameObject* o) {
  NameIndexMap& index = NameIndex();
  auto found = index.find(std::string_view(o->name()));
  if (found == index.end()) return;
  std::vector<GameObject*>& list = found->second;
  auto at = std::lower_bound(list.begin(), list.end(), o, ByCreation);
  if (at != list.end() && *at == o) list.erase(at);
  if (list.empty()) index.erase(found);
}
}  // namespace

Object::Object() : id_(g_nextInstanceId++) { ++g_objectsConstructed; }
Object::~Object() { ++g_objectsFreed; }
std::uint64_t Object::ConstructedCount() { return g_objectsConstructed; }
std::uint64_t Object::FreedCount() { return g_objectsFreed; }

// [SECTION] Transform

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

// A transform's matrix is made only after its parent's (localToWorldMatrix), every object
// attached to a parent is marked (SetParent), and marking marks the whole subtree: so the
// descendants of a dirty transform are dirty too, and marking a dirty one again has
// nothing to do. The physics write-back places each moving body twice a step, position and
// rotation, and game code moves a boat with its crew and their bones every frame.
void Transform::MarkDirty() {
  if (dirty_) return;
  dirty_ = true;
  for (Transform* c : children_) c->MarkDirty();
}

void Transform::Detach() {
  if (!parent_) return;
  ++hierarchyVersion_;
  ++childrenVersion_;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  ENGINE_FAIL_COND_MSG(parent && parent->IsChildOf(this),
                       "Transform::SetParent: cannot parent an object to one of its own descendants");
  Vector3 p = position();
  Quaternion r = rotation();
  Vector3 s = lossyScale();
  Detach();
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  ++hierarchyVersion_;
  ++childrenVersion_;
  if (worldPositionStays) {
    Quaternion parentRot = parent_ ? parent_->rotation() : QuaternionIdentity();
    Vector3 parentScale = parent_ ? parent_->lossyScale() : Vector3(1);
    localRotation_ = glm::normalize(glm::inverse(parentRot) * r);
    localScale_ = Vector3(parentScale.x != 0 ? s.x / parentScale.x : s.x, parentScale.y != 0 ? s.y / parentScale.y : s.y,
                          parentScale.z != 0 ? s.z / parentScale.z : s.z);
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  }
  MarkDirty();
  if (Engine::HasCurrent()) Engine::Current().RefreshActivation(gameObject_);
}

// Inactive objects match too, but those being destroyed do not. For "a/b", each direct child named
// "a" is tried in turn until one has a "b" below it.
Transform* Transform::Find(std::string_view path) const {
  std::string_view head = path, rest;
  if (auto slash = path.find('/'); slash != std::string_view::npos) {
    head = path.substr(0, slash);
    rest = path.substr(slash + 1);
  }
  for (Transform* c : children_) {
    if (c->gameObject_->IsDestroying() || c->gameObject_->name() != head) continue;
    if (rest.empty()) return c;
    if (Transform* t = c->Find(rest)) return t;
  }
  // Direct children win; after them each child's subtree is searched in order, so a deep match
  // under the first child beats a shallower one under the second. The last name of a path reaches
  // this step too: "arm/hand" also finds arm/wrist/hand.
  if (rest.empty()) {  // a plain name also matches deeper descendants
    for (Transform* c : children_)
      if (Transform* t = c->Find(path)) return t;
  }
  return nullptr;
}

bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  return int(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  index = std::clamp(index, 0, int(s.size()));
  s.insert(s.begin() + index, this);
  ++childrenVersion_;
}

void Transform::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(int(parent_->children_.size()));
}

void Transform::SetLocalPosition(Vector3 p) {
  localPosition_ = p;
  MarkDirty();
}
void Transform::SetLocalScale(Vector3 s) {
  localScale_ = s;
  MarkDirty();
}

void Transform::UpdateWorldMatrix() const {
  // Translation · rotation · scale, made directly: the rotation's columns scaled, the
  // position as the last column.
  Matrix4 local = glm::mat4_cast(localRotation_);
  local[0] *= localScale_.x;
  local[1] *= localScale_.y;
  local[2] *= localScale_.z;
  local[3] = Vector4(localPosition_, 1.0f);
  world_ = parent_ ? parent_->localToWorldMatrix() * local : local;
  dirty_ = false;
}
Matrix4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

void Transform::SetPosition(Vector3 p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }

// The same local values as SetPosition then SetRotation (neither depends on this
// transform's own placement), written at once.
void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
  if (!parent_) return SetLocalPositionAndRotation(p, q);
  SetLocalPositionAndRotation(parent_->InverseTransformPoint(p), glm::inverse(parent_->rotation()) * q);
}

// A per-axis product that ignores rotation, so it can differ from the matrix's scale under a
// rotated, unevenly scaled parent.
Vector3 Transform::lossyScale() const {
  Vector3 s = localScale_;
  for (const Transform* t = parent_; t; t = t->parent_) s *= t->localScale_;
  return s;
}

Vector3 Transform::TransformPoint(Vector3 p) const { return Vector3(localToWorldMatrix() * Vector4(p, 1.0f)); }
Vector3 Transform::InverseTransformPoint(Vector3 p) const {
  return Vector3(g_recentInverses.Of(localToWorldMatrix()) * Vector4(p, 1.0f));
}

void Transform::LookAt(Vector3 worldPoint, Vector3 worldUp) {
  Vector3 dir = worldPoint - position();
  // A target at the transform's own position gives no direction, so the rotation stays.
  if (glm::length(dir) < 1e-6f) return;
  SetRotation(QuaternionLookRotation(dir, worldUp));
}

// A Self delta is rotated but not scaled: one unit forward moves one world unit even at scale 2.
void Transform::Translate(Vector3 delta, Space relativeTo) {
  SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(delta) : delta));
}

// Multiplying on the right turns about the transform's own axes, on the left about the world's.
void Transform::Rotate(Vector3 eulerDegrees, Space relativeTo) {
  Quaternion q = QuaternionFromEuler(eulerDegrees);
  if (relativeTo == Space::Self)
    SetLocalRotation(localRotation_ * q);
  else
    SetRotation(q * rotation());
}

// [SECTION] Component

Transform* Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name(); }
bool Component::CompareTag(std::string_view tag) const { return gameObject_->CompareTag(tag); }

void Component::SetEnabled(bool enabled) {
  if (enabledSelf_ == enabled) return;
  enabledSelf_ = enabled;
  Engine::Current().SetComponentEnabled(this, enabled);
}

RoutineHandle Component::StartRoutine(Routine routine) {
  // Tests the object, not the component's enabled flag, so a disabled component may still start
  // routines. A refusal returns an empty handle.
  if (!gameObject_->activeInHierarchy() || destroyed_) {
    Log::Warning("Routine couldn't be started because the game object '" + gameObject_->name() + "' is inactive");
    return {};
  }
  return Engine::Current().StartOwnedRoutine(std::move(routine), this);
}
void Component::StopRoutine(const RoutineHandle& routine) { Engine::Current().Routines().Stop(routine); }
void Component::StopAllRoutines() {
  // The count spares components without routines a call to the scheduler, so it must stay above
  // zero while any is owned.
  if (routineCount_ > 0) Engine::Current().Routines().StopOwnedBy(this);
}

// [SECTION] GameObject

GameObject::GameObject(std::string name)
    : name_(std::move(name)), engine_(Engine::HasCurrent() ? &Engine::Current() : nullptr) {
  IndexName(this);
}

GameObject::~GameObject() {
  Unindex(this);
  UnindexName(this);
}

void GameObject::SetName(std::string name) {
  if (name == name_) return;
  UnindexName(this);
  name_ = std::move(name);
  IndexName(this);
}

void GameObject::SetTag(std::string tag) {
  if (tag == tag_) return;
  Unindex(this);
  tag_ = std::move(tag);
  Index(this);
}

GameObject* GameObject::Create(std::string name) { return Engine::Current().CreateObject(std::move(name)); }

// The owner is set after construction, so a component's constructor cannot use gameObject().
// Ownership is settled before the engine is told, since OnCreate may run inside that call.
void GameObject::Attach(std::unique_ptr<Component> c) {
  c->gameObject_ = this;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  Engine::Current().OnComponentAdded(raw);
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  Engine::Current().RefreshActivation(this);
}

// Only the root's scene_ counts, so a child follows whichever root it is moved under.
int GameObject::sceneHandle() const {
  const Transform* t = &transform_;
  while (t->parent()) t = t->parent();
  return t->gameObject()->scene_;
}

GameObject* GameObject::Find(std::string_view name) {
  // The first of that name in creation order that is alive and active, as a walk of the
  // engine's objects (kept in creation order) would find it.
  const Engine* engine = &Engine::Current();
  const NameIndexMap& index = NameIndex();
  auto found = index.find(name);
  if (found == index.end()) return nullptr;
  for (GameObject* o : found->second)
    if (o->engine_ == engine && o->Findable()) return o;
  return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  const Engine* engine = &Engine::Current();
  if (tag == kUntagged) {
    for (const auto& o : engine->Objects())
      if (o->Findable() && o->tag_ == tag) return o.get();
    return nullptr;
  }
  // The index spans the process, so objects made by another engine are filtered out. "Untagged"
  // objects are never indexed, hence the scan above.
  if (const std::vector<GameObject*>* list = TaggedList(tag))
    for (GameObject* o : *list)
      if (o->engine_ == engine && o->Findable()) return o;
  return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  FindGameObjectsWithTag(tag, out);
  return out;
}

void GameObject::FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out) {
  // Clearing comes first, so an unknown tag yields an empty list and not the previous results.
  out.clear();
  const Engine* engine = &Engine::Current();
  if (tag == kUntagged) {
    for (const auto& o : engine->Objects())
      if (o->Findable() && o->tag_ == tag) out.push_back(o.get());
    return;
  }
  if (const std::vector<GameObject*>* list = TaggedList(tag))
    for (GameObject* o : *list)
      if (o->engine_ == engine && o->Findable()) out.push_back(o);
}

// [SECTION] Destruction

void Destroy(GameObject* obj, float delaySeconds) {
  if (obj) Engine::Current().DestroyLater(obj, delaySeconds);
}
void Destroy(Component* component, float delaySeconds) {
  if (component) Engine::Current().DestroyLater(component, delaySeconds);
}
void DestroyImmediate(GameObject* obj) {
  if (obj) Engine::Current().DestroyNow(obj);
}
void DontDestroyOnLoad(GameObject* obj) {
  if (!obj) return;
  // Marking a child would have no effect, as sceneHandle reads the root; the whole hierarchy is
  // kept instead.
  GameObject* root = obj->transform()->root()->gameObject();
  if (root != obj) Log::Warning("DontDestroyOnLoad only works for root objects; keeping the root of '" + obj->name() + "'");
  Engine::Current().SetPersistent(root);
}

}  // namespace engine
