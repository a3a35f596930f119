/*
 * Checks how scene changes and panel swaps pass through the screen fade on a headless engine. A
 * LoadScene call, given a scene name or a pair of objects to hide and show, starts the fade-out;
 * the change is applied when that ends, and the fader then runs through FadingIn to Clear. Each
 * waiting request holds a subscription on OnSceneLoaded that its completion removes, so a count of
 * 0 means no work is left over. Without a fader the change is made directly. The single FadeSystem
 * instance and the global time scale are shared, so tests that loop have to undo what a pass
 * leaves behind.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ScreensFixture.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/core/LMRSettings.h"
#include "game/core/LMR_InterfaceController.h"
#include "game/core/SharedUtils.h"

using engine::GameObject;
using engine::SceneManager;
using State = FaderAnimator::State;

namespace {

using FadeSystemTest = ScreensTest;

// Objects already marked for destruction are left out, so a count taken before the engine has
// cleaned up is still right. The pointers are borrowed from the engine's list and hold no
// ownership.
std::vector<GameObject*> ObjectsNamed(const char* name) {
  std::vector<GameObject*> out;
  for (const auto& o : engine::Engine::Current().Objects())
    if (o->IsAlive() && !o->IsDestroying() && o->name() == name) out.push_back(o.get());
  return out;
}

TEST_F(FadeSystemTest, TheGameManagerCreatesOneFadeSystemThatOutlivesScenesAndRemovesDuplicates) {
  // Asking twice shows that a repeated call does not create a second fade system.
  GameManager::Instance();
  GameManager::Instance();
  ASSERT_EQ(ObjectsNamed("FadeSystem").size(), 1u);
  FadeSystem* fade = FadeSystem::Instance();
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->gameObject()->name(), "FadeSystem");
  ASSERT_TRUE(fade->fadeAnim);
  EXPECT_TRUE(fade->fadeAnim->transform()->IsChildOf(fade->transform()));
  EXPECT_EQ(LMR_FadeTransition::Instance(), fade);

  // A scene that brings its own fade system: the copy goes at once, with its object.
  SceneManager::Register("WithCopy", [] {
    // The child is attached before the component is added, because adding it is what removes the
    // duplicate. The copy is not touched after that.
    GameObject* copy = GameObject::Create("FadeSystem");
    GameObject::Create("Child")->transform()->SetParent(copy->transform());
    copy->AddComponent<FadeSystem>();
  });
  engine().LoadSceneNow(engine().Scenes().IndexOf("WithCopy"));
  EXPECT_EQ(FadeSystem::Instance(), fade);
  EXPECT_EQ(ObjectsNamed("FadeSystem").size(), 1u);
  EXPECT_TRUE(ObjectsNamed("Child").empty());
  EXPECT_EQ(ObjectsNamed("Fader (Landscape)").size(), 1u) << "the copy built no fader";
  harness->Step();
  EXPECT_EQ(FadeSystem::Instance(), fade) << "the first one survived the load";
}

TEST_F(FadeSystemTest, TheFaderFollowsTheGameOrientation) {
  struct Case {
    Orientation orientation;
    const char* fader;  // null: none
  };
  // 7 is no declared orientation and stands for a value without a matching template: the system
  // still becomes the instance, but has no fader and logs a warning.
  const Case cases[] = {{Orientation::Landscape, "Fader (Landscape)"},
                        {Orientation::Portrait, "Fader (Portrait)"},
                        {static_cast<Orientation>(7), nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.orientation));
    SharedUtils::GameOrientation = c.orientation;
    auto* fade = GameObject::Create("FadeSystem")->AddComponent<FadeSystem>();
    ASSERT_EQ(FadeSystem::Instance(), fade);
    if (c.fader) {
      ASSERT_TRUE(fade->fadeAnim);
      EXPECT_EQ(fade->fadeAnim->gameObject()->name(), c.fader);
    } else {
      EXPECT_FALSE(fade->fadeAnim);
      EXPECT_TRUE(harness->log().Contains(engine::LogLevel::Warning, "FadeSystem: no fader"));
    }
    // Removed at once, not at the end of a frame; otherwise the next pass's FadeSystem would be
    // the duplicate and would go instead of becoming the instance.
    engine::DestroyImmediate(fade->gameObject());
  }
}

TEST_F(FadeSystemTest, ASceneChangeLoadsTheSceneOnceWhenTheFadeOutEnds) {
  // The scene's builder runs on each load, so this counts loads.
  int builds = 0;
  SceneManager::Register("Start", [] {});
  SceneManager::Register("Next", [&builds] { ++builds; });
  engine().LoadSceneNow(engine().Scenes().IndexOf("Start"));
  FadeSystem* fade = Fade();
  fade->LoadScene("Next");
  EXPECT_EQ(fade->SceneName, "Next");
  // 0.4 s falls short of the 0.5 s fade-out.
  harness->RunSeconds(0.4);
  EXPECT_EQ(builds, 0) << "nothing loads while the fade-out runs";
  ASSERT_TRUE(RunUntilFader(State::FadingIn));
  harness->Step();
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Next");
  // The name and the subscription are cleared with the load. If either stayed, the fade-out of the
  // panel swap below could load "Next" again and raise builds to 2.
  EXPECT_EQ(fade->SceneName, "");
  EXPECT_EQ(fade->OnSceneLoaded.Count(), 0);
  ASSERT_TRUE(RunUntilFader(State::Clear));
  EXPECT_FLOAT_EQ(fade->fadeAnim->cover->alpha, 0.0f);

  // A later panel swap and another fade-out load nothing more.
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B");
  b->SetActive(false);
  fade->LoadScene(a, b);
  ASSERT_TRUE(RunUntilFader(State::Clear, 3));
  harness->RunSeconds(1);
  EXPECT_EQ(builds, 1);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_TRUE(b->activeSelf());
}

// The fades count real time: a swap asked while the game is paused (or slowed to a near
// stop for the consent dialog) takes as long as at full speed.
TEST_F(FadeSystemTest, FadesRunInRealTimeWhateverTheTimeScale) {
  for (float scale : {1.0f, 0.01f, 0.001f}) {
    SCOPED_TRACE(scale);
    engine::Time::timeScale = scale;
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    b->SetActive(false);
    Fade()->LoadScene(a, b);
    // The swap comes at 0.5 s: not yet done at 0.45 s, done at 0.55 s. Another 0.55 s reach 1.1 s,
    // past the 0.5 s fade-in as well. Counted in game time, a scale of 0.001 would stretch the
    // fade-out to 500 s.
    harness->RunSeconds(0.45);
    EXPECT_TRUE(a->activeSelf()) << "the fade-out is still under way";
    harness->RunSeconds(0.1);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_TRUE(b->activeSelf());
    harness->RunSeconds(0.55);
    EXPECT_EQ(FaderState(), State::Clear);
  }
  engine::Time::timeScale = 1.0f;
}

TEST_F(FadeSystemTest, TwoPanelSwapsBeforeTheFadeOutEndsApplyTheLastPairOnce) {
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B");
  GameObject* c = GameObject::Create("C");
  GameObject* d = GameObject::Create("D");
  b->SetActive(false);
  d->SetActive(false);
  FadeSystem* fade = Fade();
  fade->LoadScene(a, b);
  harness->RunSeconds(0.2);
  // The pair is kept once for the system, not per request, so c and d replace a and b while both
  // subscriptions remain. That is why a and b stay untouched below.
  fade->LoadScene(c, d);
  EXPECT_EQ(fade->OnSceneLoaded.Count(), 2);
  harness->RunSeconds(0.2);
  EXPECT_TRUE(c->activeSelf()) << "the second swap did not restart or shorten the fade-out";
  ASSERT_TRUE(RunUntilFader(State::FadingIn, 0.3));
  EXPECT_EQ(fade->OnSceneLoaded.Count(), 0) << "both completions ran, each removing its subscription";
  EXPECT_TRUE(a->activeSelf());
  EXPECT_FALSE(b->activeSelf());
  EXPECT_FALSE(c->activeSelf());
  EXPECT_TRUE(d->activeSelf());
  ASSERT_TRUE(RunUntilFader(State::Clear));
  // No trigger lingers to start an unanswered fade-out that would leave the screen covered.
  harness->RunSeconds(2);
  EXPECT_EQ(FaderState(), State::Clear);
  EXPECT_FLOAT_EQ(fade->fadeAnim->cover->alpha, 0.0f);
}

TEST_F(FadeSystemTest, ASwapAskedDuringTheFadeInFadesOutAgainAndIsApplied) {
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B");
  b->SetActive(false);
  FadeSystem* fade = Fade();
  fade->LoadScene(a, b);
  ASSERT_TRUE(RunUntilFader(State::FadingIn));
  harness->RunSeconds(0.25);
  // Measured, not assumed, because frames do not land exactly on the middle. At 0.5 the new
  // fade-out has 0.25 s left, and with the 0.05 s margin the test waits 0.3 s.
  const float halfway = fade->fadeAnim->cover->alpha;
  EXPECT_GT(halfway, 0.2f);
  EXPECT_LT(halfway, 0.8f);
  fade->LoadScene(b, a);
  EXPECT_EQ(FaderState(), State::FadingOut);
  // From where the fade-in was: the rest of the way takes its share of the 0.5 s.
  harness->RunSeconds(0.5 * (1 - halfway) + 0.05);
  EXPECT_TRUE(a->activeSelf());
  EXPECT_FALSE(b->activeSelf());
  EXPECT_EQ(fade->OnSceneLoaded.Count(), 0);
  ASSERT_TRUE(RunUntilFader(State::Clear));
}

TEST_F(FadeSystemTest, APanelDestroyedBeforeTheFadeOutEndsIsSkipped) {
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B");
  b->SetActive(false);
  FadeSystem* fade = Fade();
  fade->LoadScene(a, b);
  engine::Destroy(a);
  ASSERT_TRUE(RunUntilFader(State::FadingIn));
  // The reference to the destroyed panel must read as empty. The missing object to hide does not
  // stop the other from being shown.
  EXPECT_FALSE(fade->hideObj);
  EXPECT_TRUE(b->activeSelf());
  ASSERT_TRUE(RunUntilFader(State::Clear));
}

TEST_F(FadeSystemTest, WithoutAFaderChangesHappenAtOnce) {
  ResetFrameworkState();
  harness = std::make_unique<engine::Harness>();  // no fader template registered
  // The framework state was just reset, so the fade system is registered again before Fade() asks
  // for it.
  FadeSystem::RegisterWithFramework();
  int builds = 0;
  SceneManager::Register("Next", [&builds] { ++builds; });
  FadeSystem* fade = Fade();
  ASSERT_NE(fade, nullptr);
  EXPECT_FALSE(fade->fadeAnim);
  EXPECT_TRUE(harness->log().Contains(engine::LogLevel::Warning,
                                      "FadeSystem: no fader at VantorInteractive/FadeSystem/Fader (Landscape)"));
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B");
  b->SetActive(false);
  fade->LoadScene(a, b);
  // No frame runs between the request and this check, so the swap happened inside LoadScene. The
  // scene load further down still gets one frame.
  EXPECT_FALSE(a->activeSelf());
  EXPECT_TRUE(b->activeSelf());
  fade->LoadScene("Next");
  harness->Step();
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(fade->OnSceneLoaded.Count(), 0);
}

// The interface controller switches its panels through the fade when the settings ask.
TEST_F(FadeSystemTest, PanelSwitchesGoThroughTheFadeWhenFadeTransitionIsOn) {
  for (bool fadeTransition : {true, false}) {
    SCOPED_TRACE(fadeTransition);
    LMRSettings::Instance().FadeTransition = fadeTransition;
    GameObject* menu = GameObject::Create("MainMenu");
    GameObject* play = GameObject::Create("GamePlay");
    play->SetActive(false);
    auto* ui = GameObject::Create("Interface")->AddComponent<LMR_InterfaceController>();
    ui->MainMenu = menu;
    ui->GamePlay = play;
    Fade();
    // Slowed beforehand, so the 1.0 expected below has to come from SwitchPanels.
    engine::Time::timeScale = 0.01f;
    ui->SwitchPanels(menu, play);
    EXPECT_FLOAT_EQ(engine::Time::timeScale, 1.0f);
    // Expected values follow the setting: with the fade, menu on and play off right after the
    // call; without it, the reverse.
    EXPECT_EQ(menu->activeSelf(), fadeTransition) << "with the fade the menu stays until the fade-out ends";
    EXPECT_NE(play->activeSelf(), fadeTransition);
    ASSERT_TRUE(RunUntilFader(State::Clear));
    EXPECT_FALSE(menu->activeSelf());
    EXPECT_TRUE(play->activeSelf());
    // The controller and panels are removed so the second pass starts with its own set; the fade
    // system stays.
    engine::DestroyImmediate(ui->gameObject());
    engine::DestroyImmediate(menu);
    engine::DestroyImmediate(play);
  }
}

}  // namespace
