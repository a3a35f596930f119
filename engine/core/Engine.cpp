#include "engine/core/Engine.h"

#include <algorithm>
#include <chrono>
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

void CollectSubtree(GameObject* root, std::vector<GameObject*>& out) {
  out.push_back(root);
  for (Transform* c : root->transform()->children()) CollectSubtree(c->gameObject(), out);
}
}  // namespace

void ResetApplicationState(const EngineDef& def, const std::filesystem::path& dataFolder);  // Platform.cpp
void SeedSharedRandom(std::uint32_t seed);                                                   // Platform.cpp

Engine::Engine(EngineDef def)
    : def_(std::move(def)), scenes_(std::make_unique<SceneRegistry>()), resources_(std::make_unique<ResourceStore>()) {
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
    GameObject* o = objects_[i].get();
    if (o->IsAlive() && !o->destroying_ && !o->transform_.parent()) DestroyNow(o);
  }
  routines_.StopAll();
  ReleaseDestroyed();
  while (!systems_.empty()) systems_.pop_back();
  if (g_current == this) g_current = nullptr;
}

Engine& Engine::Current() {
  assert(g_current && "no engine is running");
  return *g_current;
}
bool Engine::HasCurrent() { return g_current != nullptr; }

double Engine::ReadRealClock() {
  if (def_.virtualClock) return lastRealTime_ + def_.realStepSeconds;
  return SteadySeconds() - bootClock_;
}

template <class F>
void Engine::ForEachSystem(F&& f) {
  // By index: a system may be added while the systems run (created on first use);
  // it joins at the next hook.
  const size_t n = systems_.size();
  for (size_t i = 0; i < n; ++i) f(*systems_[i].system);
}

template <class F>
void Engine::ForEachLive(F&& f) {
  // Components added during the walk wait for the next one; none is removed during it.
  const size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (c->live_ && c->started_) f(c);
  }
}

void Engine::RunFrame() {
  // 1. clock
  double real = ReadRealClock();
  double realDelta = std::max(0.0, real - lastRealTime_);
  lastRealTime_ = real;
  ++Time::frameCount;
  Time::unscaledDeltaTime = float(realDelta);
  Time::unscaledTime = real;
  Time::realtimeSinceStartup = real;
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
  while (fixed > 0 && accumulator_ + 1e-9 >= fixed) {
    if (steps == def_.maxPhysicsStepsPerFrame) {
      accumulator_ = std::fmod(accumulator_, fixed);  // drop the backlog of a long frame
      break;
    }
    accumulator_ -= fixed;
    ++steps;
    Time::deltaTime = float(fixed);
    ForEachLive([](Component* c) { c->OnPhysicsStep(); });
    ForEachSystem([&](EngineSystem& s) { s.PhysicsStep(float(fixed)); });
    StartPending();  // components created by physics callbacks start before their first update
  }
  Time::deltaTime = float(gameDelta);

  // 5. update
  ForEachLive([](Component* c) { c->OnUpdate(); });

  // 6. routines
  routines_.ResumeReady();

  // 7. animation
  ForEachSystem([&](EngineSystem& s) { s.Animate(float(gameDelta)); });

  // 8. late update
  ForEachLive([](Component* c) { c->OnLateUpdate(); });

  // 9. render
  ForEachSystem([&](EngineSystem& s) { s.Render(); });

  // 10. end of frame
  ApplyDueDestructions();
  scenes_->EndOfFrame(*this);
  ReleaseDestroyed();
  ForEachSystem([&](EngineSystem& s) { s.EndFrame(); });
}

void Engine::Run(double seconds) {
  while (!Application::IsQuitRequested() && (seconds < 0 || Time::realtimeSinceStartup + 1e-9 < seconds)) RunFrame();
}

void Engine::LoadSceneNow(int buildIndex) { scenes_->Load(*this, buildIndex); }

