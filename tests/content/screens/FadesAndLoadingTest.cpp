/*
 * Runs the screen fader and the loading scene on a booted game in landscape and portrait. A fade
 * goes from Clear through FadingOut to FadingIn and back to Clear, and the panel or scene changes
 * while the cover is up. The tests step the engine to chosen points of that cycle and read the
 * state, the cover's alpha and what is active beneath it. Every pass boots anew and sets its
 * screen size before it builds or loads anything.
 */
#include <gtest/gtest.h>

#include <string>

#include "../GameSceneFixture.h"
#include "content/screens/FadeContent.h"
#include "content/screens/LoadingScreenScene.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiTesting.h"
#include "game/core/LMRSettings.h"
#include "game/core/LMR_GamePlay.h"
#include "game/screens/FadeSystem.h"
#include "game/screens/LMR_LoadingScreen.h"

using engine::GameObject;
using engine::SceneManager;
using State = FaderAnimator::State;

namespace {

using FadesAndLoadingTest = GameSceneTest;

// Whether the named object's rectangle lies on the screen.
bool OnScreen(const char* name) {
  // A missing or hidden object, or one without a UiRect, counts as off the screen.
  GameObject* o = GameObject::Find(name);
  auto* rect = o ? o->GetComponent<engine::UiRect>() : nullptr;
  if (!rect) return false;
  engine::Vector3 corners[4];
  rect->GetWorldCorners(corners);
  const auto& rs = engine::RenderSystem::Get();
  // World corners are compared directly with the screen size in pixels. The half pixel absorbs
  // rounding: on a 720 wide screen, x may run from -0.5 to 720.5.
  for (const engine::Vector3& c : corners)
    if (c.x < -0.5f || c.y < -0.5f || c.x > rs.screenWidth() + 0.5f || c.y > rs.screenHeight() + 0.5f) return false;
  return true;
}

// The shipped fader of each orientation: the game manager's first access builds it under
// "FadeSystem"; a swap through it changes the panels when it is covered, and a press
// during the fade reaches the screen under the cover.
TEST_F(FadesAndLoadingTest, TheShippedFaderOfEachOrientationSwapsPanelsUnderItsCover) {
  for (Orientation orientation : {Orientation::Landscape, Orientation::Portrait}) {
    const bool portrait = orientation == Orientation::Portrait;
    SCOPED_TRACE(portrait ? "portrait" : "landscape");
    Boot(1);
    engine::RenderSystem::Get().SetScreenSize(portrait ? 720 : 1280, portrait ? 1280 : 720);
    // Set before the game manager is touched, because building the fader picks the variant for the
    // orientation found at that moment.
    LMRSettings::Instance().ProjectOrientation = orientation;
    GameManager::Instance();
    FadeSystem* fade = FadeSystem::Instance();
    ASSERT_NE(fade, nullptr);
    ASSERT_TRUE(fade->fadeAnim);
    EXPECT_EQ(fade->fadeAnim->gameObject()->name(), portrait ? "Fader (Portrait)" : "Fader (Landscape)");
    EXPECT_EQ(fade->fadeAnim->GetComponent<engine::Canvas>()->sortingOrder, content::screens::kFaderSortingOrder);

    GameObject* canvas = engine::ui::CreateCanvas("Screen Canvas");
    GameObject* shown = engine::ui::CreateObject(canvas->transform(), "Shown", engine::ui::RectDef::Fill());
    GameObject* hidden = engine::ui::CreateObject(canvas->transform(), "Hidden", engine::ui::RectDef::Fill());
    hidden->SetActive(false);
    int clicks = 0;
    engine::ui::CreateButton(shown->transform(), "Press", engine::ui::RectDef::At({0.5f, 0.5f}, {300, 120}), "Press")
        ->onClick.AddListener([&clicks] { ++clicks; });
    harness->Step();
    // The first panel is the one to hide and the second the one to show, with no scene load
    // involved.
    fade->LoadScene(shown, hidden);
    harness->RunSeconds(0.5);
    // Half a second in, the cover is clearly visible but the swap has not happened yet, so the
    // press below really goes through a cover to a panel that is still active.
    ASSERT_EQ(fade->fadeAnim->state(), State::FadingOut);
    EXPECT_GT(fade->fadeAnim->cover->alpha, 0.3f);
    ASSERT_TRUE(engine::ui::ClickButton("Press"));
    harness->Step(2);
    EXPECT_EQ(clicks, 1) << "the cover takes no pointers";
    // The second argument bounds the wait, so a stalled fade fails the test instead of hanging it.
    // Stopping as FadingIn begins proves the panels were swapped before the cover started to lift.
    ASSERT_TRUE(harness->StepUntil([&] { return fade->fadeAnim->state() == State::FadingIn; }, 120));
    EXPECT_FALSE(shown->activeSelf());
    EXPECT_TRUE(hidden->activeSelf());
    ASSERT_TRUE(harness->StepUntil([&] { return fade->fadeAnim->state() == State::Clear; }, 120));
    EXPECT_FLOAT_EQ(fade->fadeAnim->cover->alpha, 0.0f);
  }
}

// The loading scene as it ships (bar) and with the icon, in both orientations: it loads
// the game manager's NextSceneToLoad once, and the new scene appears under a nearly full
// cover, which then fades in over it.
TEST_F(FadesAndLoadingTest, TheLoadingSceneHandsOverToTheNextSceneUnderTheCover) {
  using Types = LMR_LoadingScreen::LoadingTypes;
  // Four passes, each indicator in each orientation.
  for (Types type : {Types::Bar, Types::Icon})
    for (bool portrait : {false, true}) {
      SCOPED_TRACE(std::string(type == Types::Bar ? "bar" : "icon") + (portrait ? " portrait" : " landscape"));
      Boot(2);
      engine::RenderSystem::Get().SetScreenSize(portrait ? 720 : 1280, portrait ? 1280 : 720);
      int index = static_cast<int>(Scenes::LoadingScreen);
      // The bar version sits at the loading scene's own build index. The icon version is
      // registered here as an extra scene and loaded by the index Register returns.
      if (type == Types::Icon)
        index = SceneManager::Register("LoadingScreen (Icon)", [] { content::screens::BuildLoadingScreen(Types::Icon); });
      int levelLoads = 0;
      // Subscribed before the loading scene opens, so no change is missed. Entering the loading
      // scene adds 0 and entering "GamePlay" adds 1.
      SceneManager::activeSceneChanged() += engine::Delegate<const std::string&, const std::string&>(
          &levelLoads, [&levelLoads](const std::string&, const std::string& next) { levelLoads += next == "GamePlay"; });
      // Has to be set before the loading scene opens, as that scene takes its destination from
      // here.
      GameManager::Instance().NextSceneToLoad = Scenes::GamePlay;
      harness->engine().LoadSceneNow(index);
      harness->Step(2);
      auto* screen = engine::FindObjectOfType<LMR_LoadingScreen>();
      ASSERT_NE(screen, nullptr);
      const char* indicator = type == Types::Bar ? "LoadingBar" : "LoadingIcon";
      EXPECT_TRUE(OnScreen(indicator)) << indicator;
      EXPECT_EQ(GameObject::Find(type == Types::Bar ? "LoadingIcon" : "LoadingBar"), nullptr);
      EXPECT_TRUE(OnScreen("Title"));

      FadeSystem* fade = FadeSystem::Instance();
      ASSERT_TRUE(fade && fade->fadeAnim);
      // Stops at the first step that finds the level active, so the alpha and state read next
      // belong to the moment of the handover. The state is still FadingOut there, since the cover
      // lifts only afterwards.
      ASSERT_TRUE(harness->StepUntil([] { return SceneManager::GetActiveScene().name == "GamePlay"; }, 20 * 60));
      EXPECT_GT(fade->fadeAnim->cover->alpha, 0.9f) << "the scene changes under the cover";
      EXPECT_EQ(fade->fadeAnim->state(), State::FadingOut);
      ASSERT_TRUE(harness->StepUntil([&] { return fade->fadeAnim->state() == State::Clear; }, 5 * 60));
      // Counted once the cover has cleared, so a second load during the fade would make this 2.
      EXPECT_EQ(levelLoads, 1);
      EXPECT_NE(engine::FindObjectOfType<LMR_GamePlay>(), nullptr);
    }
}

}  // namespace
