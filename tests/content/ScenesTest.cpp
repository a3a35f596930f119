/*
 * Checks that the game's scenes are registered at the build indexes their enum values promise,
 * that the boot check reports each kind of misplacement, and that leaving a level for the menu
 * works with or without a menu scene. GameBoot supplies a fresh engine with all content
 * registered; the last test does the same steps by hand because it needs a build with the level
 * alone. Registration goes to the current engine, so an engine has to exist first, and it has to
 * be destroyed before the framework state is reset.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "content/Content.h"
#include "content/Scenes.h"
#include "content/enemies/Enemies.h"
#include "content/gameplay/GameplayContent.h"
#include "content/lumora/GamePlayPanel.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/headless/Harness.h"
#include "game/core/GameManager.h"
#include "game/core/LMR_GamePlay.h"

using engine::GameObject;
using engine::SceneManager;

namespace {

// A fresh engine with the game's content registered, as boatgame boots it; the
// framework's process-wide state starts anew with it and is put back after it.
struct GameBoot {
  // The initializer creates the engine before the body runs, so RegisterAll fills the new engine's
  // registry.
  GameBoot() : harness(Fresh()) { content::RegisterAll(); }
  ~GameBoot() {
    // The engine goes first, so that its objects are torn down before the framework state they may
    // still use is reset.
    harness.reset();
    ResetFrameworkState();
  }
  engine::SceneRegistry& Registry() { return harness->engine().Scenes(); }
  // Static because it runs while `harness` is still being initialized. The reset comes before the
  // new engine so nothing from an earlier test leaks into it.
  static std::unique_ptr<engine::Harness> Fresh() {
    ResetFrameworkState();
    return std::make_unique<engine::Harness>();
  }
  std::unique_ptr<engine::Harness> harness;
};

TEST(SceneTable, EveryBuiltSceneSitsAtItsValuesIndexUnderItsName) {
  GameBoot boot;
  engine::SceneRegistry& registry = boot.Registry();
  for (const content::SceneEntry& entry : content::SceneTable()) {
    const int index = static_cast<int>(entry.scene);
    SCOPED_TRACE(EnumName(entry.scene));
    // The entry's distance from the start of the table is its position, which has to equal its
    // enum value.
    EXPECT_EQ(&entry - content::SceneTable().data(), index) << "the table runs in build order";
    // An entry without a build function is a scene the game knows but does not ship; its index
    // must stay unregistered.
    EXPECT_EQ(registry.IsRegistered(index), entry.build != nullptr);
    if (entry.build) {
      EXPECT_EQ(registry.Entries()[index].name, EnumName(entry.scene));
    }
  }
  // Written as plain numbers so that renumbering the enum fails here; the loop above would follow
  // such a change unnoticed.
  EXPECT_EQ(registry.IndexOf("MainMenu"), 1);
  EXPECT_EQ(registry.IndexOf("GamePlay"), 4);
  EXPECT_EQ(content::CheckSceneIndexes(registry), "");
}

TEST(SceneTable, TheBootCheckNamesEveryMisplacedScene) {
  struct Case {
    const char* what;
    std::function<void()> misregister;
    const char* error;
  };
  // PlayerSelection belongs at 3 but normally has no registration. Registering it without an index
  // appends it after GamePlay at 4, so it lands at 5.
  const Case cases[] = {
      {"a game scene appended after the last index", [] { SceneManager::Register("PlayerSelection", {}); },
       "Scene 'PlayerSelection' is at build index 5 but belongs at 3."},
      {"a game scene at another value's index", [] { SceneManager::Register(6, "PlayerSelection", {}); },
       "Scene 'PlayerSelection' is at build index 6 but belongs at 3."},
      {"a scene that is not one of the game's", [] { SceneManager::Register(7, "Smoke", {}); },
       "Scene 'Smoke' at build index 7 is not one of the game's scenes."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new boot for each case, since a wrong registration stays in its registry.
    GameBoot boot;
    c.misregister();
    EXPECT_EQ(content::CheckSceneIndexes(boot.Registry()), c.error);
  }
  // With no content at all, the four shipped scenes are reported in one string. PlayerSelection is
  // not among them, as it has nothing to build.
  engine::Harness empty;
  EXPECT_EQ(content::CheckSceneIndexes(empty.engine().Scenes()),
            "Scene 'SplashScreen' is not registered. Scene 'MainMenu' is not registered. "
            "Scene 'LoadingScreen' is not registered. Scene 'GamePlay' is not registered.");
}

// The level screen's "Main Menu" asks for the menu scene at index 1. Without one in the
// build the level goes on as it was; with one, the menu scene replaces it.
TEST(SceneTable, MainMenuFromTheLevelLoadsTheMenuSceneOrLeavesTheLevelRunning) {
  for (bool withMenu : {false, true}) {
    SCOPED_TRACE(withMenu ? "menu scene registered" : "no menu scene");
    ResetFrameworkState();
    auto h = std::make_unique<engine::Harness>();
    if (withMenu) {
      content::RegisterAll();
    } else {
      // The game's content with the level scene alone.
      content::RegisterGamePlayPanel();
      content::enemies::Register();
      content::gameplay::Register();
      SceneManager::Register(static_cast<int>(Scenes::GamePlay), "GamePlay", content::gameplay::BuildGamePlayScene);
    }
    h->engine().LoadSceneNow(static_cast<int>(Scenes::GamePlay));
    h->Step();
    auto* flow = engine::FindObjectOfType<LMR_GamePlay>();
    ASSERT_NE(flow, nullptr);
    // A Ref turns empty when its object is destroyed, so it can be tested after the scene change,
    // when `flow` may point to a deleted component.
    engine::Ref<GameObject> panel = flow->gameObject();
    flow->LoadMainMenu();
    // LoadMainMenu is given two steps to take effect before the active scene is read.
    h->Step(2);
    if (withMenu) {
      EXPECT_EQ(SceneManager::GetActiveScene().name, "MainMenu");
      EXPECT_NE(GameObject::Find("PlayGame"), nullptr);
      EXPECT_FALSE(panel);
    } else {
      EXPECT_TRUE(h->log().Contains(engine::LogLevel::Error, "build index 1 couldn't be loaded"));
      EXPECT_EQ(SceneManager::GetActiveScene().name, "GamePlay");
      ASSERT_TRUE(panel);
      EXPECT_TRUE(panel->activeInHierarchy()) << "the level screen stays on";
    }
    h.reset();
    ResetFrameworkState();
  }
}

}  // namespace
