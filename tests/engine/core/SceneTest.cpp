#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/headless/Harness.h"
#include "tests/engine/core/Recorder.h"

using engine::GameObject;
using engine::Harness;
using engine::SceneManager;

namespace {
void RegisterTwoScenes() {
  SceneManager::Register("Menu", [] { GameObject::Create("MenuThing"); });
  SceneManager::Register("Level", [] { GameObject::Create("LevelThing"); });
}
}  // namespace

TEST(Scenes, SingleLoadKeepsSurvivorsAndDropsTheRest) {
  test::Calls calls;
  Harness h;
  RegisterTwoScenes();
  h.engine().LoadSceneNow(0);
  GameObject* keeper = GameObject::Create("Keeper");
  engine::DontDestroyOnLoad(keeper);
  GameObject* keeperChild = GameObject::Create("KeeperChild");
  keeperChild->transform()->SetParent(keeper->transform());
  GameObject::Find("MenuThing")->AddComponent<test::Recorder>(&calls);
  engine::Ref<GameObject> menuThing = GameObject::Find("MenuThing");

  std::vector<std::pair<std::string, std::string>> changes;
  SceneManager::activeSceneChanged().Add(
      {&changes, [&changes](const std::string& a, const std::string& b) { changes.push_back({a, b}); }});
  SceneManager::LoadScene("Level");
  EXPECT_TRUE(menuThing) << "applied at the end of the frame";
  h.Step();
  EXPECT_FALSE(menuThing);
  EXPECT_EQ(calls.back(), "OnDestroy");
  EXPECT_NE(GameObject::Find("Keeper"), nullptr);
  EXPECT_NE(GameObject::Find("KeeperChild"), nullptr);
  EXPECT_NE(GameObject::Find("LevelThing"), nullptr);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Level");
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 1);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], (std::pair<std::string, std::string>{"Menu", "Level"}));

  SceneManager::LoadScene(0);  // by build index
  h.Step();
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Menu");
  EXPECT_EQ(GameObject::Find("LevelThing"), nullptr);
}

TEST(Scenes, HeldBackgroundLoadReportsNinetyPercentAndActivatesOnRelease) {
  Harness h;
  RegisterTwoScenes();
  h.engine().LoadSceneNow(0);
  auto op = SceneManager::LoadSceneAsync("Level");
  op->allowSceneActivation = false;
  EXPECT_LT(op->Progress(), 0.9f);
  h.Step(10);
  EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
  EXPECT_FALSE(op->IsDone());
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Menu");

  op->allowSceneActivation = true;
  h.Step();
  EXPECT_TRUE(op->IsDone());
  EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Level");
}

TEST(Scenes, UnknownSceneIsRefusedWithAnError) {
  Harness h;
  RegisterTwoScenes();
  h.engine().LoadSceneNow(0);
  SceneManager::LoadScene("Nowhere");
  auto op = SceneManager::LoadSceneAsync(7);
  h.Step();
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Menu");
  EXPECT_TRUE(op->IsDone());
  EXPECT_TRUE(h.log().Contains(engine::LogLevel::Error, "Nowhere"));
}
