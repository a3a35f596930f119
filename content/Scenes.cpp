/*
 * Registers the game's scenes from one table and checks a registry against that same table. Both
 * passes skip rows without a builder, so such a row is neither registered nor reported as absent.
 * The check only reads the registry and returns text; reacting to it is left to the caller.
 */
#include "content/Scenes.h"

#include "content/gameplay/GameplayContent.h"
#include "content/screens/LoadingScreenScene.h"
#include "content/screens/MainMenuScene.h"
#include "content/screens/SplashScene.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace content {

const std::array<SceneEntry, 5>& SceneTable() {
  // The player selection is a panel of the menu scene (PlayerSelectionPanel.cpp): no scene
  // is built at its index.
  static constexpr std::array<SceneEntry, 5> table{{
      {Scenes::SplashScreen, &screens::BuildSplashScene},
      {Scenes::MainMenu, &screens::BuildMainMenuScene},
      {Scenes::LoadingScreen, &screens::BuildLoadingScreenScene},
      {Scenes::PlayerSelection, nullptr},
      {Scenes::GamePlay, &gameplay::BuildGamePlayScene},
  }};
  return table;
}

void RegisterScenes() {
  for (const SceneEntry& entry : SceneTable())
    if (entry.build)
      engine::SceneManager::Register(static_cast<int>(entry.scene), EnumName(entry.scene), entry.build);
}

std::string CheckSceneIndexes(const engine::SceneRegistry& registry) {
  std::string errors;
  // Puts a space before every sentence but the first, so the text stays empty when nothing is
  // wrong.
  auto add = [&errors](const std::string& sentence) { errors += (errors.empty() ? "" : " ") + sentence; };
  const auto& entries = registry.Entries();
  for (int index = 0; index < int(entries.size()); ++index) {
    const std::string& name = entries[index].name;
    // Gaps are legal: a row with a null builder leaves its index unnamed.
    if (name.empty()) continue;
    std::optional<Scenes> scene = EnumFromName<Scenes>(name);
    if (!scene)
      add("Scene '" + name + "' at build index " + std::to_string(index) +
          " is not one of the game's scenes.");
    else if (static_cast<int>(*scene) != index)
      add("Scene '" + name + "' is at build index " + std::to_string(index) + " but belongs at " +
          std::to_string(static_cast<int>(*scene)) + ".");
  }
  // The loop above sees only what was registered, so an absent scene shows up here. One at the
  // wrong index is still found by name and not reported twice.
  for (const SceneEntry& entry : SceneTable())
    if (entry.build && registry.IndexOf(EnumName(entry.scene)) < 0)
      add("Scene '" + EnumName(entry.scene) + "' is not registered.");
  return errors;
}

}  // namespace content
