#include "engine/core/Engine.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <mutex>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/ResourceStore.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
Engine* g_current = nullptr;

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Lists a parent before its children. RefreshActivation relies on this order, as a child's active
// state is computed from its parent's finished one.
void CollectSubtree(GameObject* root, std::vector<GameObject*>& out) {
  out.push_back(root);
  for (Transform* c : root->transform()->children()) CollectSubtree(c->gameObject(), out);
}
}  // namespace

void ResetApplicationState(const EngineDef& def, const std::filesystem::path& dataFolder);  // Platform.cpp
void SeedSharedRandom(std::uint32_t seed);                                                   // Platform.cpp

namespace {

// glibc raises its threshold for serving an allocation from a mapping of its own each time
// such a block is freed, up to 32 MB: once the first video frames, pictures and sound
// buffers have come and gone, blocks of their size stay in the heap, which keeps what it
// once held. A fixed threshold gives large blocks back to the system when they are freed,
// and two arenas keep the engine's few threads from each growing a heap of their own.
void SetUpAllocator() {
#ifdef __GLIBC__
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_ARENA_MAX, 2);
  });
#endif
}

}  // namespace

Engine::Engine(EngineDef def)
    : def_(std::move(def)), scenes_(std::make_unique<SceneRegistry>()), resources_(std::make_unique<ResourceStore>()) {
  SetUpAllocator();
  if (g_current) Log::Warning("A second engine was created; the newest one is current");
  g_current = this;
  Time::Reset();
  dataFolder_ = def_.dataDir.empty() ? DefaultDataFolder(def_.productName) : def_.dataDir;
  std::error_code ec;
  std::filesystem::create_directories(dataFolder_, ec);
  if (ec) Log::Error("Cannot create the data folder " + dataFolder_.string() + ": " + ec.message());
  ResetApplicationState(def_, dataFolder_);
  SeedSharedRandom(def_.randomSeed);
  prefs_ = Preferences(dataFolder_ / "preferences.json");
  if (!def_.resourcesOverlay.empty()) resources_->folders.push_back(def_.resourcesOverlay);
  resources_->folders.push_back(def_.resourcesDir.empty() ? std::filesystem::path(BOATGAME_RESOURCES_DIR)
                                                          : def_.resourcesDir);
  bootClock_ = SteadySeconds();
}

Engine::~Engine() {
  // Every object goes, persistent ones included, so OnDestroy runs and systems are
  // left with nothing registered before they are torn down.
  for (size_t i = 0; i < objects_.size(); ++i) {
    // Roots are enough, because DestroyNow takes the whole subtree. The index loop rereads the
    // size, so objects created by an OnDestroy hook are reached too.
    GameObject* o = objects_[i].get();
    if (o->IsAlive() && !o->destroying_ && !o->transform_.parent()) DestroyNow(o);
  }
  routines_.StopAll();
  ReleaseDestroyed();
  // In the reverse of the slot order; a system's destructor still finds the ones before it.
  JoinAddedSystems();
  while (!systems_.empty()) {
    SystemEntry& e = systems_.back();
    // The slot and the list entry are cleared before the destructor runs, so a lookup made from it
    // cannot return the half-destroyed system.
    if (e.slot != SystemSlot::Custom) slots_[size_t(e.slot)] = {};
    std::unique_ptr<EngineSystem> system = std::move(e.system);
    systems_.pop_back();
    system.reset();
  }
  if (g_current == this) g_current = nullptr;
}

Engine& Engine::Current() {
  assert(g_current && "no engine is running");
  return *g_current;
}
bool Engine::HasCurrent() { return g_current != nullptr; }

double Engine::ReadRealClock() {
  // Since RunFrame stores the result in lastRealTime_, each frame advances by exactly one step
  // however long it takes: with a step of 0.02 the clock reads 0.02, 0.04, 0.06.
  if (def_.virtualClock) return lastRealTime_ + def_.realStepSeconds;
  return SteadySeconds() - bootClock_;
}

// [SECTION] Systems

