#pragma once
// Scenes are builder functions registered with a build index (given, or the next free
// one after the last scene). Build indexes may have no scene yet; a request for one, or
// for a name nobody registered, logs an error and leaves the current scene running.
// Loading a scene in single mode destroys every object that does not survive scene
// loads, runs the builder and announces the change. Loads are applied at the end of
// the frame that asked for them.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/core/Routine.h"

namespace engine {

inline constexpr int kPersistentScene = -1;  // scene handle of objects that survive loads

struct Scene {
  int handle = 0;
  std::string name;
  int buildIndex = -1;
  bool IsValid() const { return buildIndex >= 0; }
};

// A background load. Progress runs to 0.9 while activation is held and reaches 1
// when the scene has been activated. co_await-able.
class SceneLoadOperation final : public AsyncOperation {
 public:
  bool IsDone() const override { return done_; }
  float Progress() const override { return progress_; }
  // While false, the load stops at 0.9 and the scene does not activate.
  bool allowSceneActivation = true;
  const std::string& sceneName() const { return sceneName_; }

 private:
  friend class SceneRegistry;
  std::string sceneName_;
  int buildIndex_ = -1;
  float progress_ = 0.0f;
  bool done_ = false;
  bool failed_ = false;
};

class SceneRegistry;

// The game's view of scene management; works on the current engine.
struct SceneManager {
  using Builder = std::function<void()>;
  // Registers a scene after the last build index in use; returns its build index.
  static int Register(std::string name, Builder builder);
  // Registers a scene at `buildIndex`; -1 (with an error) when another scene holds the index.
  // A name registered before keeps its first build index (with a warning), as above.
  static int Register(int buildIndex, std::string name, Builder builder);
  // The number of build indexes, up to the last registered scene (empty ones included).
  static int sceneCountInBuildSettings();
  static Scene GetActiveScene();
  // False (with an error, the current scene running on) when no such scene is registered.
  static bool LoadScene(std::string_view name);
  static bool LoadScene(int buildIndex);
  static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name);
  static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(int buildIndex);
  // (previous scene name, next scene name), after the next scene has been built.
  static Event<const std::string&, const std::string&>& activeSceneChanged();
};

}  // namespace engine