void Engine::StartPending() {
  if (!needsStart_) return;
  needsStart_ = false;
  const size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (c->live_ && !c->started_) {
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
  components_.push_back(c);
  if (buildDepth_ > 0)
    pendingCreate_.push_back(c);
  else
    UpdateComponentState(c);
}

void Engine::EndBuild() {
  assert(buildDepth_ > 0 && "EndBuild without BeginBuild");
  if (--buildDepth_ > 0) return;
  std::vector<Component*> pending;
  pending.swap(pendingCreate_);
  for (Component* c : pending)
    if (c->IsAlive()) UpdateComponentState(c);
}

void Engine::SetComponentEnabled(Component* c, bool) { UpdateComponentState(c); }

void Engine::UpdateComponentState(Component* c) {
  if (c->destroyed_) return;
  if (buildDepth_ > 0 && !c->created_) return;  // its hooks run when the build ends
  GameObject* o = c->gameObject_;
  if (o->activeInHierarchy_ && !c->created_) {
    c->created_ = true;
    c->OnCreate();
    if (c->destroyed_) return;
  }
  bool shouldLive = o->activeInHierarchy_ && c->enabledSelf_ && c->created_ && !o->destroying_;
  if (shouldLive && !c->live_) {
    c->live_ = true;
    if (!c->started_) needsStart_ = true;
    c->OnEnable();
  } else if (!shouldLive && c->live_) {
    c->live_ = false;
    c->OnDisable();
  }
  if (!o->activeInHierarchy_ && c->routineCount_ > 0) routines_.StopOwnedBy(c);
}

void Engine::RefreshActivation(GameObject* root) {
  std::vector<GameObject*> subtree;
  CollectSubtree(root, subtree);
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
  ForEachLive([paused](Component* c) { c->OnApplicationPause(paused); });
}

// [SECTION] Destruction

void Engine::DestroyLater(Object* target, float delaySeconds) {
  destroyQueue_.push_back({Ref<Object>(target), Time::time + std::max(0.0f, delaySeconds)});
}

void Engine::DestroyNow(Component* c) {
  if (c->destroyed_) return;
  if (c->live_) {
    c->live_ = false;
    c->OnDisable();
  }
  c->destroyed_ = true;
  if (c->routineCount_ > 0) routines_.StopOwnedBy(c);
  if (c->created_) c->OnDestroy();
  c->MarkDestroyed();
  needsRelease_ = true;
}

void Engine::DestroyNow(GameObject* obj) {
  if (obj->destroying_) return;
  std::vector<GameObject*> subtree;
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
  needsRelease_ = true;
}

void Engine::ApplyDueDestructions() {
  // Destroy calls made by OnDestroy run in the same frame; the pass limit stops a loop.
  for (int pass = 0; pass < 16 && !destroyQueue_.empty(); ++pass) {
    std::vector<PendingDestroy> due;
    std::vector<PendingDestroy> later;
    for (auto& e : destroyQueue_) {
      if (!e.target) continue;
      (e.dueTime <= Time::time + 1e-9 ? due : later).push_back(std::move(e));
    }
    destroyQueue_ = std::move(later);
    if (due.empty()) break;
    for (auto& e : due) {
      Object* o = e.target.Get();
      if (!o) continue;
      if (auto* go = dynamic_cast<GameObject*>(o))
        DestroyNow(go);
      else if (auto* c = dynamic_cast<Component*>(o))
        DestroyNow(c);
    }
  }
}

void Engine::ReleaseDestroyed() {
  if (!needsRelease_) return;
  needsRelease_ = false;
  auto dead = [](const Component* c) { return !c->IsAlive(); };
  std::erase_if(components_, dead);
  std::erase_if(pendingCreate_, dead);
  for (auto& o : objects_)
    if (o->IsAlive()) std::erase_if(o->components_, [](const auto& c) { return !c->IsAlive(); });
  std::erase_if(objects_, [](const auto& o) { return !o->IsAlive(); });
}

}  // namespace engine