std::string_view SystemSlotName(SystemSlot slot) {
  // The names must stay in the enum's order. That order is also the call order of system hooks:
  // Window, being last, ends its frame after the others and is torn down first.
  static constexpr std::string_view kNames[kSystemSlotCount] = {
      "Input", "Web", "Physics", "Animation", "Tween", "Effects", "Video", "Audio", "Render", "Ui", "Custom", "Window"};
  const size_t i = size_t(slot);
  return i < size_t(kSystemSlotCount) ? kNames[i] : "?";
}

EngineSystem* Engine::AddSystemEntry(std::type_index type, SystemSlot slot, std::unique_ptr<EngineSystem> system) {
  ENGINE_FAIL_COND_V_MSG(!system, nullptr, "Engine::AddSystem: no system given");
  if (slot != SystemSlot::Custom) {
    // The slot is filled even when the system itself must wait in addedSystems_, so a second one
    // for the same slot is refused within the same walk. A refused system is destroyed on return.
    SlotEntry& held = slots_[size_t(slot)];
    ENGINE_FAIL_COND_V_MSG(held.system, nullptr,
                           "Engine::AddSystem: the " + std::string(SystemSlotName(slot)) +
                               " slot already holds a system; use Engine::GetSystem to reach it");
    held = {type, system.get()};
  }
  EngineSystem* raw = system.get();
  if (systemWalkDepth_ > 0) {
    // Inserting would move the systems under the walk; it joins at the next hook.
    addedSystems_.push_back({type, slot, std::move(system)});
  } else {
    // upper_bound places the system after those of an equal slot, so several Custom systems keep
    // the order they were added in.
    auto at = std::upper_bound(systems_.begin(), systems_.end(), slot,
                               [](SystemSlot s, const SystemEntry& e) { return s < e.slot; });
    systems_.insert(at, {type, slot, std::move(system)});
  }
  return raw;
}

EngineSystem* Engine::FindCustomSystem(std::type_index type) const {
  // The waiting list is searched as well, so a custom system added during a walk can be found
  // before it has joined.
  for (const auto* list : {&systems_, &addedSystems_})
    for (const SystemEntry& e : *list)
      if (e.slot == SystemSlot::Custom && e.type == type) return e.system.get();
  return nullptr;
}

void Engine::JoinAddedSystems() {
  // In the order they were added, each after the systems of its slot already there.
  for (SystemEntry& added : addedSystems_) {
    auto at = std::upper_bound(systems_.begin(), systems_.end(), added.slot,
                               [](SystemSlot s, const SystemEntry& e) { return s < e.slot; });
    systems_.insert(at, std::move(added));
  }
  addedSystems_.clear();
}

template <class F>
void Engine::ForEachSystem(F&& f) {
  // A nested walk must not join the waiting systems, because inserting would invalidate the outer
  // loop's iterators.
  if (systemWalkDepth_ == 0 && !addedSystems_.empty()) JoinAddedSystems();
  WalkScope walk(*this);
  ++systemWalkDepth_;
  for (const SystemEntry& e : systems_) f(*e.system);  // additions wait in addedSystems_
  --systemWalkDepth_;
}

// [SECTION] Frame

template <class F>
void Engine::ForEachLive(std::uint8_t hook, F&& f) {
  // Components added during the walk wait for the next one; none is removed during it.
  // A component that does not override the hook has marked itself and is passed over;
  // after the walk it leaves the hook's list, which only this walk reads.
  WalkScope walk(*this);
  const int slot = hook == Component::kPhysicsStepHook ? 0
                   : hook == Component::kUpdateHook    ? 1
                   : hook == Component::kLateUpdateHook ? 2
                                                        : -1;  // not a per-frame hook: every component
  std::vector<Component*>& list = slot >= 0 ? hookComponents_[size_t(slot)] : components_;
  bool unused = false;
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (c->unusedHooks_ & hook) {
      unused = true;
    } else if (c->live_ && c->started_) {
      f(c);
      if (c->unusedHooks_ & hook) {
        unused = true;
        // Overriding a hook is a matter of the class: its other components, disabled or
        // inactive ones too (never called, so never found out), leave the list with it.
        ClassSkipsHook(*c, hook);
      }
    }
  }
  if (unused && slot >= 0) std::erase_if(list, [hook](const Component* c) { return (c->unusedHooks_ & hook) != 0; });
}

