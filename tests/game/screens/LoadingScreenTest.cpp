#include <gtest/gtest.h>

#include "ScreensFixture.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"
#include "game/screens/LMR_LoadingScreen.h"

using engine::GameObject;
using engine::SceneManager;
using Types = LMR_LoadingScreen::LoadingTypes;

namespace {

// A loading scene of a bar with its fill and an icon, and the scene it loads.
class LoadingScreenTest : public ScreensTest {
 protected:
  LoadingScreenTest() {
    SceneManager::Register("LoadingScreen", [this] {
      auto* screen = GameObject::Create("LoadingScreen")->AddComponent<LMR_LoadingScreen>();
      screen->LoadingType = loadingType;
      GameObject* bar = GameObject::Create("LoadingBar");
      GameObject* fill = GameObject::Create("Fill");
      fill->transform()->SetParent(bar->transform());
      auto* image = fill->AddComponent<engine::Image>();
      image->type = engine::ImageType::Filled;
      screen->LoadingBar = bar;
      screen->LoadingBarFill = image;
      screen->LoadingIcon = GameObject::Create("LoadingIcon");
    });
    SceneManager::Register("GamePlay", [this] {
      ++builds;
      GameObject::Create("Level");
    });
  }
  void OpenLoadingScene(Types type) {
    loadingType = type;
    GameManager::Instance().NextSceneToLoad = Scenes::GamePlay;
    engine().LoadSceneNow(engine().Scenes().IndexOf("LoadingScreen"));
    harness->Step();
    screen = engine::FindObjectOfType<LMR_LoadingScreen>();
    ASSERT_NE(screen, nullptr);
  }
  float ImageFill() { return screen->LoadingBarFill->fillAmount(); }

  Types loadingType = Types::Bar;
  int builds = 0;
  LMR_LoadingScreen* screen = nullptr;
};

TEST_F(LoadingScreenTest, LoadsTheNextSceneOnceBehindEitherIndicator) {
  for (Types type : {Types::Bar, Types::Icon}) {
    SCOPED_TRACE(type == Types::Bar ? "bar" : "icon");
    builds = 0;
    OpenLoadingScene(type);
    EXPECT_EQ(GameObject::Find("LoadingBar") != nullptr, type == Types::Bar);
    EXPECT_EQ(GameObject::Find("LoadingIcon") != nullptr, type == Types::Icon);
    EXPECT_FLOAT_EQ(ImageFill(), 0.0f);

    // DelayTime 3: nothing is loaded during the first 3 seconds of game time, also when
    // the game runs slower.
    engine::Time::timeScale = 0.5f;
    harness->RunSeconds(5.9);
    EXPECT_FALSE(screen->Async) << "load started before DelayTime of game time";
    EXPECT_FLOAT_EQ(ImageFill(), 0.0f);
    engine::Time::timeScale = 1.0f;
    ASSERT_TRUE(harness->StepUntil([&] { return bool(screen->Async); }, 30));
    EXPECT_FALSE(screen->Async->allowSceneActivation);

    // The bar runs up (hidden or not) and the activation starts once, with the fade-out.
    ASSERT_TRUE(harness->StepUntil([&] { return screen->LevelLoadComplete; }, 10 * 60));
    EXPECT_GE(ImageFill(), 0.98f);
    EXPECT_EQ(FaderState(), FaderAnimator::State::FadingOut);
    EXPECT_EQ(Fade()->SceneName, "") << "the fade system loads nothing itself";
    harness->RunSeconds(0.9);
    EXPECT_EQ(builds, 0) << "activation waits one second of game time";
    ASSERT_TRUE(harness->StepUntil([&] { return builds > 0; }, 20));
    EXPECT_EQ(SceneManager::GetActiveScene().name, "GamePlay");
    EXPECT_EQ(engine::FindObjectOfType<LMR_LoadingScreen>(), nullptr);
    // The fader ends its fade-out over the new scene and fades in.
    ASSERT_TRUE(RunUntilFader(FaderAnimator::State::Clear));
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(Fade()->OnSceneLoaded.Count(), 0);
  }
}

// A slow load: the bar creeps toward the progress and never passes it below 0.8; once
// past 0.8 it runs full on its own, but the activation waits until the load reports 0.9.
TEST_F(LoadingScreenTest, TheBarNeverRunsAheadOfTheLoadAndActivationWaitsForNinetyPercent) {
  OpenLoadingScene(Types::Bar);
  const float d = 1.0f / 60;
  float progress = 0;
  for (int frame = 0; frame < 600; ++frame) {
    progress = std::min(0.85f, progress + 0.002f);  // a load that stalls at 0.85
    const float before = screen->fill();
    screen->UpdateLoadingBar(progress, d);
    if (before < 0.8f) {
      ASSERT_LE(screen->fill(), progress + 1e-6f) << "frame " << frame;
      ASSERT_GE(screen->fill(), before) << "frame " << frame;
    }
    ASSERT_FALSE(screen->LevelLoadComplete) << "frame " << frame;
  }
  EXPECT_NEAR(screen->fill(), 1.0f, 1e-4f) << "past 0.8 the bar runs to the end on its own";
  EXPECT_FLOAT_EQ(ImageFill(), screen->fill());
  screen->UpdateLoadingBar(0.89f, d);
  EXPECT_FALSE(screen->LevelLoadComplete);
  screen->UpdateLoadingBar(0.9f, d);
  EXPECT_TRUE(screen->LevelLoadComplete);
  EXPECT_EQ(FaderState(), FaderAnimator::State::FadingOut);
}

TEST_F(LoadingScreenTest, BarSteps) {
  OpenLoadingScene(Types::Bar);
  struct Case {
    float fill, progress, delta, expected;
  };
  const Case cases[] = {
      {0.0f, 0.5f, 0.1f, 0.05f},   // a tenth of the gap in a tenth of a second
      {0.5f, 0.6f, 3.0f, 0.6f},    // a long frame reaches the progress, no further
      {0.79f, 0.9f, 0.5f, 0.845f}, // still following the load just below 0.8
      {0.8f, 0.9f, 0.1f, 0.9f},    // from 0.8 on at five times the rate, toward 1
      {0.9f, 0.0f, 1.0f, 1.0f},    // ... whatever the progress
      {1.0f, 0.9f, 0.1f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fill << " " << c.progress << " " << c.delta);
    screen->LevelLoadComplete = true;  // the steps only
    screen->LoadingBarFill->SetFillAmount(c.fill);
    screen->InitializeController();
    EXPECT_FLOAT_EQ(screen->fill(), 0.0f);
    // Walk the bar to the case's fill: one exact step from 0 at progress c.fill.
    screen->UpdateLoadingBar(c.fill, 1.0f);
    ASSERT_FLOAT_EQ(screen->fill(), c.fill);
    screen->UpdateLoadingBar(c.progress, c.delta);
    EXPECT_NEAR(screen->fill(), c.expected, 1e-5f);
  }
}

}  // namespace
