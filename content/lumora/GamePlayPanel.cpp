/*
 * Builds the game-play panel as one tree: score and level display, start countdown, pause, exit
 * and result dialogs, and the reward panel. A single LMR_GamePlay on the root receives the
 * settings and links to the objects it has to drive, and most buttons call its methods. The exit
 * question is the exception: two listeners here open and close it directly. Dialogs are made in
 * the order in which they must cover each other, and RegisterGamePlayPanel hands the builder to
 * the resources.
 */
#include "content/lumora/GamePlayPanel.h"

#include "engine/core/Resources.h"
#include "engine/ui/UiBuild.h"
#include "game/core/LMR_GamePlay.h"

namespace content {

namespace {

using engine::Rgb;
using engine::Vector2;
using engine::ui::ButtonLook;
using engine::ui::RectDef;

// A dialog: a full-screen dimmer that takes every pointer, with a rounded card and a title.
engine::GameObject* CreateDialog(engine::Transform* parent, const char* name, const char* title, Vector2 size,
                                 engine::GameObject** card) {
  // The dimmer is returned and the card goes out through `card`. Showing or hiding the dialog
  // means switching the dimmer, which takes the card along, while contents are added to the card.
  // `card` must not be null, as it is written without a check.
  engine::Image* dim = engine::ui::CreateModalPanel(parent, name);
  engine::Image* panel = engine::ui::CreatePanel(dim->transform(), "Card", RectDef::At({0.5f, 0.5f}, size),
                                                 Rgb(30, 60, 110, 235));
  // An empty title creates no text, which is how the win dialog gets room for its own two. The
  // pointer itself must not be null, since its first character is read.
  if (*title)
    engine::ui::CreateText(panel->transform(), "Title", RectDef::At({0.5f, 1}, {size.x - 60, 110}, {0, -80}), title, 76);
  *card = panel->gameObject();
  return dim->gameObject();
}

// `action` is a pointer to a method of LMR_GamePlay that needs no arguments. The listener holds a
// Ref and looks the object up at each click, so a button that outlives the flow does nothing.
template <class F>
engine::Button* CreateButton(engine::Transform* parent, const char* name, const RectDef& rect, const char* label,
                             const ButtonLook& look, LMR_GamePlay* flow, F action) {
  engine::Button* button = engine::ui::CreateButton(parent, name, rect, label, look);
  engine::Ref<LMR_GamePlay> target(flow);
  button->onClick.AddListener([target, action] {
    if (LMR_GamePlay* f = target.Get()) (f->*action)();
  });
  return button;
}

engine::GameObject* BuildGamePlayPanel() {
  engine::GameObject* root = engine::ui::CreateObject(nullptr, "GamePlay", RectDef::Fill());
  // Hidden until the panel switcher shows it: every showing of the panel starts a level.
  root->SetActive(false);
  engine::Transform* t = root->transform();
  // Added once the root is inactive, so the settings and object links below are filled in before
  // the panel is first shown.
  auto* flow = root->AddComponent<LMR_GamePlay>();
  LMR_GamePlay& g = *flow;

  // [SECTION] The level's settings: one level per win with the level number and a next
  // button, a countdown, the score, coin rewards by level, a revive offer.
  g.EnableStartCounter = true;
  g.EnableScoring = true;
  g.EnableSublevelSystem = true;
  g.TotalSubLevels = 1;
  g.EnableRewardSystem = true;
  g.GameReward.BaseAmount = 10;
  g.GameReward.MultiplierCondition = RewardMultipliers::Level;
  g.EnableReviveSystem = true;
  g.ReviveCountdown = 5;
  g.RateCounter = 4;
  g.GameWinDelay = 1.5f;
  g.GameLooseDelay = 1.5f;
  g.LevelWinCounter = 2;
  g.LevelLooseCounter = 2;

  // [SECTION] Heads-up display
  engine::Image* scorePanel =
      engine::ui::CreatePanel(t, "ScorePanel", RectDef::At({0, 1}, {360, 110}, {30, -30}), Rgb(20, 40, 80, 200), 30);
  // Label and number share the panel without overlapping: 20 + 150 from the left and 170 + 20 from
  // the right make up its 360 units. The level panel is divided the same way, 20 + 140 + 120 + 20
  // = 300, so widening one part means narrowing another.
  engine::ui::CreateText(scorePanel->transform(), "ScoreLabel", RectDef::At({0, 0.5f}, {150, 80}, {20, 0}), "Score", 40);
  g.ScorePanel = scorePanel->gameObject();
  g.ScoreText = engine::ui::CreateText(scorePanel->transform(), "ScoreText", RectDef::At({1, 0.5f}, {170, 80}, {-20, 0}),
                                       "0", 56);
  // Top centre on a wide screen; on a narrow one the centre is taken by the score's right
  // end, so the level sits left of the pause button.
  const RectDef levelLandscape = RectDef::At({0.5f, 1}, {300, 100}, {0, -30});
  engine::Image* levelPanel = engine::ui::CreatePanel(t, "LevelPanel", levelLandscape, Rgb(20, 40, 80, 200), 30);
  // The portrait offset of -190 is the pause button's inset of 30, its width of 130 and a gap of
  // 30, so it has to change together with that button.
  engine::ui::LayOutByOrientation(levelPanel->gameObject(), levelLandscape,
                                  RectDef::At({1, 1}, {300, 100}, {-190, -30}));
  engine::ui::CreateText(levelPanel->transform(), "LevelLabel", RectDef::At({0, 0.5f}, {140, 80}, {20, 0}), "Level", 40);
  g.SubCurrentLevel = engine::ui::CreateText(levelPanel->transform(), "SubCurrentLevel",
                                             RectDef::At({1, 0.5f}, {120, 80}, {-20, 0}), "1", 56);

  // A corner radius of 150 on a square of 300 makes a disc. The number is its child, so switching
  // this one object shows or hides both.
  engine::Image* counter =
      engine::ui::CreateImage(t, "StartCounter", RectDef::At({0.5f, 0.5f}, {300, 300}), Rgb(20, 40, 80, 170), 150);
  counter->raycastTarget = false;  // play goes on under the countdown
  g.StartCounterObject = counter->gameObject();
  g.StartCounterText =
      engine::ui::CreateText(counter->transform(), "StartCounterText", RectDef::Fill(), "3", 160);

  engine::Button* pauseButton = CreateButton(t, "PauseButton", RectDef::At({1, 1}, {130, 130}, {-30, -30}), "II",
                                             ButtonLook::Blue(), flow, &LMR_GamePlay::PauseGame);

  // [SECTION] Pause and exit dialogs
  engine::GameObject* card = nullptr;
  // `card` is reused for each dialog, so all the controls of one must be added before the next
  // CreateDialog call points it elsewhere.
  engine::GameObject* pause = CreateDialog(t, "PauseDialogue", "Paused", {760, 640}, &card);
  g.PauseDialogue = pause;
  // Three buttons of 110 units stand 135 apart, at 60, -75 and -210, which leaves gaps of 25. The
  // lowest ends at -265 and the card at -320. This one is kept in a variable for the keyboard
  // shortcut below.
  engine::Button* resumeButton = CreateButton(card->transform(), "ResumeButton",
                                              RectDef::At({0.5f, 0.5f}, {460, 110}, {0, 60}), "Resume",
                                              ButtonLook::Green(), flow, &LMR_GamePlay::ResumeGame);
  CreateButton(card->transform(), "SettingsButton", RectDef::At({0.5f, 0.5f}, {460, 110}, {0, -75}), "Settings",
               ButtonLook::Blue(), flow, &LMR_GamePlay::OpenSettingsScreen);
  // Opens the exit question and does not leave by itself; "Yes" there calls LoadMainMenu. It gets
  // its listener further down, because the dialog it opens does not exist yet.
  engine::Button* leave = engine::ui::CreateButton(card->transform(), "ExitButton",
                                                   RectDef::At({0.5f, 0.5f}, {460, 110}, {0, -210}), "Main Menu",
                                                   ButtonLook::Orange());

  engine::GameObject* exit = CreateDialog(t, "ExitDialogue", "Leave the level?", {760, 480}, &card);
  g.ExitDialogue = exit;
  CreateButton(card->transform(), "ExitYesButton", RectDef::At({0.5f, 0.5f}, {280, 110}, {-170, -60}), "Yes",
               ButtonLook::Red(), flow, &LMR_GamePlay::LoadMainMenu);
  engine::Button* stay = engine::ui::CreateButton(card->transform(), "ExitNoButton",
                                                  RectDef::At({0.5f, 0.5f}, {280, 110}, {170, -60}), "No",
                                                  ButtonLook::Green());
  // Both listeners switch just the exit dialog. The pause dialog stays as it was underneath, so
  // "No" leads back to it and the game remains paused.
  engine::Ref<engine::GameObject> exitRef(exit);
  leave->onClick.AddListener([exitRef] {
    if (engine::GameObject* e = exitRef.Get()) e->SetActive(true);
  });
  stay->onClick.AddListener([exitRef] {
    if (engine::GameObject* e = exitRef.Get()) e->SetActive(false);
  });
  // Esc and P on a keyboard: "No" while leaving is asked, else resume while paused, else
  // pause; each through its button, so the dialogs show as after a click.
  auto* keys = root->AddComponent<engine::ui::KeyShortcut>();
  keys->keys = {engine::KeyCode::Escape, engine::KeyCode::P};
  // The order matters: while the exit question is up, the Resume button below it is still showing,
  // and with Resume first a key would end the pause instead of closing the question.
  keys->buttons = {stay, resumeButton, pauseButton};

  // [SECTION] Result dialogs
  engine::GameObject* win = CreateDialog(t, "GameWinDialogue", "", {820, 640}, &card);
  g.GameWinDialogue = win;
  // The two titles are handed over as separate objects, so that each can be shown without the
  // other.
  g.GameWinTitleObject = engine::ui::CreateText(card->transform(), "GameWinTitle",
                                                RectDef::At({0.5f, 1}, {760, 110}, {0, -80}), "Level Complete!", 76)
                             ->gameObject();
  g.SubLevelWinTitleObject = engine::ui::CreateText(card->transform(), "SubLevelWinTitle",
                                                    RectDef::At({0.5f, 1}, {760, 70}, {0, -170}), "Well shot!", 48)
                                 ->gameObject();
  // The two buttons are 320 wide and centred at -190 and 190, which leaves 60 units between them.
  // The result dialog for a loss uses the same places.
  g.GameWinMenuButton = CreateButton(card->transform(), "GameWinMenuButton",
                                     RectDef::At({0.5f, 0}, {320, 110}, {-190, 90}), "Menu", ButtonLook::Orange(), flow,
                                     &LMR_GamePlay::LoadMainMenu)
                            ->gameObject();
  g.GameWinNextButton = CreateButton(card->transform(), "GameWinNextButton",
                                     RectDef::At({0.5f, 0}, {320, 110}, {190, 90}), "Next", ButtonLook::Green(), flow,
                                     &LMR_GamePlay::NextLevel)
                            ->gameObject();

  engine::GameObject* loose = CreateDialog(t, "GameLooseDialogue", "Level Failed", {820, 640}, &card);
  g.GameLooseDialogue = loose;
  CreateButton(card->transform(), "GameLooseMenuButton", RectDef::At({0.5f, 0}, {320, 110}, {-190, 90}), "Menu",
               ButtonLook::Orange(), flow, &LMR_GamePlay::LoadMainMenu);
  // Retry calls the same NextLevel as the win dialog's Next button, so a change to that method
  // affects both.
  CreateButton(card->transform(), "GameLooseRetryButton", RectDef::At({0.5f, 0}, {320, 110}, {190, 90}), "Retry",
               ButtonLook::Green(), flow, &LMR_GamePlay::NextLevel);
  // The revive offer: a rewarded video, then the level plays on from where it was lost.
  engine::Button* revive = CreateButton(card->transform(), "ReviveButton", RectDef::At({0.5f, 0.5f}, {420, 120}, {0, 20}),
                                        "   Revive", ButtonLook::Blue(), flow, &LMR_GamePlay::ReviveGame);
  g.ReviveButton = revive;
  // The timer is a disc of 84 units on the left of the button, and the spaces before "Revive" push
  // the text clear of it. The gold disc inside is inset by 8, so it measures 68 and needs a radius
  // of 34.
  engine::Image* ring = engine::ui::CreateImage(revive->transform(), "ReviveTimer",
                                                RectDef::At({0, 0.5f}, {84, 84}, {18, 0}), Rgb(15, 40, 100), 42);
  // The timer lies on the button, so both its discs must let the pointer through; otherwise a
  // press on them would not revive.
  ring->raycastTarget = false;
  engine::Image* fill = engine::ui::CreateImage(ring->transform(), "ReviveFill", RectDef::Fill(8),
                                                Rgb(255, 210, 60), 34);
  fill->type = engine::ImageType::Filled;
  fill->fillMethod = engine::FillMethod::Radial360;
  fill->fillOrigin = engine::FillOrigin::Top;
  fill->raycastTarget = false;
  g.ReviveFill = fill;

  // The reward shows above the result dialogs.
  engine::Image* reward = engine::ui::CreatePanel(t, "RewardPanel", RectDef::At({0.5f, 0.5f}, {420, 110}, {0, -420}),
                                                  Rgb(250, 200, 60, 240), 40);
  // Being above the dialogs, the panel would otherwise take presses meant for them. Its top edge
  // is at -420 + 55 = -365, and the result cards end at -320, so it shows just below them.
  reward->raycastTarget = false;
  engine::ui::CreateText(reward->transform(), "RewardLabel", RectDef::At({0, 0.5f}, {200, 80}, {30, 0}), "Coins +",
                         44);
  g.RewardText = engine::ui::CreateText(reward->transform(), "RewardText", RectDef::At({1, 0.5f}, {160, 80}, {-30, 0}),
                                        "0", 56);
  g.RewardPanel = reward->gameObject();
  return root;
}

}  // namespace

// Passes the builder function and not a finished panel, so the resources can make one when the
// template is asked for.
void RegisterGamePlayPanel() { engine::Resources::RegisterTemplate(kGamePlayPanelTemplate, BuildGamePlayPanel); }

}  // namespace content