void Engine::RunFrame() {
  ENGINE_FAIL_COND_MSG(walkDepth_ > 0 || buildDepth_ > 0,
                       "Engine::RunFrame cannot run inside a frame, a hook or a builder; let the frame end");
  // 1. clock
  double real = ReadRealClock();
  // A clock reading below the last one gives a zero delta, never a negative one.
  double realDelta = std::max(0.0, real - lastRealTime_);
  lastRealTime_ = real;
  ++Time::frameCount;
  Time::unscaledDeltaTime = float(realDelta);
  Time::unscaledTime = real;
  Time::realtimeSinceStartup = real;
  // The cap applies before the scale. With a cap of 0.1 and a scale of 0.5, a 0.4 second stall
  // moves the game by 0.05, while unscaledDeltaTime still reports 0.4.
  double gameDelta = std::min(realDelta, double(Time::maximumDeltaTime)) * std::max(0.0f, Time::timeScale);
  Time::deltaTime = float(gameDelta);
  Time::time += gameDelta;

  // 2. input, web
  ForEachSystem([&](EngineSystem& s) { s.BeginFrame(); });

  // 3. start
  StartPending();

  // 4. fixed steps
  accumulator_ += gameDelta;
  const double fixed = Time::fixedDeltaTime;
  int steps = 0;
  // The small tolerance lets a step run when rounding leaves the accumulator just under it. With a
  // step of 0.02, a 0.05 frame runs two steps and carries 0.01 over.
  while (fixed > 0 && accumulator_ + 1e-9 >= fixed) {
    if (steps == def_.maxPhysicsStepsPerFrame) {
      // Whole steps are discarded and the fraction is kept. With a limit of 3 and a step of 0.02,
      // a backlog of 0.11 runs three steps, and the remaining 0.05 becomes 0.01.
      accumulator_ = std::fmod(accumulator_, fixed);  // drop the backlog of a long frame
      break;
    }
    accumulator_ -= fixed;
    ++steps;
    // Physics hooks read the fixed step from Time::deltaTime; the frame's own delta is put back
    // after the loop, before OnUpdate.
    Time::deltaTime = float(fixed);
    ForEachLive(Component::kPhysicsStepHook, [](Component* c) { c->OnPhysicsStep(); });
    ForEachSystem([&](EngineSystem& s) { s.PhysicsStep(float(fixed)); });
    StartPending();  // components created by physics callbacks start before their first update
  }
  Time::deltaTime = float(gameDelta);

  // 5. update
  ForEachLive(Component::kUpdateHook, [](Component* c) { c->OnUpdate(); });

  // 6. routines
  {
    WalkScope walk(*this);
    routines_.ResumeReady();
  }

  // 7. animation
  ForEachSystem([&](EngineSystem& s) { s.Animate(float(gameDelta)); });

  // 8. late update
  ForEachLive(Component::kLateUpdateHook, [](Component* c) { c->OnLateUpdate(); });

  // 9. render
  ForEachSystem([&](EngineSystem& s) { s.Render(); });

  // 10. end of frame
  ApplyDueDestructions();
  scenes_->EndOfFrame(*this);
  // Must stay outside a system walk, where ReleaseDestroyed would return without freeing. Coming
  // after the scene step, it also frees what a scene change destroyed.
  ReleaseDestroyed();
  ForEachSystem([&](EngineSystem& s) { s.EndFrame(); });
}

// A negative duration runs until quit is requested. Otherwise the limit is compared with the time
// since the engine started, not since this call: Run(2) at 1.5 seconds runs about half a second
// more.
void Engine::Run(double seconds) {
  while (!Application::IsQuitRequested() && (seconds < 0 || Time::realtimeSinceStartup + 1e-9 < seconds)) RunFrame();
}

void Engine::LoadSceneNow(int buildIndex) {
  // It destroys and frees the scene's objects, the caller's among them, under the walk.
  ENGINE_FAIL_COND_MSG(walkDepth_ > 0 || buildDepth_ > 0,
                       "Engine::LoadSceneNow cannot run inside a hook, a routine or a builder; use "
                       "SceneManager::LoadScene, which loads the scene at the end of the frame");
  scenes_->Load(*this, buildIndex);
}

