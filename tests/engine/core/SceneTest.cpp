/*
 * Loads registered scenes in a headless engine and checks which objects survive, which scene is
 * active and what is logged. LoadSceneNow puts a starting scene in place at once, while the
 * SceneManager requests take effect as frames are stepped. The tests therefore look at the state
 * before and after Step. Scene callbacks create a named object, so finding that name tells whether
 * the scene's content is present.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Engine.h"
#include "engine/headless/Harness.h"
#include "tests/engine/core/Recorder.h"

using engine::GameObject;
using engine::Harness;
using engine::SceneManager;

namespace {
// Registration appends, so Menu gets build index 0 and Level index 1; the tests use both the names
// and these numbers.
void RegisterTwoScenes() {
  SceneManager::Register("Menu", [] { GameObject::Create("MenuThing"); });
  SceneManager::Register("Level", [] { GameObject::Create("LevelThing"); });
}
}  // namespace

TEST(Scenes, SingleLoadKeepsSurvivorsAndDropsTheRest) {
  // Declared before the Harness and so destroyed after it, which keeps the list valid for a
  // Recorder the engine might still hold at teardown.
  test::Calls calls;
  Harness h;
  RegisterTwoScenes();
  h.engine().LoadSceneNow(0);
  GameObject* keeper = GameObject::Create("Keeper");
  engine::DontDestroyOnLoad(keeper);
  // Not marked itself: it has to survive the load through its parent alone.
  GameObject* keeperChild = GameObject::Create("KeeperChild");
  keeperChild->transform()->SetParent(keeper->transform());
  GameObject::Find("MenuThing")->AddComponent<test::Recorder>(&calls);
  // The Ref turns false once the object is destroyed, which a raw pointer could not show.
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
  // The listener was added after the first scene was loaded, so it sees just the one change from
  // Menu to Level.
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
  // Set before any frame is stepped, so the load has no chance to activate first.
  op->allowSceneActivation = false;
  EXPECT_LT(op->Progress(), 0.9f);
  // However many frames pass, a held load stays at 0.9 and the old scene stays active.
  h.Step(10);
  EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
  EXPECT_FALSE(op->IsDone());
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Menu");

  op->allowSceneActivation = true;
  // One frame is enough, since loading had finished and just the activation was pending.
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
  // A refused background load still returns an operation, and it reads as done, so code waiting on
  // it doesn't hang.
  EXPECT_TRUE(op->IsDone());
  EXPECT_TRUE(h.log().Contains(engine::LogLevel::Error, "Nowhere"));
}

// A build whose scenes sit at given indexes, with the ones before them not there yet.
TEST(Scenes, ScenesRegisterAtTheirBuildIndexWithEmptyIndexesBefore) {
  Harness h;
  EXPECT_EQ(SceneManager::Register(4, "Level", [] { GameObject::Create("LevelThing"); }), 4);
  EXPECT_EQ(SceneManager::Register(2, "Loading", {}), 2);
  // The count is the highest index plus one, so the empty indexes 0, 1 and 3 are included.
  EXPECT_EQ(SceneManager::sceneCountInBuildSettings(), 5);
  EXPECT_EQ(SceneManager::Register(4, "Other", {}), -1) << "an index holds one scene";
  EXPECT_TRUE(h.log().Contains(engine::LogLevel::Error, "already holds scene 'Level'"));
  EXPECT_EQ(SceneManager::Register("Next", {}), 5) << "appended after the last index";
  EXPECT_EQ(h.engine().Scenes().IndexOf(""), -1) << "an empty index has no name to find it by";
  h.engine().LoadSceneNow(4);
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 4);
  EXPECT_NE(GameObject::Find("LevelThing"), nullptr);
}

// Every way of asking for a scene that is not there logs an error and leaves the
// running scene as it is, objects and all.
TEST(Scenes, RequestsForAMissingSceneLeaveTheCurrentSceneRunning) {
  struct Case {
    const char* what;
    std::function<bool()> request;  // false when the request was refused at once
  };
  // With one scene at index 4, index 1 is an empty place and 9 lies past the end. LoadScene
  // reports refusal by returning false; LoadSceneAsync does so with an operation that is already
  // done, hence the negation.
  const Case cases[] = {
      {"single by empty index", [] { return SceneManager::LoadScene(1); }},
      {"single by index past the end", [] { return SceneManager::LoadScene(9); }},
      {"single by unknown name", [] { return SceneManager::LoadScene("MainMenu"); }},
      {"background by empty index", [] { return !SceneManager::LoadSceneAsync(1)->IsDone(); }},
      {"background by unknown name", [] { return !SceneManager::LoadSceneAsync("MainMenu")->IsDone(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new engine and log for each case, so an error line from an earlier case can't satisfy the
    // check.
    Harness h;
    SceneManager::Register(4, "Level", [] { GameObject::Create("LevelThing"); });
    h.engine().LoadSceneNow(4);
    engine::Ref<GameObject> thing = GameObject::Find("LevelThing");
    EXPECT_FALSE(c.request());
    // Several frames, so that a background load accepted by mistake would have time to replace the
    // scene.
    h.Step(3);
    EXPECT_TRUE(h.log().Contains(engine::LogLevel::Error, "couldn't be loaded because it has not been registered"));
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Level");
    EXPECT_TRUE(thing) << "the running scene's objects live on";
  }
}
