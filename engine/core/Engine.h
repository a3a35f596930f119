#pragma once
// The engine: the registry of objects and components, the frame driver, the routine
// scheduler, scenes, resources, preferences and the systems that plug into the frame
// (input, web, physics, animation, rendering, audio). One engine is current at a time;
// the static facades (GameObject::Find, SceneManager, Resources, PlayerPrefs...) use it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Platform.h"
#include "engine/core/Resources.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"

namespace engine {

struct EngineDef {
  bool virtualClock = true;              // headless: a fixed real step per frame
  double realStepSeconds = 1.0 / 60.0;   // the virtual clock's step
  std::filesystem::path dataDir;         // empty: DefaultDataFolder(productName)
  std::filesystem::path resourcesOverlay;  // searched before resourcesDir
  std::filesystem::path resourcesDir;    // empty: the shipped content/resources
  std::string productName = "Boat Shooter";
  std::string version = "1.0";
  int maxPhysicsStepsPerFrame = 8;       // further steps of a long frame are dropped
  std::uint32_t randomSeed = 0;          // 0: seeded from the device
};

// The order in which the engine's systems run each of their hooks every frame; they are
// torn down in the reverse order. This list is the one place that order is written: a
// system names its slot in `static constexpr SystemSlot kSlot`, one system per slot; a
// system without one runs in the Custom slot, in the order such systems were added.
enum class SystemSlot : std::uint8_t {
  Input,      // applies the frame's input events before anything reads them
  Web,        // polls the web transfers
  Physics,    // fixed steps and their collision-stay callbacks
  Animation,  // animators, their events and IK
  Tween,      // property tweens, over what animation posed
  Effects,    // particles and trails age
  Video,      // video players decode up to the frame's time, before it is drawn
  Audio,      // the audio device and the sources' state
  Render,     // the 3D view
  Ui,         // routes pointer events after input has them; draws over the 3D view
  Custom,     // systems of the game, tests and tools
  Window,     // presents the frame last and paces the loop
};
inline constexpr int kSystemSlotCount = int(SystemSlot::Window) + 1;
std::string_view SystemSlotName(SystemSlot slot);

// A part of the engine that takes part in every frame. Hooks run in the frame order,
// and within a hook in the order of the systems' slots.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void BeginFrame() {}            // input events, web transfers
  virtual void PhysicsStep(float /*dt*/) {}  // one fixed step, then its collision callbacks
  virtual void Animate(float /*dt*/) {}   // animators, their events and IK
  virtual void Render() {}
  virtual void EndFrame() {}              // after destruction (audio bookkeeping, pacing)
};

template <class S>
constexpr SystemSlot SlotOfSystem() {
  if constexpr (requires { S::kSlot; })
    return S::kSlot;
  else
    return SystemSlot::Custom;
}

