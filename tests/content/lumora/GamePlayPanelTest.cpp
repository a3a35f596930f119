/*
 * Drives the level panel on a headless engine the way a player would, clicking buttons by object
 * name and reading back what is shown. The fixture builds a canvas with a bare menu object, a
 * panel instantiated from its registered template, and the switcher that swaps the two. Apart from
 * the template check, the tests begin with StartGamePlay, which shows the panel and so starts a
 * level. They then step frames or game seconds and compare active objects, texts, the level number
 * and the time scale.
 */
#include <gtest/gtest.h>

#include "content/lumora/GamePlayPanel.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiTesting.h"
#include "game/core/GameManager.h"
#include "game/core/LMRSettings.h"
#include "game/core/LMR_GamePlay.h"
#include "game/core/LMR_InterfaceController.h"

using engine::GameObject;
using engine::Time;

namespace {

// The panel under a canvas with the panel switcher, as the menu scene holds it.
class GamePlayPanelTest : public ::testing::Test {
 protected:
  // Order matters here: the process-wide state is reset before the engine starts, and the template
  // is registered before LoadTemplate asks for it. ASSERT_* cannot be used in a constructor, so
  // the template check is an EXPECT.
  GamePlayPanelTest() {
    ResetFrameworkState();
    harness = std::make_unique<engine::Harness>();
    content::RegisterGamePlayPanel();
    GameObject* canvas = engine::ui::CreateCanvas("Canvas");
    menu = engine::ui::CreateObject(canvas->transform(), "MainMenu", engine::ui::RectDef::Fill());
    const engine::Template* tmpl = engine::Resources::LoadTemplate(content::kGamePlayPanelTemplate);
    EXPECT_NE(tmpl, nullptr);
    panel = engine::Instantiate(*tmpl, canvas->transform());
    flow = panel->GetComponent<LMR_GamePlay>();
    auto* ui = GameObject::Create("Interface")->AddComponent<LMR_InterfaceController>();
    ui->MainMenu = menu;
    ui->GamePlay = panel;
  }
  ~GamePlayPanelTest() override {
    // Destroyed by hand, because the member's own destructor would run only after this body, and
    // the reset must come once the engine is gone.
    harness.reset();
    ResetFrameworkState();
  }
  // Find passes over hidden objects, so being found means being shown. False alone does not tell a
  // hidden object from a misspelt name.
  bool Shown(const char* name) { return GameObject::Find(name) != nullptr; }
  // A failed ASSERT leaves only this helper, and the calling test carries on. The two frames let
  // the press take effect before the caller looks.
  void Click(const char* name) {
    ASSERT_TRUE(engine::ui::ClickButton(name)) << name;
    harness->Step(2);
  }
  // Waits on the game clock rather than on a frame count, since the dialog delays are given in
  // game seconds. The 1e-6 keeps rounding in the summed frame times from costing an extra frame.
  void RunGameSeconds(double seconds) {
    double end = Time::time + seconds;
    harness->StepUntil([&] { return Time::time + 1e-6 >= end; });
  }

