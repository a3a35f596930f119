#pragma once
// The engine: the registry of objects and components, the frame driver, the routine
// scheduler, scenes, resources, preferences and the systems that plug into the frame
// (input, web, physics, animation, rendering, audio). One engine is current at a time;
// the static facades (GameObject::Find, SceneManager, Resources, PlayerPrefs...) use it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <typeindex>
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

// A part of the engine that takes part in every frame. Hooks run in the frame order.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void BeginFrame() {}            // input events, web transfers
  virtual void PhysicsStep(float /*dt*/) {}  // one fixed step, then its collision callbacks
  virtual void Animate(float /*dt*/) {}   // animators, their events and IK
  virtual void Render() {}
  virtual void EndFrame() {}              // after destruction (audio bookkeeping, pacing)
};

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
  //  2. systems' BeginFrame (input, web transfers)
  //  3. OnStart of components that are live and have not started
  //  4. fixed steps of 0.02 game s from the accumulator, at most maxPhysicsStepsPerFrame:
  //     OnPhysicsStep of each component, then the systems' PhysicsStep (with collision-stay)
  //  5. OnUpdate
  //  6. routines resume
  //  7. systems' Animate (animation events, OnAnimatorIK)
  //  8. OnLateUpdate
  //  9. systems' Render
  // 10. end of frame: due destructions (OnDisable, OnDestroy), background scene loads
  //     advance, a requested scene load applies, memory of destroyed objects is released,
  //     systems' EndFrame
  void RunFrame();
  // Frames until quit is requested or `seconds` of real time have passed (< 0: no limit).
  void Run(double seconds);
  // Loads a scene at once, outside any frame (the first scene of a run).
  void LoadSceneNow(int buildIndex);

  const EngineDef& Def() const { return def_; }
  const std::filesystem::path& DataFolder() const { return dataFolder_; }
  RoutineScheduler& Routines() { return routines_; }
  Preferences& Prefs() { return prefs_; }
  SceneRegistry& Scenes() { return *scenes_; }

  // [SECTION] Systems
  template <class S>
  S* AddSystem(std::unique_ptr<S> system) {
    S* raw = system.get();
    systems_.push_back({std::type_index(typeid(S)), std::move(system)});
    return raw;
  }
  template <class S>
  S* GetSystem() const {
    for (const auto& e : systems_)
      if (e.type == std::type_index(typeid(S))) return static_cast<S*>(e.system.get());
    return nullptr;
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
  int ObjectCount() const;
  void DestroyLater(Object* target, float delaySeconds);
  void DestroyNow(GameObject* obj);
  void DestroyNow(Component* c);
  void BroadcastApplicationPause(bool paused);

  // Hooks of objects created inside a build scope wait until the outermost scope ends,
  // so a template's or scene's builder can set fields before OnCreate runs.
  void BeginBuild() { ++buildDepth_; }
  void EndBuild();
  int ActiveSceneHandle() const { return activeSceneHandle_; }

  // Engine-owned routines (no component).
  RoutineHandle StartRoutine(Routine r) { return routines_.Start(std::move(r), nullptr); }

  // Used by Component and GameObject.
  void OnComponentAdded(Component* c);
  void SetComponentEnabled(Component* c, bool enabled);
  void RefreshActivation(GameObject* root);
  void SetActiveSceneHandle(int h) { activeSceneHandle_ = h; }
  void SetPersistent(GameObject* root) { root->scene_ = kPersistentScene; }
  void ReleaseDestroyed();

  // [SECTION] Resources (see Resources.h)
  struct ResourceStore;
  ResourceStore& ResourceData() { return *resources_; }

 private:
  void UpdateComponentState(Component* c);
  void ApplyDueDestructions();
  double ReadRealClock();
  void StartPending();
  template <class F>
  void ForEachLive(F&& f);
  template <class F>
  void ForEachSystem(F&& f);

  struct SystemEntry {
    std::type_index type;
    std::unique_ptr<EngineSystem> system;
  };
  struct PendingDestroy {
    Ref<Object> target;
    double dueTime;
  };

  EngineDef def_;
  std::filesystem::path dataFolder_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> components_;  // creation order; the driver walks this
  std::vector<Component*> pendingCreate_;
  std::vector<PendingDestroy> destroyQueue_;
  std::vector<SystemEntry> systems_;
  RoutineScheduler routines_;
  Preferences prefs_;
  std::unique_ptr<SceneRegistry> scenes_;
  std::unique_ptr<ResourceStore> resources_;
  int buildDepth_ = 0;
  int activeSceneHandle_ = 0;
  bool needsRelease_ = false;
  bool needsStart_ = false;
  double accumulator_ = 0;
  double lastRealTime_ = 0;
  double bootClock_ = 0;  // steady clock at boot (measured clock only)
};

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
  // End of frame: advance background loads, apply the requested load.
  void EndOfFrame(Engine& engine);
  void Load(Engine& engine, int buildIndex);
  Event<const std::string&, const std::string&> activeSceneChanged;

 private:
  std::vector<Entry> entries_;
  Scene active_;
  int nextHandle_ = 1;
  int requested_ = -1;
  std::vector<std::shared_ptr<SceneLoadOperation>> asyncLoads_;
};

template <class T>
T* FindObjectOfType(bool includeInactive) {
  for (const auto& o : Engine::Current().Objects())
    if (o->IsAlive() && !o->IsDestroying() && (includeInactive || o->activeInHierarchy()))
      if (T* c = o->template GetComponent<T>()) return c;
  return nullptr;
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
  std::vector<T*> out;
  for (const auto& o : Engine::Current().Objects())
    if (o->IsAlive() && !o->IsDestroying() && (includeInactive || o->activeInHierarchy()))
      for (T* c : o->template GetComponents<T>()) out.push_back(c);
  return out;
}

}  // namespace engine