RoutineHandle Engine::StartOwnedRoutine(Routine r, Component* owner) {
  WalkScope walk(*this);  // the routine runs up to its first wait inside this call
  return routines_.Start(std::move(r), owner);
}

void Engine::StartPending() {
  if (!needsStart_) return;
  // Cleared before the walk, so a component that goes live during an OnStart sets it again and is
  // picked up by the next call if this pass misses it.
  needsStart_ = false;
  WalkScope walk(*this);
  const size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (c->live_ && !c->started_) {
      // Set before the hook, so OnStart cannot run twice if it leads back here.
      c->started_ = true;
      c->OnStart();
    }
  }
}

// [SECTION] Objects and component state

GameObject* Engine::CreateObject(std::string name) {
  objects_.push_back(std::unique_ptr<GameObject>(new GameObject(std::move(name))));
  GameObject* o = objects_.back().get();
  o->scene_ = activeSceneHandle_;
  return o;
}

int Engine::ObjectCount() const {
  return int(std::count_if(objects_.begin(), objects_.end(),
                           [](const auto& o) { return o->IsAlive() && !o->destroying_; }));
}

void Engine::OnComponentAdded(Component* c) {
  c->order_ = nextComponentOrder_++;
  components_.push_back(c);
  std::vector<Component*>& same = byType_[std::type_index(typeid(*c))];
  // The hooks its class is known not to override (see ForEachLive).
  if (!same.empty()) c->unusedHooks_ |= same.front()->unusedHooks_;
  same.push_back(c);
  if (!(c->unusedHooks_ & Component::kCollisionStayHook)) ++c->gameObject_->collisionHearers_;
  const std::uint8_t slotHooks[] = {Component::kPhysicsStepHook, Component::kUpdateHook, Component::kLateUpdateHook};
  for (size_t i = 0; i < hookComponents_.size(); ++i)
    if (!(c->unusedHooks_ & slotHooks[i])) hookComponents_[i].push_back(c);
  if (buildDepth_ > 0)
    pendingCreate_.push_back(c);
  else
    UpdateComponentState(c);
}

void Engine::EndBuild() {
  assert(buildDepth_ > 0 && "EndBuild without BeginBuild");
  // Builds nest; the postponed hooks run when the outermost one ends, with the objects fully
  // assembled.
  if (--buildDepth_ > 0) return;
  ScratchLists<Component*>::Lease pending(createdLists_);
  // The list is swapped out first, because an OnCreate hook may start another build and append to
  // pendingCreate_ during the loop.
  pending->swap(pendingCreate_);
  for (Component* c : *pending)
    if (c->IsAlive()) UpdateComponentState(c);
}

// The flag is ignored: the state is worked out from enabledSelf_, which has to be up to date
// before this call.
void Engine::SetComponentEnabled(Component* c, bool) { UpdateComponentState(c); }

// Compares what the component should be with what it is and runs the hooks for the difference, so
// repeated calls without a change do nothing.
void Engine::UpdateComponentState(Component* c) {
  if (c->destroyed_) return;
  if (buildDepth_ > 0 && !c->created_) return;  // its hooks run when the build ends
  WalkScope walk(*this);
  GameObject* o = c->gameObject_;
  // Depends on the object being active, not on the component being enabled: a disabled component
  // on an active object gets OnCreate but no OnEnable.
  if (o->activeInHierarchy_ && !c->created_) {
    c->created_ = true;
    c->OnCreate();
    if (c->destroyed_) return;
  }
  bool shouldLive = o->activeInHierarchy_ && c->enabledSelf_ && c->created_ && !o->destroying_;
  if (shouldLive && !c->live_) {
    // Changed before the hook, so a nested call from OnEnable sees the new state and does not
    // enable it again.
    c->live_ = true;
    if (!c->started_) needsStart_ = true;
    c->OnEnable();
  } else if (!shouldLive && c->live_) {
    c->live_ = false;
    c->OnDisable();
  }
  // Disabling just the component leaves its routines running; they stop when its object becomes
  // inactive.
  if (!o->activeInHierarchy_ && c->routineCount_ > 0) routines_.StopOwnedBy(c);
}

