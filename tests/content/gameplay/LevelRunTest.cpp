// Whole levels of the real game scene, played headless: the automatic player (aim
// assist on, fire held) wins level 1; a gunner who holds fire with the assist off and
// the crosshair parked at the sky stands exposed until the gunmen shoot him.
#include <gtest/gtest.h>

#include "tests/game/gameplay/level/LevelFixture.h"
#include "content/Content.h"
#include "content/gameplay/GameplayContent.h"
#include "engine/core/Scene.h"
#include "engine/render/Screen.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTesting.h"
#include "game/core/GameManager.h"
#include "game/core/LMR_GamePlay.h"
#include "game/gameplay/AutoPlayer.h"
#include "game/gameplay/GamePlay.h"
#include "game/gameplay/LevelDriver.h"
#include "game/gameplay/PlayerController.h"
#include "sdks/adnetwork/AdNetwork.h"
#include "tests/content/GameSceneFixture.h"

namespace leveltest {
namespace {

class LevelRunTest : public GameSceneTest {
 protected:
  // Plays until the level ends or `limit` game seconds pass.
  LevelResult PlayOut(double limit) {
    RunUntil(limit, [] { return LevelDriver::Result() != LevelResult::Playing; });
    return LevelDriver::Result();
  }
};

TEST_F(LevelRunTest, AutomaticPlayerWinsLevelOne) {
  Boot(101);
  OpenGameScene();
  ASSERT_EQ(LevelDriver::CurrentLevel(), 1);
  auto* player = GameObject::Create("Automatic Player")->AddComponent<AutoPlayer>();
  player->playOn = false;
  std::vector<LevelReport> reports;
  player->onResult = [&reports](const LevelReport& r) { reports.push_back(r); };

  EXPECT_EQ(PlayOut(120), LevelResult::Won);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].Line().substr(0, 13), "Level 1: won ");
  EXPECT_EQ(reports[0].kills, 1);
  EXPECT_EQ(GameManager::Instance().Score, 100);

  // The level flow shows the win dialog after its delay and stores the next level.
  RunFor(3);
  EXPECT_EQ(SaveData::Instance->Level, 2);
  LMR_GamePlay* flow = LevelDriver::Flow();
  ASSERT_NE(flow, nullptr);
  EXPECT_TRUE(flow->GameWinDialogue->activeInHierarchy());
  EXPECT_EQ(player->wins, 1);
  EXPECT_EQ(player->losses, 0);
}

TEST_F(LevelRunTest, FirstLevelHintShowsOnLevelOneUntilTheFirstShot) {
  Boot(303);
  OpenGameScene();
  auto hint = [] { return GameObject::Find("Aim Hint Text"); };
  ASSERT_NE(hint(), nullptr) << "shown on level 1";
  auto* text = hint()->GetComponent<engine::Text>();
  EXPECT_EQ(text->text(), "Drag to aim \u00B7 hold FIRE");
  RunFor(2);
  EXPECT_NE(hint(), nullptr) << "until the first shot";
  EXPECT_FLOAT_EQ(text->color.a, 1);

  PlayerController* gunner = LevelDriver::Gunner();
  const int full = gunner->bulletCount;
  LevelDriver::HoldFire(true);
  ASSERT_TRUE(RunUntil(2, [&] { return gunner->bulletCount < full; }));
  LevelDriver::HoldFire(false);
  RunFor(0.4);
  ASSERT_NE(hint(), nullptr);
  EXPECT_GT(text->color.a, 0.05f) << "fading";
  EXPECT_LT(text->color.a, 0.95f);
  RunFor(0.6);
  EXPECT_EQ(hint(), nullptr) << "gone once faded";

  for (int level : {2, 1}) {
    SCOPED_TRACE(level);
    ASSERT_TRUE(LevelDriver::StartLevel(level));
    harness->Step();
    EXPECT_EQ(hint() != nullptr, level == 1);
  }
}

TEST_F(LevelRunTest, ExposedPlayerAimingAtTheSkyIsShot) {
  Boot(202);
  OpenGameScene();
  ASSERT_TRUE(LevelDriver::StartLevel(2));
  LevelDriver::SetAssist(false);
  LevelDriver::ParkCrosshair({engine::Screen::width() * 0.5f, engine::Screen::height() * 0.97f});
  LevelDriver::HoldFire(true);
  double start = engine::Time::time;

  EXPECT_EQ(PlayOut(240), LevelResult::Lost);
  // Not before the first gunman could fire: a pause of at least 4 s, 4 to 5 s to the
  // first raise and 0.75 s to the shot.
  EXPECT_GT(engine::Time::time - start, 8.75);
  EXPECT_EQ(LevelDriver::Level()->deadCount, 0) << "bullets into the sky kill nobody";
  EXPECT_FALSE(LevelDriver::Gunner()->enabled());
  EXPECT_TRUE(GameObject::FindGameObjectsWithTag("Enemy Boat").empty()) << "the loss removes the units";
}

