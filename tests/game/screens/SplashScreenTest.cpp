#include "game/screens/LMR_SplashScreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Platform.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/core/GameManager.h"
#include "game/core/LMRSettings.h"
#include "game/core/SaveData.h"
#include "tests/game/core/FrameworkFixture.h"

using engine::GameObject;

namespace {

class SplashScreenTest : public FrameworkTest {
 protected:
  ~SplashScreenTest() override {
    engine::Application::targetFrameRate = -1;
    engine::Time::timeScale = 1;
  }

  // The splash on a scene object of its own, heading for a small "MainMenu" scene.
  LMR_SplashScreen* StartSplash() {
    engine::SceneManager::Register(static_cast<int>(Scenes::MainMenu), "MainMenu", [] { GameObject::Create("Menu Thing"); });
    auto* splash = GameObject::Create("Splash")->AddComponent<LMR_SplashScreen>();
    splash->NextScene = Scenes::MainMenu;
    harness->Step();  // OnStart
    return splash;
  }

  // Writes a save file holding `players`, as an earlier run would have left it.
  static void SaveEarlierRun(const std::vector<PlayerData>& players) {
    SaveData::Instance = std::make_unique<SaveData>();
    SaveData::Instance->PlayersData = players;
    LMR_SaveSystem::SaveProgress();
    SaveData::Instance.reset();
  }

  // The unlock list as the save file now holds it.
  static std::vector<PlayerData> SavedPlayers() {
    SaveData::Instance = std::make_unique<SaveData>();
    LMR_SaveSystem::LoadProgress();
    return SaveData::Instance->PlayersData;
  }
};

TEST_F(SplashScreenTest, SizesTheUnlockListToThePlayerCountAndSaves) {
  const PlayerData on(true), off(false);
  struct Case {
    const char* what;
    std::optional<std::vector<PlayerData>> earlier;  // none: a first start without a save file
    std::int32_t totalPlayers;
    std::vector<PlayerData> expected;
  };
  const Case cases[] = {
      {"first start, three players", std::nullopt, 3, {on, off, off}},
      {"two saved, four players: two locked ones appended", std::vector{on, on}, 4, {on, on, off, off}},
      {"five saved, three players: never shortened", std::vector{on, off, on, off, on}, 3, {on, off, on, off, on}},
      {"first start, no players", std::nullopt, 0, {}},
      {"empty saved list, one player", std::vector<PlayerData>{}, 1, {on}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    harness.reset();
    ResetFrameworkState();
    Boot();
    if (c.earlier) SaveEarlierRun(*c.earlier);
    LMRSettings::SetTotalPlayers(c.totalPlayers);
    StartSplash();
    ASSERT_TRUE(SaveData::Instance);
    EXPECT_EQ(SaveData::Instance->PlayersData, c.expected);
    EXPECT_EQ(SavedPlayers(), c.expected) << "the sized list is saved";
  }
}

TEST_F(SplashScreenTest, StartsOnceAndMovesOnAfterItsWaitInRealTime) {
  StartSplash();
  GameManager& gm = GameManager::Instance();
  EXPECT_EQ(engine::Application::targetFrameRate, 60);
  EXPECT_TRUE(gm.OnGameInitialized.Empty()) << "the handler unsubscribed itself";
  // A later initialisation by another component does not run the splash's handler again.
  const std::string saved = ReadText(LMR_SaveSystem::GetSavePath());
  SaveData::Instance->PlayersData.clear();
  gm.InitializeGame();
  EXPECT_TRUE(SaveData::Instance->PlayersData.empty());
  SaveData::Instance->PlayersData = SavedPlayers();

  // The wait counts real time: a paused game still moves on after 3 seconds.
  engine::Time::timeScale = 0.01f;
  harness->RunSeconds(2.9);
  EXPECT_EQ(GameObject::Find("Menu Thing"), nullptr);
  EXPECT_NE(GameObject::Find("Splash"), nullptr);
  EXPECT_EQ(gm.SessionStartScene, Scenes::GamePlay);
  harness->RunSeconds(0.2);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name, "MainMenu");
  EXPECT_NE(GameObject::Find("Menu Thing"), nullptr);
  EXPECT_EQ(GameObject::Find("Splash"), nullptr);
  EXPECT_EQ(gm.SessionStartScene, Scenes::SplashScreen);
}

}  // namespace