void Engine::RefreshActivation(GameObject* root) {
  ScratchLists<GameObject*>::Lease lease(subtreeLists_);
  std::vector<GameObject*>& subtree = *lease;
  CollectSubtree(root, subtree);
  // The flags of the whole subtree are settled before the first hook runs, so no hook sees a
  // half-updated hierarchy. A self-active child under an inactive parent ends up inactive.
  for (GameObject* o : subtree) {
    Transform* p = o->transform_.parent();
    o->activeInHierarchy_ = o->activeSelf_ && (!p || p->gameObject()->activeInHierarchy_);
  }
  for (GameObject* o : subtree) {
    if (o->destroying_) continue;
    for (size_t i = 0; i < o->components_.size(); ++i) UpdateComponentState(o->components_[i].get());
  }
}

void Engine::BroadcastApplicationPause(bool paused) {
  // A mask of 0 matches no unused-hook bit, so live, started components are called whatever they
  // have marked.
  ForEachLive(0, [paused](Component* c) { c->OnApplicationPause(paused); });
}

void Engine::ClassSkipsHook(const Component& c, std::uint8_t hook) {
  for (Component* same : byType_[std::type_index(typeid(c))]) {
    if (same->unusedHooks_ & hook) continue;
    same->unusedHooks_ |= hook;
    // A destroyed one counts as a hearer no more.
    if (hook == Component::kCollisionStayHook && !same->destroyed_) --same->gameObject_->collisionHearers_;
  }
}

void ComponentHooks::HearsNoCollisions(Component& c) {
  // Its own mark was set by the call; its class's other components follow (see ForEachLive).
  --c.gameObject_->collisionHearers_;
  c.gameObject_->engine_->ClassSkipsHook(c, Component::kCollisionStayHook);
}

// [SECTION] Destruction

void Engine::DestroyLater(Object* target, float delaySeconds) {
  // Due in game time, so a time scale of 0 holds back a delayed destruction. A negative delay
  // counts as none.
  destroyQueue_.push_back({Ref<Object>(target), Time::time + std::max(0.0f, delaySeconds)});
}

void Engine::DestroyNow(Component* c) {
  if (c->destroyed_) return;
  WalkScope walk(*this);
  if (c->live_) {
    c->live_ = false;
    c->OnDisable();
  }
  c->destroyed_ = true;
  if (!(c->unusedHooks_ & Component::kCollisionStayHook)) --c->gameObject_->collisionHearers_;
  if (c->routineCount_ > 0) routines_.StopOwnedBy(c);
  if (c->created_) c->OnDestroy();
  c->MarkDestroyed();
  // An object that stays keeps a dead entry in its component list until the release; one
  // being destroyed goes whole.
  if (GameObject* owner = c->gameObject_; owner && !owner->destroying_) releaseOwners_.push_back(owner);
  deadComponents_.push_back(c);
  needsRelease_ = true;
}

void Engine::DestroyNow(GameObject* obj) {
  if (obj->destroying_) return;
  WalkScope walk(*this);
  ScratchLists<GameObject*>::Lease lease(subtreeLists_);
  std::vector<GameObject*>& subtree = *lease;
  CollectSubtree(obj, subtree);
  for (GameObject* o : subtree) o->destroying_ = true;
  obj->transform_.Detach();
  for (GameObject* o : subtree)
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->live_) {
        c->live_ = false;
        c->OnDisable();
      }
    }
  for (GameObject* o : subtree)
    for (size_t i = 0; i < o->components_.size(); ++i) DestroyNow(o->components_[i].get());
  for (GameObject* o : subtree) o->MarkDestroyed();
  deadObjects_.insert(deadObjects_.end(), subtree.begin(), subtree.end());
  needsRelease_ = true;
}

