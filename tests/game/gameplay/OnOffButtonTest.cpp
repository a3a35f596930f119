/*
 * Presses a button component and watches its first child. The component picks that child up during
 * the first frame, and each press flips the toggle flag and, if there is a child, gives the panel
 * the same state. Without a child the flag still flips.
 */
#include "game/gameplay/OnOffButton.h"

#include <gtest/gtest.h>

#include "engine/headless/Harness.h"

using engine::GameObject;

TEST(OnOffButton, TheFirstPressShowsThePanelWhateverItsSceneStateAndTheSecondHidesIt) {
  for (bool shownInScene : {false, true}) {
    SCOPED_TRACE(shownInScene);
    engine::Harness h;
    GameObject* button = GameObject::Create("Settings Button");
    GameObject* panel = GameObject::Create("Panel");
    panel->transform()->SetParent(button->transform(), false);
    GameObject::Create("Second Child")->transform()->SetParent(button->transform(), false);
    // Starting from a shown panel proves that the first press follows the flag, which begins
    // false, and not the panel's own state.
    panel->SetActive(shownInScene);
    auto* toggle = button->AddComponent<OnOffButton>();
    h.Step();
    EXPECT_EQ(toggle->panel.Get(), panel) << "the first child";
    EXPECT_FALSE(toggle->toggle);
    toggle->Toggle();
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(toggle->toggle);
    toggle->Toggle();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(toggle->toggle);
  }
}

TEST(OnOffButton, WithoutAChildOnlyTheFlagFlips) {
  engine::Harness h;
  auto* toggle = GameObject::Create("Lonely Button")->AddComponent<OnOffButton>();
  h.Step();
  EXPECT_FALSE(toggle->panel);
  toggle->Toggle();
  EXPECT_TRUE(toggle->toggle);
  toggle->Toggle();
  EXPECT_FALSE(toggle->toggle);
}