TEST_F(LevelRunTest, ResultDialogsWaitInGameTime) {
  struct Case {
    const char* name;
    LevelResult result;
  };
  const Case cases[] = {{"won by the automatic player", LevelResult::Won},
                        {"lost aiming at the sky", LevelResult::Lost}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Boot(303);
    OpenGameScene();
    if (c.result == LevelResult::Won) {
      GameObject::Create("Automatic Player")->AddComponent<AutoPlayer>()->playOn = false;
    } else {
      LevelDriver::SetAssist(false);
      LevelDriver::ParkCrosshair({engine::Screen::width() * 0.5f, engine::Screen::height() * 0.97f});
      LevelDriver::HoldFire(true);
    }
    ASSERT_EQ(PlayOut(240), c.result);
    LMR_GamePlay* flow = LevelDriver::Flow();
    ASSERT_NE(flow, nullptr);
    GameObject* dialog = (c.result == LevelResult::Won ? flow->GameWinDialogue : flow->GameLooseDialogue).Get();
    ASSERT_NE(dialog, nullptr);
    ASSERT_FALSE(dialog->activeInHierarchy());
    // Paused at once: the 1.5 s delay hardly moves in 5 real seconds.
    flow->PauseGame();
    harness->RunSeconds(5);
    EXPECT_FALSE(dialog->activeInHierarchy()) << "the result waits while the game is paused";
    flow->ResumeGame();
    RunFor(1.2);
    EXPECT_FALSE(dialog->activeInHierarchy());
    RunFor(0.4);
    EXPECT_TRUE(dialog->activeInHierarchy());
  }
}

}  // namespace
}  // namespace leveltest

namespace leveltest {
namespace {

// The revive offer after a loss: a rewarded video watched to its end gives the level
// back (the gunner stands again, the kills so far stay, the units come in again); one
// closed early leaves the loss as it was.
TEST_F(LevelRunTest, ARewardedReviveGivesTheLostLevelBack) {
  for (bool watched : {false, true}) {
    SCOPED_TRACE(watched ? "watched to the end" : "closed early");
    Boot(202);
    adnetwork::AdNetwork::Settings().rewardedVideoSeconds = 2;
    OpenGameScene();
    ASSERT_TRUE(LevelDriver::StartLevel(2));
    LevelDriver::SetAssist(false);
    LevelDriver::ParkCrosshair({engine::Screen::width() * 0.5f, engine::Screen::height() * 0.97f});
    LevelDriver::HoldFire(true);
    ASSERT_EQ(PlayOut(240), LevelResult::Lost);
    LevelDriver::HoldFire(false);
    LMR_GamePlay* flow = LevelDriver::Flow();
    ASSERT_NE(flow, nullptr);
    RunFor(1.6);  // the loss dialog with the offer
    ASSERT_TRUE(flow->ReviveButton->gameObject()->activeInHierarchy()) << "a rewarded video is available";
    ASSERT_TRUE(engine::ui::ClickButton("ReviveButton"));
    harness->Step(2);
    ASSERT_EQ(adnetwork::AdNetwork::Shown(), adnetwork::ShownAd::RewardedVideo);
    EXPECT_FALSE(flow->ReviveButton->gameObject()->activeInHierarchy()) << "the offer is taken";
    if (watched) harness->RunSeconds(2.5);
    ASSERT_TRUE(engine::ui::ClickButton("CloseButton"));
    harness->Step();

    EXPECT_EQ(flow->GameEnded, !watched);
    EXPECT_EQ(flow->GameLooseDialogue->activeInHierarchy(), !watched);
    EXPECT_EQ(LevelDriver::Gunner()->enabled(), watched);
    EXPECT_EQ(LevelDriver::Level()->NumOfAIUnit, 2);
    RunFor(8);
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("Enemy Boat").empty(), !watched)
        << "the units not yet killed come in again";
  }
}

}  // namespace
}  // namespace leveltest