void Engine::ApplyDueDestructions() {
  // In place, so that waiting delayed destructions cost no allocation per frame. Destroy
  // calls made by OnDisable and OnDestroy append to the queue and are seen by the next
  // pass of the same frame; the pass limit stops a loop.
  for (int pass = 0; pass < 16 && !destroyQueue_.empty(); ++pass) {
    bool anyDue = false;
    // Entries appended by hooks lie beyond this count and wait for the next pass; whatever is left
    // after the last pass stays queued for the next frame.
    const size_t n = destroyQueue_.size();
    for (size_t i = 0; i < n; ++i) {
      if (destroyQueue_[i].dueTime > Time::time + 1e-9) continue;
      anyDue = true;
      Object* o = destroyQueue_[i].target.Get();
      destroyQueue_[i].target.Reset();  // done; by index, as DestroyNow may grow the queue
      if (!o) continue;
      if (auto* go = dynamic_cast<GameObject*>(o))
        DestroyNow(go);
      else if (auto* c = dynamic_cast<Component*>(o))
        DestroyNow(c);
    }
    if (!anyDue) break;
    // Handled entries were reset above and go here, while those not yet due stay in the queue.
    std::erase_if(destroyQueue_, [](const PendingDestroy& e) { return !e.target; });
  }
}

namespace {

// Takes `dead` (in list order, each once) out of `list` (ordered by `key`, ascending): each
// is found by a binary search and what follows the first moves down once, so a release of
// a few bullets among thousands of components reads none of the living. Dead entries the
// list does not hold are passed over. The removed entries are moved to `removed` in order.
template <class T, class Dead, class Key>
void EraseOrdered(std::vector<T>& list, const std::vector<Dead*>& dead, Key key, std::vector<T>* removed = nullptr) {
  std::size_t write = list.size(), read = list.size();
  auto from = list.begin();
  for (Dead* d : dead) {
    const auto k = key(d);
    from = std::lower_bound(from, list.end(), k, [&](const T& e, auto v) { return key(&*e) < v; });
    if (from == list.end()) break;
    if (&*(*from) != d) continue;
    const std::size_t at = std::size_t(from - list.begin());
    if (write == list.size()) {
      write = read = at;
    } else {
      while (read < at) list[write++] = std::move(list[read++]);
    }
    if (removed) removed->push_back(std::move(list[at]));
    read = at + 1;
    ++from;
  }
  if (write == list.size()) return;
  while (read < list.size()) list[write++] = std::move(list[read++]);
  list.resize(write);
}

}  // namespace

void Engine::ReleaseDestroyed() {
  if (!needsRelease_ || walkDepth_ > 0) return;  // the frame's end releases them
  needsRelease_ = false;
  // A component is dead from the moment it is destroyed (its flag and its life token
  // change together). Every list below is in the order the engine took its entries in.
  auto order = [](const Component* c) { return c->order_; };
  std::sort(deadComponents_.begin(), deadComponents_.end(),
            [](const Component* a, const Component* b) { return a->order_ < b->order_; });
  deadComponents_.erase(std::unique(deadComponents_.begin(), deadComponents_.end()), deadComponents_.end());
  EraseOrdered(components_, deadComponents_, order);
  for (std::vector<Component*>& list : hookComponents_) EraseOrdered(list, deadComponents_, order);
  for (Component* c : deadComponents_) {
    std::vector<Component*>& same = byType_[std::type_index(typeid(*c))];
    auto at = std::lower_bound(same.begin(), same.end(), c->order_,
                               [](const Component* e, std::uint64_t v) { return e->order_ < v; });
    if (at != same.end() && *at == c) same.erase(at);
  }
  if (!pendingCreate_.empty()) std::erase_if(pendingCreate_, [](const Component* c) { return c->destroyed_; });
  deadComponents_.clear();
  // Only objects that lost a component and stay have dead entries to drop (the objects are
  // freed below, so the pointers hold until then; one may be listed more than once).
  for (GameObject* o : releaseOwners_)
    if (o->IsAlive()) std::erase_if(o->components_, [](const auto& c) { return c->destroyed_; });
  releaseOwners_.clear();
  // Objects are made in the order of their instance ids; the freed ones go in that order.
  std::sort(deadObjects_.begin(), deadObjects_.end(),
            [](const GameObject* a, const GameObject* b) { return a->GetInstanceID() < b->GetInstanceID(); });
  deadObjects_.erase(std::unique(deadObjects_.begin(), deadObjects_.end()), deadObjects_.end());
  EraseOrdered(objects_, deadObjects_, [](const GameObject* o) { return o->GetInstanceID(); }, &freedObjects_);
  deadObjects_.clear();
  freedObjects_.clear();
}

}  // namespace engine
