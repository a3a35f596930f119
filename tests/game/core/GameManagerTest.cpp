/*
 * Checks how the process-wide game manager comes into being, loads the progress record and finds
 * the running level flow. The first Instance() call builds it and refreshes the shared values,
 * InitializeGame then fills SaveData::Instance and raises OnGameInitialized, and InitializeGC
 * looks up the flow that score and result reports go to. The fixture resets this shared state
 * around each test, so a test sees a first access.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/GameObject.h"
#include "FrameworkFixture.h"
#include "game/core/GameManager.h"
#include "game/core/LMR_GamePlay.h"
#include "game/core/SaveData.h"
#include "game/core/SharedUtils.h"

namespace {

using GameManagerTest = FrameworkTest;

TEST_F(GameManagerTest, FirstAccessBuildsOneObjectAndRefreshesTheSharedValues) {
  EXPECT_EQ(SharedUtils::ProjectID, -1);
  GameManager& gm = GameManager::Instance();
  EXPECT_EQ(&GameManager::Instance(), &gm);
  EXPECT_EQ(SharedUtils::ProjectID, 1001);  // the shipped settings
  EXPECT_EQ(gm.CurrentLevel, 1);
  EXPECT_EQ(gm.NextSceneToLoad, Scenes::SplashScreen);
  EXPECT_EQ(gm.SessionStartScene, Scenes::GamePlay);
  EXPECT_FALSE(gm.GC);
}

TEST_F(GameManagerTest, InitializeGameLoadsOnceAndRaisesTheEventEachTime) {
  GameManager& gm = GameManager::Instance();
  gm.InitializeGame();  // no subscribers: loads (creates the file) and raises nothing
  ASSERT_TRUE(SaveData::Instance);
  const auto path = LMR_SaveSystem::GetSavePath();
  ASSERT_TRUE(std::filesystem::exists(path));
  const std::string file = ReadText(path);
  SaveData::Instance->Coins = 70;  // unsaved change: a second load would lose it

  int calls = 0;
  int key = 0;
  auto once = [&] {
    // Removal matches on the key alone: the delegate passed here has a null function, yet it takes
    // out the one added with `once`. The handler does this while the event is being raised, which
    // the event has to tolerate.
    gm.OnGameInitialized -= engine::Delegate<>(&key, nullptr);
    ++calls;
  };
  gm.OnGameInitialized += engine::Delegate<>(&key, once);
  gm.InitializeGame();
  EXPECT_EQ(calls, 1);  // synchronous
  gm.InitializeGame();
  EXPECT_EQ(calls, 1);  // the handler unsubscribed itself
  EXPECT_EQ(SaveData::Instance->Coins, 70);
  // The file still lacks the 70 coins, so initialising again neither reloads nor saves the record.
  EXPECT_EQ(ReadText(path), file);
}

TEST_F(GameManagerTest, ANewProcessStartsWithFreshState) {
  GameManager& gm = GameManager::Instance();
  gm.PlayCount = 4;
  gm.FirstLaunch = false;
  gm.AutoAim = false;
  gm.Score = 9;
  ResetFrameworkState();
  GameManager& fresh = GameManager::Instance();
  EXPECT_EQ(fresh.PlayCount, 0);
  EXPECT_TRUE(fresh.FirstLaunch);
  EXPECT_TRUE(fresh.AutoAim);
  EXPECT_EQ(fresh.Score, 0);
}

TEST_F(GameManagerTest, InitializeGCTakesTheFirstLiveLevelFlow) {
  GameManager& gm = GameManager::Instance();
  auto* first = engine::GameObject::Create("first")->AddComponent<LMR_GamePlay>();
  auto* second = engine::GameObject::Create("second")->AddComponent<LMR_GamePlay>();
  // A disabled component does not count as live, so the search passes over `first` although it was
  // created earlier. An inactive object rules out `second` in the same way, and the old reference
  // is then cleared, not kept.
  first->SetEnabled(false);
  gm.InitializeGC();
  EXPECT_EQ(gm.GC.Get(), second);
  second->gameObject()->SetActive(false);
  gm.InitializeGC();
  EXPECT_FALSE(gm.GC);
  // Reports without a level flow reach nothing and do not fail.
  gm.UpdateScore(5);
  gm.GameWin();
  gm.GameLoose();
  EXPECT_EQ(gm.Score, 5);
}

}  // namespace
