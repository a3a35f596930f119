/*
 * Drives the level flow through whole runs on a headless engine: start, countdown, score, win,
 * loss, revive, pause and the panel switches around them. BuildLevel assembles the panel with its
 * widgets and lets the test's settings in before the hooks run; the tests then call the flow or
 * the game manager, step frames, and read widgets, log and record. A result is handled partly at
 * once and partly in a delayed routine, so many tests check before and after stepping. Restart
 * begins the next run on the same component, which keeps its win and loss counters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "FrameworkFixture.h"
#include "game/core/GameManager.h"
#include "game/core/LMRSettings.h"
#include "game/core/LMR_GamePlay.h"
#include "game/core/LMR_InterfaceController.h"
#include "game/core/SaveData.h"
#include "game/core/SharedUtils.h"
#include "sdks/nativekit/NativeKit.h"

using engine::GameObject;
using engine::Time;

namespace {

// The game-play panel as the menu scene holds it: the level flow and its widgets.
struct LevelScreen {
  // Just these two pointers start as null. The widget pointers below have no value until
  // BuildLevel has filled them, so a LevelScreen is to be taken from there.
  GameObject* panel = nullptr;
  LMR_GamePlay* flow = nullptr;
  GameObject *scorePanel, *counterObject, *pause, *exit, *reward, *win, *winMenu, *winNext, *loose, *revive,
      *settings;
  engine::Text *scoreText, *subLevelText, *counterText, *rewardText;
  engine::Image* reviveFill;
  std::vector<GameObject*> players, spawnPoints;

  // Hides and shows the panel: a new level run.
  void Restart() {
    panel->SetActive(false);
    panel->SetActive(true);
  }
};

GameObject* Child(GameObject* parent, const std::string& name) {
  GameObject* o = GameObject::Create(name);
  o->transform()->SetParent(parent->transform(), false);
  return o;
}

LevelScreen BuildLevel(const std::function<void(LMR_GamePlay&)>& configure, int playerCount = 2) {
  LevelScreen s;
  engine::Engine::Current().BeginBuild();  // fields are in place before the panel's hooks run
  s.panel = GameObject::Create("GamePlay");
  s.flow = s.panel->AddComponent<LMR_GamePlay>();
  auto text = [&](const char* name) { return Child(s.panel, name)->AddComponent<engine::Text>(); };
  s.scorePanel = Child(s.panel, "ScorePanel");
  s.scoreText = text("ScoreText");
  s.subLevelText = text("SubCurrentLevel");
  s.counterObject = Child(s.panel, "StartCounter");
  s.counterText = Child(s.counterObject, "StartCounterText")->AddComponent<engine::Text>();
  s.pause = Child(s.panel, "PauseDialogue");
  s.exit = Child(s.panel, "ExitDialogue");
  s.reward = Child(s.panel, "RewardPanel");
  s.rewardText = Child(s.reward, "RewardText")->AddComponent<engine::Text>();
  s.win = Child(s.panel, "GameWinDialogue");
  s.winMenu = Child(s.win, "GameWinMenuButton");
  s.winNext = Child(s.win, "GameWinNextButton");
  s.loose = Child(s.panel, "GameLooseDialogue");
  s.revive = Child(s.panel, "ReviveButton");
  s.revive->AddComponent<engine::Button>();
  s.reviveFill = Child(s.revive, "Fill")->AddComponent<engine::Image>();
  s.reviveFill->type = engine::ImageType::Filled;
  s.settings = Child(s.panel, "SettingsScreen");
  // The players are created outside the panel's hierarchy, so hiding or destroying the panel does
  // not touch these objects; the flow reaches them through its Players list.
  for (int i = 0; i < playerCount; ++i) s.players.push_back(GameObject::Create("Player" + std::to_string(i)));
  LMR_GamePlay& g = *s.flow;
  for (GameObject* p : s.players) g.Players.push_back({p});
  g.ScorePanel = s.scorePanel;
  g.ScoreText = s.scoreText;
  g.SubCurrentLevel = s.subLevelText;
  g.StartCounterObject = s.counterObject;
  g.StartCounterText = s.counterText;
  g.PauseDialogue = s.pause;
  g.ExitDialogue = s.exit;
  g.RewardPanel = s.reward;
  g.RewardText = s.rewardText;
  g.GameWinDialogue = s.win;
  g.GameWinMenuButton = s.winMenu;
  g.GameWinNextButton = s.winNext;
  g.GameLooseDialogue = s.loose;
  g.ReviveButton = s.revive->GetComponent<engine::Button>();
  g.ReviveFill = s.reviveFill;
  g.SettingsScreen = s.settings;
  // Runs after the widgets are wired and before EndBuild lets the hooks run. Switches such as
  // EnableScoring or EnableStartCounter are read at level start, so setting them after BuildLevel
  // would miss the first run.
  configure(g);
  engine::Engine::Current().EndBuild();
  return s;
}

class GamePlayTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    GameManager::Instance().InitializeGame();  // the progress record, as the splash leaves it
    SharedUtils::EnableLogs = true;
  }
  SaveData& Record() { return *SaveData::Instance; }
  // Frames until `seconds` more of game time have passed.
  void RunGameSeconds(double seconds) {
    // The small margin keeps rounding in the summed frame times from costing one more frame. The
    // wait is in game time: at the pause scale of 0.01 it takes a hundred times as many frames.
    double end = Time::time + seconds;
    harness->StepUntil([&] { return Time::time + 1e-6 >= end; });
  }
  // The record as the save file holds it.
  SaveData FileRecord() {
    // The live record is set aside while the file is loaded into a fresh one, then put back.
    // Unsaved changes therefore survive the check, and references from Record() stay good because
    // the same object returns.
    auto saved = std::move(SaveData::Instance);
    SaveData::Instance = std::make_unique<SaveData>();
    LMR_SaveSystem::LoadProgress();
    SaveData fromFile = *SaveData::Instance;
    SaveData::Instance = std::move(saved);
    return fromFile;
  }
};

// [SECTION] Level start

TEST_F(GamePlayTest, LevelStartSetsUpTheScreen) {
  Record().Level = 5;
  Record().SubLevel = 1;
  GameManager::Instance().Score = 40;
  GameManager::Instance().CurrentPlayer = 1;
  LevelScreen s = BuildLevel([](LMR_GamePlay& g) {
    g.EnableScoring = true;
    g.EnableSublevelSystem = true;
    g.DeactivateOnStart = true;
  });
  LMR_GamePlay& g = *s.flow;
  EXPECT_EQ(GameManager::Instance().GC.Get(), &g);
  EXPECT_EQ(GameManager::Instance().Score, 0);
  EXPECT_EQ(g.currentLevel, 5);
  EXPECT_EQ(g.currentSublevel, 1);
  EXPECT_EQ(g.currentPlayer, 1);
  // With CurrentPlayer at 1, the first player is hidden and the second shown. The win buttons
  // below count as shown because activeSelf is their own flag, whatever the state of the hidden
  // dialog that holds them.
  for (GameObject* hidden : {s.pause, s.exit, s.loose, s.win, s.revive, s.reward, s.counterObject, s.players[0]})
    EXPECT_FALSE(hidden->activeSelf()) << hidden->name();
  for (GameObject* shown : {s.scorePanel, s.winMenu, s.winNext, s.players[1]}) EXPECT_TRUE(shown->activeSelf()) << shown->name();
  // The SubCurrentLevel label carries the level, 5, and not the sub-level, which is 1 here.
  EXPECT_EQ(s.subLevelText->text(), "5");
  EXPECT_EQ(g.currentPlayerObj.Get(), s.players[1]);
}

TEST_F(GamePlayTest, CharacterActivationEdges) {
  log().Clear();
  BuildLevel([](LMR_GamePlay&) {}, 0);
  EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "No Players have been assigned in the inspector !"));

  GameManager::Instance().CurrentPlayer = 0;
  // The spawn points are placed in a finished build of their own, so their positions are settled
  // when the flow picks one during the build of the level.
  engine::Engine::Current().BeginBuild();
  std::vector<GameObject*> points = {GameObject::Create("SpawnA"), GameObject::Create("SpawnB")};
  points[0]->transform()->SetPosition({10, 0, 0});
  points[1]->transform()->SetPosition({-10, 0, 5});
  engine::Engine::Current().EndBuild();
  LevelScreen s = BuildLevel([&](LMR_GamePlay& g) {
    g.RandomSpawn = true;
    for (GameObject* p : points) g.SpawnPoints.push_back(p);
  });
  engine::Vector3 at = s.players[0]->transform()->position();
  bool onAPoint = false;
  // The choice is random, so the test accepts either point. The two lie more than 20 units apart,
  // which leaves no doubt that the player was moved to one of them.
  for (GameObject* p : points) onAPoint |= glm::length(at - p->transform()->position()) < 1e-4f;
  EXPECT_TRUE(onAPoint);
}

TEST_F(GamePlayTest, EveryLevelRunOpensWithTheScoreAtZero) {
  LevelScreen s = BuildLevel([](LMR_GamePlay& g) { g.EnableScoring = true; });
  EXPECT_EQ(s.scoreText->text(), "0");
  GameManager::Instance().UpdateScore(100);
  GameManager::Instance().UpdateScore(100);
  ASSERT_EQ(s.scoreText->text(), "200");
  s.flow->GameWin();
  s.Restart();  // the next level on the same panel
  EXPECT_EQ(GameManager::Instance().Score, 0);
  EXPECT_EQ(s.scoreText->text(), "0");
}

TEST_F(GamePlayTest, ScoreUpdatesReachTheScoreText) {
  // EnableScoring is left at its default here; the score still adds up in the game manager and
  // reaches the text through the flow.
  LevelScreen s = BuildLevel([](LMR_GamePlay&) {});
  GameManager::Instance().UpdateScore(3);
  GameManager::Instance().UpdateScore(3);
  EXPECT_EQ(GameManager::Instance().Score, 6);
  EXPECT_EQ(s.scoreText->text(), "6");
  // Changes the displayed amount and nothing more: the coins in the record stay at 0.
  s.flow->OverrideRewardsValue(123);
  EXPECT_EQ(s.rewardText->text(), "123");
  EXPECT_EQ(Record().Coins, 0);
}

// [SECTION] Countdown

TEST_F(GamePlayTest, CountdownRunsInRealTimeWhilePaused) {
  int events = 0;
  double eventAt = -1;
  int key = 0;
  // Subscribed before the level is built, because the countdown starts in the panel's hooks during
  // BuildLevel.
  GameManager::Instance().OnStartCounterCompleted += engine::Delegate<>(&key, [&] {
    ++events;
    eventAt = Time::realtimeSinceStartup;
  });
  const double start = Time::realtimeSinceStartup;
  LevelScreen s = BuildLevel([](LMR_GamePlay& g) { g.EnableStartCounter = true; });
  s.flow->PauseGame();
  ASSERT_FLOAT_EQ(Time::timeScale, 0.01f);
  EXPECT_TRUE(s.counterObject->activeSelf());

  std::vector<std::pair<double, std::string>> shown = {{0.0, s.counterText->text()}};
  // Notes each change of the text with the real time at which it appeared. Six seconds cover the
  // four steps of one second and leave room for a second event to show up if the routine raised
  // one. Counted in game time at scale 0.01, the first step alone would take 100 seconds.
  while (Time::realtimeSinceStartup < start + 6) {
    harness->Step();
    if (s.counterText->text() != shown.back().second)
      shown.push_back({Time::realtimeSinceStartup - start, s.counterText->text()});
  }
  const std::vector<std::pair<double, std::string>> expected = {{0, "3"}, {1, "2"}, {2, "1"}, {3, "GO"}};
  ASSERT_EQ(shown.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(shown[i].second, expected[i].second);
    EXPECT_NEAR(shown[i].first, expected[i].first, 1.0 / 30);
  }
  EXPECT_EQ(events, 1);
  EXPECT_NEAR(eventAt - start, 4.0, 1.0 / 30);
  EXPECT_FALSE(s.counterObject->activeSelf());
}

TEST_F(GamePlayTest, NoCountdownNoEvent) {
  int events = 0;
  int key = 0;
  GameManager::Instance().OnStartCounterCompleted += engine::Delegate<>(&key, [&] { ++events; });
  LevelScreen s = BuildLevel([](LMR_GamePlay&) {});
  harness->RunSeconds(5);
  EXPECT_EQ(events, 0);
  EXPECT_FALSE(s.counterObject->activeSelf());
}

TEST_F(GamePlayTest, ANewRunEndsTheLastRunsRoutines) {
  int events = 0;
  int key = 0;
  GameManager::Instance().OnStartCounterCompleted += engine::Delegate<>(&key, [&] { ++events; });
  LevelScreen s = BuildLevel([](LMR_GamePlay& g) {
    g.EnableStartCounter = true;
    g.GameWinDelay = 1.0f;
  });
  // At 1.5 seconds the countdown is under way and the win routine is about to begin its one-second
  // delay. Both are pending when the component is switched off and on.
  harness->RunSeconds(1.5);
  s.flow->GameWin();
  s.flow->SetEnabled(false);  // the component alone, on a shown panel
  s.flow->SetEnabled(true);
  // Six seconds outlast the new four-second countdown as well as what was left of the old
  // routines, so a survivor would raise a second event, open the win dialog or move the level on
  // to 2.
  harness->RunSeconds(6);
  EXPECT_EQ(events, 1);                    // one countdown, the new run's
  EXPECT_FALSE(s.win->activeSelf());       // the old run's win routine did not finish
  EXPECT_EQ(Record().Level, 1);
}

// [SECTION] Frequencies

TEST(Frequency, DueCounts) {
  struct Case {
    int k;
    std::vector<int> due;  // which of the counts 0..7 are due
  };
  // A count is due when it is a multiple of k, and the sign of k does not matter. Zero means the
  // first time only, without a division by zero. INT32_MIN has no positive counterpart in 32 bits,
  // so it covers the case where taking the absolute value would overflow.
  const Case cases[] = {
      {0, {0}},
      {1, {0, 1, 2, 3, 4, 5, 6, 7}},
      {-1, {0, 1, 2, 3, 4, 5, 6, 7}},
      {3, {0, 3, 6}},
      {-3, {0, 3, 6}},
      {2, {0, 2, 4, 6}},
      {INT32_MIN, {0}},
  };
  for (const Case& c : cases) {
    std::vector<int> due;
    for (int count = 0; count < 8; ++count)
      if (LMR_GamePlay::IsDue(count, c.k)) due.push_back(count);
    EXPECT_EQ(due, c.due) << "k = " << c.k;
  }
}

TEST_F(GamePlayTest, ResultAdsFollowTheirCounters) {
  // An empty placement table makes every placement request visible as a warning.
  LMRSettings::OverridePlacements({});
  const std::string completeAsked = "Lumora: Placement not defined for LevelComplete in LMRSettings !";
  const std::string failedAsked = "Lumora: Placement not defined for LevelFailed in LMRSettings !";
  LevelScreen s = BuildLevel([](LMR_GamePlay& g) {
    // The counter is tested before it grows: wins 1, 4 and 7 see 0, 3 and 6, the multiples of 3.
    // The losses use a frequency of 0, so just the first one, which sees 0, asks for an ad.
    g.LevelWinCounter = 3;
    g.LevelLooseCounter = 0;
  });
  std::vector<int> winsWithAd, lossesWithAd;
  for (int win = 1; win <= 7; ++win) {
    log().Clear();
    s.flow->GameWin();
    harness->Step(2);
    if (log().Contains(completeAsked)) winsWithAd.push_back(win);
    // Without a new run the next GameWin would be ignored, as the level has already ended. The
    // counters live in the component and carry over, which is why they reach 7 and 4 below.
    s.Restart();
  }
  for (int loss = 1; loss <= 4; ++loss) {
    log().Clear();
    s.flow->GameLoose();
    harness->Step(2);
    if (log().Contains(failedAsked)) lossesWithAd.push_back(loss);
    s.Restart();
  }
  EXPECT_EQ(winsWithAd, (std::vector<int>{1, 4, 7}));
  EXPECT_EQ(lossesWithAd, (std::vector<int>{1}));
  EXPECT_EQ(s.flow->currentWinCounter, 7);
  EXPECT_EQ(s.flow->currentLooseCounter, 4);
  EXPECT_EQ(GameManager::Instance().PlayCount, 11);
}

TEST_F(GamePlayTest, StoreReviewAtEveryRateCounterthFinishedLevel) {
  LevelScreen s = BuildLevel([](LMR_GamePlay& g) { g.RateCounter = 2; });
  std::vector<int> asked;  // finished levels of the process, counting from 1
  for (int level = 1; level <= 6; ++level) {
    // The check reads PlayCount and does not advance it, so the loop does that by hand. Levels 1,
    // 3 and 5 see the counts 0, 2 and 4, which are due with a RateCounter of 2.
    if (s.flow->StoreReviewCheck()) asked.push_back(level);
    ++GameManager::Instance().PlayCount;
  }
  EXPECT_EQ(asked, (std::vector<int>{1, 3, 5}));
}

TEST_F(GamePlayTest, StoreReviewIsAskedOnThePlayCountBeforeItGrows) {
  LevelScreen s = BuildLevel([](LMR_GamePlay& g) { g.RateCounter = 2; });
  std::vector<int> asked;  // finished levels of the process, counting from 1
  for (int level = 1; level <= 6; ++level) {
    const size_t before = nativekit::NativeKit::Calls().size();
    if (level % 2 == 1)
      s.flow->GameWin();
    else
      s.flow->GameLoose();
    // No frame is stepped between the result and this comparison, so the request has to be made
    // inside the call itself and not in the delayed routine.
    if (nativekit::NativeKit::Calls().size() > before) asked.push_back(level);
    s.Restart();
  }
  EXPECT_EQ(asked, (std::vector<int>{1, 3, 5})) << "wins and losses alike";
  EXPECT_EQ(GameManager::Instance().PlayCount, 6);
  EXPECT_EQ(nativekit::NativeKit::Calls()[0].ToString(), "RequestStoreReview()");
}

// [SECTION] Win and loss

TEST_F(GamePlayTest, SubLevelWalk) {
  Record().Level = 2;
  Record().SubLevel = 0;
  LevelScreen s = BuildLevel([](LMR_GamePlay& g) {
    g.EnableSublevelSystem = true;
    g.TotalSubLevels = 3;
    g.EnableRewardSystem = true;
    g.GameReward.BaseAmount = 10;
    g.GameReward.MultiplierCondition = RewardMultipliers::Level;
    g.GameWinDelay = 0.5f;
  });
  struct Step {
    int subLevelAfterWin, levelAfterRoutine, subLevelAfterRoutine, coins;
  };
  // The reward is 10 times the level, so 20 per win at level 2. The third win brings the sub-level
  // to the total of 3; the routine then moves to level 3 and sub-level 0, yet still pays 20 and
  // not 30, so the amount is worked out from the level just played.
  const Step steps[] = {{1, 2, 1, 20}, {2, 2, 2, 40}, {3, 3, 0, 60}};
  for (const Step& step : steps) {
    s.flow->GameWin();
    // The sub-level grows at once, within GameWin. The level, the coins and the dialog follow
    // after the delay of 0.5 seconds, which the 0.6 seconds below step over.
    EXPECT_EQ(Record().SubLevel, step.subLevelAfterWin);
    EXPECT_FALSE(s.win->activeSelf());  // the dialog waits for the delay
    RunGameSeconds(0.6);
    EXPECT_TRUE(s.win->activeSelf());
    EXPECT_EQ(Record().Level, step.levelAfterRoutine);
    EXPECT_EQ(Record().SubLevel, step.subLevelAfterRoutine);
    EXPECT_EQ(Record().Coins, step.coins);
    EXPECT_EQ(s.rewardText->text(), "20");
    EXPECT_TRUE(s.reward->activeSelf());
    // Read back from disk without the test saving, which shows that the win routine stores the
    // level and the coins itself.
    SaveData file = FileRecord();
    EXPECT_EQ(file.Level, step.levelAfterRoutine);
    EXPECT_EQ(file.Coins, step.coins);
    s.Restart();
  }
  EXPECT_EQ(s.flow->currentLevel, 3);
  EXPECT_EQ(s.subLevelText->text(), "3");
}

TEST_F(GamePlayTest, WinWithoutSubLevelsAdvancesOnlyAtTheTotal) {
  for (int total : {0, 3}) {
    SCOPED_TRACE(total);
    Record().Level = 1;
    Record().SubLevel = 0;
    LevelScreen s = BuildLevel([&](LMR_GamePlay& g) { g.TotalSubLevels = total; });
    s.flow->GameWin();
    harness->Step(2);
    // With a total of 0 a single win is enough and level 1 becomes 2. With a total of 3 one win
    // falls short, so the level stays at 1 even though the sub-level system is off.
    EXPECT_EQ(Record().Level, total == 0 ? 2 : 1);
    // Removes the old flow before the next pass builds another, as InitializeGC takes the first
    // live one it finds and could otherwise pick the finished panel.
    engine::DestroyImmediate(s.panel);
  }
}

TEST_F(GamePlayTest, AStoredSubLevelAtTheTotalEndsTheLevelWithNothingElse) {
  // TotalSubLevels is not set in this test, so the case rests on the class default together with
  // the stored 3.
  Record().SubLevel = 3;
  LevelScreen s = BuildLevel([](LMR_GamePlay& g) {
    g.EnableSublevelSystem = true;
    g.EnableRewardSystem = true;
    g.GameReward.BaseAmount = 10;
  });
  const std::string before = ReadText(LMR_SaveSystem::GetSavePath());
  s.flow->GameWin();
  harness->Step(3);
  // The run is marked as ended, but the rest of the win is skipped: no dialog, no play counted,
  // and a save file that is unchanged to the byte.
  EXPECT_TRUE(s.flow->GameEnded);
  EXPECT_FALSE(s.win->activeSelf());
  EXPECT_EQ(GameManager::Instance().PlayCount, 0);
  EXPECT_EQ(ReadText(LMR_SaveSystem::GetSavePath()), before);
}

TEST_F(GamePlayTest, WinThenLossProcessesOnlyTheWin) {
  LevelScreen s = BuildLevel([](LMR_GamePlay& g) {
    g.EnableRewardSystem = true;
    g.GameReward.BaseAmount = 7;
    g.GameReward.MultiplierCondition = RewardMultipliers::Score;
  });
  GameManager::Instance().UpdateScore(3);
  s.flow->GameWin();
  // The first result closes the run, so this loss and the second win change nothing: one play, one
  // win, no loss and a single payment.
  s.flow->GameLoose();
  s.flow->GameWin();
  harness->Step(3);
  EXPECT_TRUE(s.win->activeSelf());
  EXPECT_FALSE(s.loose->activeSelf());
  EXPECT_EQ(Record().Coins, 21);  // score 3 x 7, paid once
  EXPECT_EQ(GameManager::Instance().PlayCount, 1);
  EXPECT_EQ(s.flow->currentWinCounter, 1);
  EXPECT_EQ(s.flow->currentLooseCounter, 0);
}

TEST_F(GamePlayTest, LossRewardsAndSaving) {
  for (bool rewards : {true, false}) {
    SCOPED_TRACE(rewards);
    Record().Coins = 5;
    // Puts the 5 coins on disk first, so that the file can be compared as a whole. With rewards
    // the loss adds 10 and saves 15; without them it must not write anything different.
    LMR_SaveSystem::SaveProgress();
    const std::string before = ReadText(LMR_SaveSystem::GetSavePath());
    LevelScreen s = BuildLevel([&](LMR_GamePlay& g) {
      g.EnableRewardSystem = rewards;
      g.GameReward.BaseAmount = 10;
      g.GameLooseDelay = 1.0f;
      g.EnableReviveSystem = true;
      g.ReviveCountdown = 5;
    });
    s.flow->GameLoose();
    EXPECT_FALSE(s.revive->activeSelf());  // no rewarded video without the mediation wrapper
    EXPECT_FALSE(s.loose->activeSelf());
    RunGameSeconds(1.1);
    EXPECT_TRUE(s.loose->activeSelf());
    if (rewards) {
      EXPECT_EQ(Record().Coins, 15);
      EXPECT_EQ(FileRecord().Coins, 15);
      EXPECT_EQ(s.rewardText->text(), "10");
      EXPECT_TRUE(s.reward->activeSelf());
    } else {
      EXPECT_EQ(ReadText(LMR_SaveSystem::GetSavePath()), before);
      EXPECT_FALSE(s.reward->activeSelf());
    }
    engine::DestroyImmediate(s.panel);
  }
}

TEST_F(GamePlayTest, ReviveFillStepsInGameSeconds) {
  LevelScreen s = BuildLevel([](LMR_GamePlay& g) { g.ReviveCountdown = 5; });
  s.revive->SetActive(true);
  const double start = Time::time;
  // The routine is started by hand with the button already shown, because GameLoose offers a
  // revive just when a rewarded video is available.
  s.flow->StartRoutine(s.flow->ReviveRoutine());
  for (int second = 0; second <= 5; ++second) {
    // Samples half a second after each step, well clear of the moment the fill changes. With a
    // countdown of 5 the fill drops by 0.2 a second: at 3.5 seconds it is 1 - 3 x 0.2 = 0.4. At
    // 5.5 it is 0 and the button is still there; it goes within the following second.
    harness->StepUntil([&] { return Time::time + 1e-6 >= start + second + 0.5; });
    EXPECT_NEAR(s.reviveFill->fillAmount(), 1.0f - 0.2f * float(second), 1e-5f) << second;
    EXPECT_TRUE(s.revive->activeSelf()) << second;
  }
  RunGameSeconds(1.0);
  EXPECT_FALSE(s.revive->activeSelf());
  EXPECT_EQ(s.flow->reviveCounter, -1);
}

TEST_F(GamePlayTest, ReviveCountdownStandsStillWhilePaused) {
  LevelScreen s = BuildLevel([](LMR_GamePlay& g) { g.ReviveCountdown = 5; });
  s.flow->PauseGame();
  s.revive->SetActive(true);
  s.flow->StartRoutine(s.flow->ReviveRoutine());
  harness->RunSeconds(3);  // 0.03 s of game time
  EXPECT_FLOAT_EQ(s.reviveFill->fillAmount(), 1.0f) << "the offer waits while the game is paused";
  EXPECT_TRUE(s.revive->activeSelf());
  s.flow->ResumeGame();
  // Together with the 0.03 seconds from the pause this makes 1.53 seconds of game time, enough for
  // one step of 0.2 and not for two.
  RunGameSeconds(1.5);
  EXPECT_NEAR(s.reviveFill->fillAmount(), 0.8f, 1e-5f);
}

// [SECTION] Buttons and panels

TEST_F(GamePlayTest, PauseAndReload) {
  LevelScreen s = BuildLevel([](LMR_GamePlay&) {});
  // Serves as a marker: a level start sets the score to 0, so a 5 that survives ReloadGame shows
  // that no new run began.
  GameManager::Instance().Score = 5;
  s.flow->PauseGame();
  EXPECT_TRUE(s.pause->activeSelf());
  EXPECT_FLOAT_EQ(Time::timeScale, LMRSettings::GetPauseTimeScale());
  s.flow->ReloadGame();
  EXPECT_FLOAT_EQ(Time::timeScale, LMRSettings::GetDefaultTimeScale());
  EXPECT_FALSE(s.pause->activeSelf());
  EXPECT_EQ(GameManager::Instance().Score, 5);  // no new level
  s.flow->OpenSettingsScreen();
  EXPECT_TRUE(s.settings->activeSelf());
  s.flow->IncreaseTime();
  EXPECT_EQ(s.flow->GameTime, 30);
}

TEST_F(GamePlayTest, InterfaceControllerRunsTheLevelPanel) {
  engine::Engine::Current().BeginBuild();
  GameObject* menu = GameObject::Create("MainMenu");
  GameObject* selection = GameObject::Create("PlayerSelection");
  engine::Engine::Current().EndBuild();
  LevelScreen s = BuildLevel([](LMR_GamePlay&) {});
  engine::Engine::Current().BeginBuild();
  auto* ui = GameObject::Create("Interface")->AddComponent<LMR_InterfaceController>();
  ui->MainMenu = menu;
  ui->PlayerSelection = selection;
  ui->GamePlay = s.panel;
  auto* second = GameObject::Create("Interface2")->AddComponent<LMR_InterfaceController>();
  // Lets a second controller exist without taking over: Instance() keeps returning the first one.
  second->DontOverrideActivation = true;
  engine::Engine::Current().EndBuild();
  EXPECT_EQ(LMR_InterfaceController::Instance(), ui);
  EXPECT_TRUE(menu->activeSelf());
  EXPECT_FALSE(selection->activeSelf());
  // The panel was active after BuildLevel, so the controller itself has hidden it while starting
  // up. StartGamePlay below shows it again, and that begins a new run and registers the flow with
  // the game manager.
  EXPECT_FALSE(s.panel->activeSelf());

  ui->StartGamePlay();
  EXPECT_FALSE(menu->activeSelf());
  EXPECT_TRUE(s.panel->activeSelf());
  EXPECT_EQ(GameManager::Instance().GC.Get(), s.flow);
  s.flow->GameWin();
  harness->Step(2);
  EXPECT_TRUE(s.win->activeSelf());
  // Slows time by hand, so that the scale of 1 afterwards has to come from NextLevel.
  Time::timeScale = 0.01f;
  s.flow->NextLevel();  // a new level run on the same panel
  EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);
  EXPECT_FALSE(s.flow->GameEnded);
  EXPECT_FALSE(s.win->activeSelf());
  EXPECT_TRUE(s.panel->activeSelf());

  // The argument names the panel being left, not the one to open. GamePlay and PlayerSelection
  // hide their own panels and bring up the menu; a scene without a panel leaves the screen as it
  // is.
  ui->StartMainMenu(Scenes::LoadingScreen);  // not a panel: nothing happens
  EXPECT_TRUE(s.panel->activeSelf());
  ui->StartMainMenu(Scenes::GamePlay);
  EXPECT_TRUE(menu->activeSelf());
  EXPECT_FALSE(s.panel->activeSelf());
  ui->StartPlayerSelection();
  EXPECT_TRUE(selection->activeSelf());
  ui->StartMainMenu(Scenes::PlayerSelection);
  EXPECT_FALSE(selection->activeSelf());
  EXPECT_TRUE(menu->activeSelf());
}

}  // namespace