  std::unique_ptr<engine::Harness> harness;
  GameObject* menu = nullptr;
  GameObject* panel = nullptr;
  LMR_GamePlay* flow = nullptr;
};

TEST_F(GamePlayPanelTest, TemplateWiresEveryWidgetTheLevelFlowDrives) {
  ASSERT_NE(flow, nullptr);
  EXPECT_FALSE(panel->activeSelf());  // hidden until the switcher shows it
  const LMR_GamePlay& g = *flow;
  EXPECT_TRUE(g.ScorePanel && g.ScoreText && g.SubCurrentLevel && g.StartCounterObject && g.StartCounterText);
  EXPECT_TRUE(g.PauseDialogue && g.ExitDialogue && g.RewardPanel && g.RewardText);
  EXPECT_TRUE(g.GameWinDialogue && g.GameWinTitleObject && g.SubLevelWinTitleObject && g.GameWinMenuButton &&
              g.GameWinNextButton && g.GameLooseDialogue);
  // Fatal, because the next two checks dereference both pointers.
  ASSERT_TRUE(g.ReviveButton && g.ReviveFill);
  EXPECT_EQ(g.ReviveFill->type, engine::ImageType::Filled);
  // As a child of the button, the fill hides and moves along with it.
  EXPECT_TRUE(g.ReviveFill->gameObject()->transform()->IsChildOf(g.ReviveButton->transform()));
}

TEST_F(GamePlayPanelTest, ShowingThePanelStartsALevel) {
  // No frame is stepped before the checks below, so the panel switch and the level start must both
  // be complete when this call returns.
  LMR_InterfaceController::Instance()->StartGamePlay();
  EXPECT_EQ(GameManager::Instance().GC.Get(), flow);
  EXPECT_TRUE(Shown("StartCounter"));
  EXPECT_EQ(flow->StartCounterText->text(), "3");
  EXPECT_TRUE(Shown("ScorePanel"));
  for (const char* hidden : {"PauseDialogue", "ExitDialogue", "GameWinDialogue", "GameLooseDialogue", "RewardPanel"})
    EXPECT_FALSE(Shown(hidden)) << hidden;
  // The counter starts at 3 and must have gone after 4.1 seconds.
  harness->RunSeconds(4.1);
  EXPECT_FALSE(Shown("StartCounter"));
}

TEST_F(GamePlayPanelTest, PauseResumeAndExitButtons) {
  LMR_InterfaceController::Instance()->StartGamePlay();
  harness->Step();
  Click("PauseButton");
  EXPECT_TRUE(Shown("PauseDialogue"));
  EXPECT_FLOAT_EQ(Time::timeScale, LMRSettings::GetPauseTimeScale());
  Click("ResumeButton");
  EXPECT_FALSE(Shown("PauseDialogue"));
  EXPECT_FLOAT_EQ(Time::timeScale, LMRSettings::GetDefaultTimeScale());
  // Pauses again because the exit button is reached through the pause dialog.
  Click("PauseButton");
  Click("ExitButton");
  EXPECT_TRUE(Shown("ExitDialogue"));
  Click("ExitNoButton");
  EXPECT_FALSE(Shown("ExitDialogue"));
}

// Esc and P on a keyboard work the level screen's buttons: pause, resume, and "No" to
// leaving; under a result dialog they do nothing.
TEST_F(GamePlayPanelTest, EscAndPPauseAndResume) {
  LMR_InterfaceController::Instance()->StartGamePlay();
  harness->Step();
  // Down and up get a frame each, so two calls in a row arrive as two separate presses and not as
  // one held key.
  auto press = [this](engine::KeyCode key) {
    engine::InputInjector::KeyDown(key);
    harness->Step();
    engine::InputInjector::KeyUp(key);
    harness->Step();
  };
  // Each key must leave the game running again, as the next pass expects its first press to pause.
  for (engine::KeyCode key : {engine::KeyCode::Escape, engine::KeyCode::P}) {
    SCOPED_TRACE(key == engine::KeyCode::P ? "P" : "Esc");
    press(key);
    EXPECT_TRUE(Shown("PauseDialogue"));
    EXPECT_FLOAT_EQ(Time::timeScale, LMRSettings::GetPauseTimeScale());
    press(key);
    EXPECT_FALSE(Shown("PauseDialogue"));
    EXPECT_FLOAT_EQ(Time::timeScale, LMRSettings::GetDefaultTimeScale());
  }

  // Builds two layers, the exit question over the pause dialog. The next Esc may close only the
  // upper one, and the one after that resumes the game.
  press(engine::KeyCode::Escape);
  Click("ExitButton");
  ASSERT_TRUE(Shown("ExitDialogue"));
  press(engine::KeyCode::Escape);
  EXPECT_FALSE(Shown("ExitDialogue")) << "Esc answers No";
  EXPECT_TRUE(Shown("PauseDialogue")) << "and the game stays paused";
  press(engine::KeyCode::Escape);
  EXPECT_FALSE(Shown("PauseDialogue"));

  flow->GameLoose();
  // The dialog appears GameLooseDelay after the loss, so the half second on top puts the key press
  // clearly after it.
  RunGameSeconds(flow->GameLooseDelay + 0.5);
  ASSERT_TRUE(Shown("GameLooseDialogue"));
  press(engine::KeyCode::Escape);
  EXPECT_FALSE(Shown("PauseDialogue")) << "no pause over a result";
  EXPECT_FLOAT_EQ(Time::timeScale, LMRSettings::GetDefaultTimeScale());
}

// The top row (score, level, pause) stays apart on a wide and on a narrow screen, and the
// level moves back when the screen turns wide again.
TEST_F(GamePlayPanelTest, TopRowStaysApartInBothOrientations) {
  LMR_InterfaceController::Instance()->StartGamePlay();
  // One panel goes from tall to wide and back to tall, so anything left over from the previous
  // arrangement would show up in the next pass.
  for (auto [w, h] : {std::pair{720, 1280}, {1280, 720}, {1080, 2400}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    engine::Screen::SetResolution(w, h);
    harness->Step(2);
    // Brings the rectangles up to date with the new size before they are read.
    engine::UiSystem::Get().Layout();
    auto box = [](const char* name) { return GameObject::Find(name)->GetComponent<engine::UiRect>()->screenRect(); };
    engine::Rect score = box("ScorePanel"), level = box("LevelPanel"), pause = box("PauseButton");
    // The row is compared along x only. A score box at x 20 and 200 wide, for example, needs the
    // level to start beyond 228.
    EXPECT_GT(level.x, score.x + score.width + 8) << "a gap after the score";
    EXPECT_GT(pause.x, level.x + level.width + 8) << "and before the pause button";
    EXPECT_LE(pause.x + pause.width, float(w));
  }
}

TEST_F(GamePlayPanelTest, WinDialogNextButtonStartsTheNextLevel) {
  LMR_InterfaceController::Instance()->StartGamePlay();
  // Kept now because the Next button raises currentLevel, while the reward is worked out from the
  // level just won.
  const int level = flow->currentLevel;
  flow->GameWin();
  RunGameSeconds(flow->GameWinDelay + 0.1);
  EXPECT_TRUE(Shown("GameWinDialogue"));
  EXPECT_TRUE(Shown("RewardPanel"));
  // The reward grows with the level: with a BaseAmount of 50, level 3 would show "150".
  EXPECT_EQ(flow->RewardText->text(), std::to_string(level * flow->GameReward.BaseAmount));
  Click("GameWinNextButton");
  EXPECT_FALSE(flow->GameEnded);
  EXPECT_FALSE(Shown("GameWinDialogue"));
  EXPECT_EQ(flow->currentLevel, level + 1);
  EXPECT_EQ(flow->SubCurrentLevel->text(), std::to_string(level + 1));
}

TEST_F(GamePlayPanelTest, LossDialogRetryReplaysTheLevel) {
  LMR_InterfaceController::Instance()->StartGamePlay();
  const int level = flow->currentLevel;
  flow->GameLoose();
  RunGameSeconds(flow->GameLooseDelay + 0.1);
  EXPECT_TRUE(Shown("GameLooseDialogue"));
  EXPECT_FALSE(Shown("ReviveButton"));  // no rewarded video to offer without the mediation wrapper
  Click("GameLooseRetryButton");
  EXPECT_FALSE(Shown("GameLooseDialogue"));
  // Retry keeps the level number, where Next in the win dialog adds one.
  EXPECT_EQ(flow->currentLevel, level);
}

}  // namespace
