/*
 * Keeps the table of scenes by build index and carries out scene changes. Requests only leave a
 * mark: a plain one stores an index, a background one queues an operation, and EndOfFrame later
 * turns them into calls of Load. Load clears out the old scene, runs the new builder and then
 * tells the listeners. The SceneManager functions look names up where needed and pass on to the
 * registry of the current engine.
 */
#include "engine/core/Scene.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

// [SECTION] Registry

namespace {
std::string NotRegistered(int buildIndex) {
  return "Scene with build index " + std::to_string(buildIndex) +
         " couldn't be loaded because it has not been registered";
}
}  // namespace

// The table's size is the index after its last slot, so gaps are not filled: with scenes at 0 and
// 5 the next one gets 6.
int SceneRegistry::Register(std::string name, SceneManager::Builder builder) {
  return Register(int(entries_.size()), std::move(name), std::move(builder));
}

int SceneRegistry::Register(int buildIndex, std::string name, SceneManager::Builder builder) {
  // An empty name marks a free slot (see IsRegistered), so no scene may carry one.
  if (name.empty() || buildIndex < 0) {
    Log::Error("A scene needs a name and a build index of 0 or more ('" + name + "' at " +
               std::to_string(buildIndex) + " is not registered)");
    return -1;
  }
  // Names are checked before the index: a known name returns its old index, whatever index was
  // asked for, and the new builder is dropped.
  if (int at = IndexOf(name); at >= 0) {
    Log::Warning("Scene '" + name + "' is registered twice; the first one is kept");
    return at;
  }
  if (IsRegistered(buildIndex)) {
    Log::Error("Build index " + std::to_string(buildIndex) + " already holds scene '" + entries_[buildIndex].name +
               "'; '" + name + "' is not registered");
    return -1;
  }
  // Only ever grows. Index 5 in a table of 2 leaves slots 2 to 4 nameless, which counts as
  // unregistered.
  if (buildIndex >= int(entries_.size())) entries_.resize(buildIndex + 1);
  entries_[buildIndex] = {std::move(name), std::move(builder)};
  return buildIndex;
}

int SceneRegistry::IndexOf(std::string_view name) const {
  // Without this an empty name would match the first free slot.
  if (name.empty()) return -1;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].name == name) return int(i);
  return -1;
}

bool SceneRegistry::IsRegistered(int buildIndex) const {
  return buildIndex >= 0 && buildIndex < int(entries_.size()) && !entries_[buildIndex].name.empty();
}

bool SceneRegistry::RequestLoad(int buildIndex) {
  if (!IsRegistered(buildIndex)) {
    Log::Error(NotRegistered(buildIndex));
    return false;
  }
  // A later request in the same frame overwrites this one, so the last wins.
  requested_ = buildIndex;
  return true;
}

std::shared_ptr<SceneLoadOperation> SceneRegistry::RequestLoadAsync(int buildIndex) {
  auto op = std::make_shared<SceneLoadOperation>();
  op->buildIndex_ = buildIndex;
  // The caller gets a finished operation rather than null, so a wait on it can end; it is never
  // queued.
  if (!IsRegistered(buildIndex)) {
    Log::Error(NotRegistered(buildIndex));
    op->failed_ = true;
    op->done_ = true;
    return op;
  }
  op->sceneName_ = entries_[buildIndex].name;
  asyncLoads_.push_back(op);
  return op;
}

void SceneRegistry::EndOfFrame(Engine& engine) {
  // A background load is prepared in the frame it was asked for (progress 0.9) and
  // activates at the end of the first later frame in which activation is allowed.
  std::shared_ptr<SceneLoadOperation> activate;
  for (auto& op : asyncLoads_) {
    // The first pass only raises progress to 0.9, so activation needs a second one. One operation
    // activates per frame, the earliest allowed; a held one does not block those behind it.
    if (op->progress_ < 0.9f) {
      op->progress_ = 0.9f;
    } else if (op->allowSceneActivation && !activate) {
      activate = op;
    }
  }
  if (activate) {
    // Removed before Load, because the builder and the listeners may queue further loads.
    std::erase(asyncLoads_, activate);
    Load(engine, activate->buildIndex_);
    // Set after Load, so whoever sees the operation done finds the scene built.
    activate->progress_ = 1.0f;
    activate->done_ = true;
  }
  // Runs second, so when both kinds fall due the plain request's scene stays active.
  if (requested_ >= 0) {
    int index = requested_;
    // Cleared before Load, so that a request made by the builder is kept for the next frame's end.
    requested_ = -1;
    Load(engine, index);
  }
}

void SceneRegistry::Load(Engine& engine, int buildIndex) {
  if (!IsRegistered(buildIndex)) {
    Log::Error(NotRegistered(buildIndex));
    return;
  }
  std::string previous = active_.name;
  const auto& objects = engine.Objects();
  for (size_t i = 0; i < objects.size(); ++i) {
    GameObject* o = objects[i].get();
    // Only roots are picked, so a child under a persistent root is left alone whatever its own
    // handle says.
    if (o->IsAlive() && !o->IsDestroying() && !o->transform()->parent() && o->sceneHandle() != kPersistentScene)
      engine.DestroyNow(o);
  }
  engine.ReleaseDestroyed();
  // Each load takes a new handle, even for the same scene, and the engine gets it before the
  // builder runs.
  active_ = Scene{nextHandle_++, entries_[buildIndex].name, buildIndex};
  engine.SetActiveSceneHandle(active_.handle);
  engine.BeginBuild();
  // A scene may be registered without a builder; calling an empty std::function would throw.
  if (entries_[buildIndex].builder) entries_[buildIndex].builder();
  engine.EndBuild();
  // Every load, the first one's too, so a run's log shows the way it went.
  Log::Info("Scene loaded: " + active_.name);
  activeSceneChanged.Invoke(previous, active_.name);
}

// [SECTION] SceneManager

int SceneManager::Register(std::string name, Builder builder) {
  return Engine::Current().Scenes().Register(std::move(name), std::move(builder));
}
int SceneManager::Register(int buildIndex, std::string name, Builder builder) {
  return Engine::Current().Scenes().Register(buildIndex, std::move(name), std::move(builder));
}
int SceneManager::sceneCountInBuildSettings() { return int(Engine::Current().Scenes().Entries().size()); }
Scene SceneManager::GetActiveScene() { return Engine::Current().Scenes().Active(); }

bool SceneManager::LoadScene(std::string_view name) {
  auto& reg = Engine::Current().Scenes();
  int index = reg.IndexOf(name);
  if (index < 0) {
    Log::Error("Scene '" + std::string(name) + "' couldn't be loaded because it has not been registered");
    return false;
  }
  return reg.RequestLoad(index);
}
bool SceneManager::LoadScene(int buildIndex) { return Engine::Current().Scenes().RequestLoad(buildIndex); }

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view name) {
  auto& reg = Engine::Current().Scenes();
  int index = reg.IndexOf(name);
  // An unknown name goes on as -1, which RequestLoadAsync answers with a failed, finished
  // operation.
  if (index < 0) Log::Error("Scene '" + std::string(name) + "' couldn't be loaded because it has not been registered");
  return reg.RequestLoadAsync(index);
}
std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  return Engine::Current().Scenes().RequestLoadAsync(buildIndex);
}

Event<const std::string&, const std::string&>& SceneManager::activeSceneChanged() {
  return Engine::Current().Scenes().activeSceneChanged;
}

}  // namespace engine