class Engine {
 public:
  explicit Engine(EngineDef def = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();
  static bool HasCurrent();

  // One frame:
  //  1. clock: real delta (virtual or measured), scaled delta = min(real, max) x timeScale
  //  2. systems' BeginFrame (input, web transfers, UI pointer events)
  //  3. OnStart of components that are live and have not started
  //  4. fixed steps of 0.02 game s from the accumulator, at most maxPhysicsStepsPerFrame:
  //     OnPhysicsStep of each component, then the systems' PhysicsStep (with collision-stay);
  //     components created by these callbacks start before the next step
  //  5. OnUpdate
  //  6. routines resume
  //  7. systems' Animate (animation events, OnAnimatorIK)
  //  8. OnLateUpdate
  //  9. systems' Render
  // 10. end of frame: due destructions (OnDisable, OnDestroy), background scene loads
  //     advance, a requested scene load applies, memory of destroyed objects is released,
  //     systems' EndFrame
  // Components get OnPhysicsStep, OnUpdate and OnLateUpdate in creation order, and only
  // those that override the hook. Systems run in the order of their slots (SystemSlot);
  // a system added while the systems run joins at the next hook. While any hook, routine
  // or system the engine called runs, in a frame or outside one (OnCreate and OnEnable
  // from AddComponent, a routine's first part), the engine is walking: what would change
  // the sets it walks waits for the end of the frame (the memory of destroyed objects,
  // a system added) or is refused with an error naming the deferred call to use.
  void RunFrame();
  // Frames until quit is requested or `seconds` of real time have passed (< 0: no limit).
  void Run(double seconds);
  // Loads a scene at once, outside any frame (the first scene of a run). Refused inside
  // hooks, routines and builders: SceneManager::LoadScene loads at the end of the frame.
  void LoadSceneNow(int buildIndex);

  const EngineDef& Def() const { return def_; }
  const std::filesystem::path& DataFolder() const { return dataFolder_; }
  RoutineScheduler& Routines() { return routines_; }
  Preferences& Prefs() { return prefs_; }
  SceneRegistry& Scenes() { return *scenes_; }

  // [SECTION] Systems
  // Takes the system into its slot; null (logged) when another system holds that slot.
  template <class S>
  S* AddSystem(std::unique_ptr<S> system) {
    return static_cast<S*>(AddSystemEntry(std::type_index(typeid(S)), SlotOfSystem<S>(), std::move(system)));
  }
  template <class S>
  S* GetSystem() const {
    constexpr SystemSlot slot = SlotOfSystem<S>();
    if constexpr (slot == SystemSlot::Custom) {
      return static_cast<S*>(FindCustomSystem(std::type_index(typeid(S))));
    } else {
      const SlotEntry& e = slots_[size_t(slot)];
      return e.system && e.type == std::type_index(typeid(S)) ? static_cast<S*>(e.system) : nullptr;
    }
  }
  template <class S, class... Args>
  S& GetOrAddSystem(Args&&... args) {
    if (S* s = GetSystem<S>()) return *s;
    return *AddSystem(std::make_unique<S>(std::forward<Args>(args)...));
  }

  // [SECTION] Objects
  GameObject* CreateObject(std::string name);
  // Live objects in creation order (some may be pending destruction).
  const std::vector<std::unique_ptr<GameObject>>& Objects() const { return objects_; }
  // The components of a class nothing derives from, found in the engine's list of the
  // components of each exact type, in the order a walk of Objects() and each object's
  // components gives (by object in creation order, then in the order they were added).
  template <class T>
  void CollectOfFinalType(bool includeInactive, std::vector<T*>& out) const {
    out.clear();
    ForEachOfFinalType<T>(includeInactive, [&](T* c) { out.push_back(c); });
    // The list is in the order components were added; an object's come in that order too,
    // so a stable sort by object is the walk's order.
    std::stable_sort(out.begin(), out.end(), [](const T* a, const T* b) {
      return a->gameObject()->GetInstanceID() < b->gameObject()->GetInstanceID();
    });
  }
  // The first of those components in the same walk's order.
  template <class T>
  T* FirstOfFinalType(bool includeInactive) const {
    T* first = nullptr;
    // An object's components come in the order they were added: its first stays first.
    ForEachOfFinalType<T>(includeInactive, [&](T* c) {
      if (!first || c->gameObject()->GetInstanceID() < first->gameObject()->GetInstanceID()) first = c;
    });
    return first;
  }
  // Calls `f` with each component of exactly type T that the finders see (alive, on an
  // alive object of this engine, active unless `includeInactive`), in the order added.
  template <class T, class F>
  void ForEachOfFinalType(bool includeInactive, F&& f) const {
    static_assert(std::is_final_v<T>);
    auto found = byType_.find(std::type_index(typeid(T)));
    if (found == byType_.end()) return;
    for (Component* c : found->second) {
      if (c->destroyed_) continue;
      const GameObject* o = c->gameObject_;
      if (o->engine_ != this || !o->IsAlive() || o->destroying_ || (!includeInactive && !o->activeInHierarchy_))
        continue;
      f(static_cast<T*>(c));
    }
  }
  int ObjectCount() const;
  void BroadcastApplicationPause(bool paused);

  // Hooks of objects created inside a build scope wait until the outermost scope ends,
  // so a template's or scene's builder can set fields before OnCreate runs.
  void BeginBuild() { ++buildDepth_; }
  void EndBuild();
  int ActiveSceneHandle() const { return activeSceneHandle_; }

  // Engine-owned routines (no component).
  RoutineHandle StartRoutine(Routine r) { return StartOwnedRoutine(std::move(r), nullptr); }

  // [SECTION] Resources (see Resources.h)
  struct ResourceStore;
  ResourceStore& ResourceData() { return *resources_; }

 private:
  // The engine's own entry points, for the parts of the core that act on its state.
  friend class Component;
  friend class GameObject;
  friend class Transform;
  friend class SceneRegistry;
  friend struct ComponentHooks;
  friend void Destroy(GameObject* obj, float delaySeconds);
  friend void Destroy(Component* component, float delaySeconds);
  friend void DestroyImmediate(GameObject* obj);
  friend void DontDestroyOnLoad(GameObject* obj);

  // Marks the engine as walking for as long as it lives (see RunFrame).
  class WalkScope {
   public:
    explicit WalkScope(Engine& e) : engine_(e) { ++engine_.walkDepth_; }
    ~WalkScope() { --engine_.walkDepth_; }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

   private:
    Engine& engine_;
  };

  void OnComponentAdded(Component* c);
  void SetComponentEnabled(Component* c, bool enabled);
  void RefreshActivation(GameObject* root);
  void SetActiveSceneHandle(int h) { activeSceneHandle_ = h; }
  void SetPersistent(GameObject* root) { root->scene_ = kPersistentScene; }
  void DestroyLater(Object* target, float delaySeconds);
  void DestroyNow(GameObject* obj);
  void DestroyNow(Component* c);
  // Frees destroyed objects and components; while walking it waits for the frame's end.
  void ReleaseDestroyed();
  RoutineHandle StartOwnedRoutine(Routine r, Component* owner);

  void UpdateComponentState(Component* c);
  void ApplyDueDestructions();
  double ReadRealClock();
  void StartPending();
  template <class F>
  void ForEachLive(std::uint8_t hook, F&& f);
  // `c`'s class does not override `hook`: every component of it is marked as not using it
  // (and no longer counts as hearing collisions, for OnCollisionStay).
  void ClassSkipsHook(const Component& c, std::uint8_t hook);
  template <class F>
  void ForEachSystem(F&& f);
  EngineSystem* AddSystemEntry(std::type_index type, SystemSlot slot, std::unique_ptr<EngineSystem> system);
  EngineSystem* FindCustomSystem(std::type_index type) const;
  void JoinAddedSystems();

  struct SystemEntry {
    std::type_index type;
    SystemSlot slot;
    std::unique_ptr<EngineSystem> system;
  };
  struct SlotEntry {
    std::type_index type = std::type_index(typeid(void));
    EngineSystem* system = nullptr;
  };
  struct PendingDestroy {
    Ref<Object> target;
    double dueTime;
  };
  // Lists lent to a walk for its length and kept with their capacity afterwards, so
  // building, activating and destroying objects need no list of their own each time. A
  // walk inside another (a hook that builds or destroys) borrows the next list.
  template <class T>
  class ScratchLists {
   public:
    class Lease {
     public:
      explicit Lease(ScratchLists& owner) : owner_(owner), list_(owner.Next()) {}
      Lease(const Lease&) = delete;
      Lease& operator=(const Lease&) = delete;
      ~Lease() {
        list_.clear();
        --owner_.depth_;
      }
      std::vector<T>& operator*() const { return list_; }
      std::vector<T>* operator->() const { return &list_; }

     private:
      ScratchLists& owner_;
      std::vector<T>& list_;
    };

   private:
    std::vector<T>& Next() {
      if (depth_ == lists_.size()) lists_.push_back(std::make_unique<std::vector<T>>());
      return *lists_[depth_++];
    }
    std::vector<std::unique_ptr<std::vector<T>>> lists_;
    std::size_t depth_ = 0;
  };

  EngineDef def_;
  std::filesystem::path dataFolder_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> components_;  // creation order
  // The same components by their exact type, each list in creation order.
  std::unordered_map<std::type_index, std::vector<Component*>> byType_;
  // For each per-frame hook (OnPhysicsStep, OnUpdate, OnLateUpdate), the components in
  // creation order less those found not to override it: the driver walks these.
  std::array<std::vector<Component*>, 3> hookComponents_;
  std::vector<Component*> pendingCreate_;
  ScratchLists<Component*> createdLists_;  // EndBuild's walk of pendingCreate_
  ScratchLists<GameObject*> subtreeLists_;
  std::vector<PendingDestroy> destroyQueue_;
  std::vector<SystemEntry> systems_;       // in slot order; the driver walks this
  std::vector<SystemEntry> addedSystems_;  // added while the systems ran; join at the next hook
  std::array<SlotEntry, kSystemSlotCount> slots_{};  // the one system of each slot but Custom
  RoutineScheduler routines_;
  Preferences prefs_;
  std::unique_ptr<SceneRegistry> scenes_;
  std::unique_ptr<ResourceStore> resources_;
  int buildDepth_ = 0;
  int walkDepth_ = 0;        // hooks, routines and systems the engine is running
  int systemWalkDepth_ = 0;  // of which walks of the systems
  int activeSceneHandle_ = 0;
  bool needsRelease_ = false;
  std::vector<GameObject*> releaseOwners_;  // objects that lost a component since the last release
  // What was destroyed since the last release, for it to take out of the lists above.
  std::vector<Component*> deadComponents_;
  std::vector<GameObject*> deadObjects_;
  std::vector<std::unique_ptr<GameObject>> freedObjects_;  // the release's, freed at its end
  std::uint64_t nextComponentOrder_ = 0;
  bool needsStart_ = false;
  double accumulator_ = 0;
  double lastRealTime_ = 0;
  double bootClock_ = 0;  // steady clock at boot (measured clock only)
};

// The current engine's system S: CurrentSystem creates it on first use; FindCurrentSystem
// does not, and is null when no engine is running. Each system's static Get and Find
// forward here, so the lookup (by slot, no search) is written once.
template <class S>
S& CurrentSystem() {
  return Engine::Current().GetOrAddSystem<S>();
}
template <class S>
S* FindCurrentSystem() {
  return Engine::HasCurrent() ? Engine::Current().GetSystem<S>() : nullptr;
}

class SceneRegistry {
 public:
  struct Entry {
    std::string name;  // empty: no scene at this build index
    SceneManager::Builder builder;
  };
  int Register(std::string name, SceneManager::Builder builder);
  int Register(int buildIndex, std::string name, SceneManager::Builder builder);
  int IndexOf(std::string_view name) const;
  bool IsRegistered(int buildIndex) const;
  const std::vector<Entry>& Entries() const { return entries_; }
  Scene Active() const { return active_; }
  bool RequestLoad(int buildIndex);
  std::shared_ptr<SceneLoadOperation> RequestLoadAsync(int buildIndex);
  Event<const std::string&, const std::string&> activeSceneChanged;

