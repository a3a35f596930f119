#pragma once
// The game's scenes: one table ties each `Scenes` value to its builder. A scene is
// registered under the value's name (EnumName) at the value's build index; values whose
// scene is not built yet leave their index empty, and a request for one is refused with
// an error while the running scene goes on.
#include <array>
#include <string>

#include "game/core/Enums.h"

namespace engine {
class SceneRegistry;
}

namespace content {

struct SceneEntry {
  Scenes scene;
  void (*build)();  // null: the scene is not part of this build yet
};

// Every `Scenes` value in build order.
const std::array<SceneEntry, 5>& SceneTable();

// Registers every scene of the table that has a builder with the current engine.
void RegisterScenes();

// Empty when every registered scene sits at the build index of the `Scenes` value it is
// named after and every scene of the table is registered; otherwise what is wrong, one
// sentence per scene. Boot refuses to start the game on an error.
std::string CheckSceneIndexes(const engine::SceneRegistry& registry);

}  // namespace content
