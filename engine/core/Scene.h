#pragma once
// Scenes are builder functions registered with a build index (their order of
// registration). Loading a scene in single mode destroys every object that does not
// survive scene loads, runs the builder and announces the change. Loads are applied
// at the end of the frame that asked for them.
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
  // Registers a scene; its build index is the number of scenes registered before it.
  static int Register(std::string name, Builder builder);
  static int sceneCountInBuildSettings();
  static Scene GetActiveScene();
  static void LoadScene(std::string_view name);
  static void LoadScene(int buildIndex);
  static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name);
  static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(int buildIndex);
  // (previous scene name, next scene name), after the next scene has been built.
  static Event<const std::string&, const std::string&>& activeSceneChanged();
};

}  // namespace engine