 private:
  friend class Engine;
  // End of frame: advance background loads, apply the requested load.
  void EndOfFrame(Engine& engine);
  // Destroys the scene's objects and builds the next one (Engine::LoadSceneNow, EndOfFrame).
  void Load(Engine& engine, int buildIndex);

  std::vector<Entry> entries_;
  Scene active_;
  int nextHandle_ = 1;
  int requested_ = -1;
  std::vector<std::shared_ptr<SceneLoadOperation>> asyncLoads_;
};

template <class T>
T* FindObjectOfType(bool includeInactive) {
  if constexpr (std::is_final_v<T>) {
    return Engine::Current().FirstOfFinalType<T>(includeInactive);
  } else {
    for (const auto& o : Engine::Current().Objects())
      if (o->IsAlive() && !o->IsDestroying() && (includeInactive || o->activeInHierarchy()))
        if (T* c = o->template GetComponent<T>()) return c;
    return nullptr;
  }
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
  std::vector<T*> out;
  if constexpr (std::is_final_v<T>) {
    Engine::Current().CollectOfFinalType(includeInactive, out);
  } else {
    for (const auto& o : Engine::Current().Objects())
      if (o->IsAlive() && !o->IsDestroying() && (includeInactive || o->activeInHierarchy()))
        for (T* c : o->template GetComponents<T>()) out.push_back(c);
  }
  return out;
}

}  // namespace engine
