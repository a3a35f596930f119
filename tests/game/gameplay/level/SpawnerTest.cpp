// The level spawner and the kill bar: units per level, spawn pauses, win once, loss,
// restart, and where the kill marks go.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "LevelFixture.h"
#include "game/core/LMR_GamePlay.h"
#include "game/gameplay/GamePlay.h"
#include "game/gameplay/IslandSpawner.h"
#include "engine/ui/Text.h"
#include "game/gameplay/KillBar.h"
#include "game/gameplay/PlayerController.h"

namespace leveltest {
namespace {

// Scene for the spawner and kill bar tests. The level has to be set before the first step or
// before a Restart, since the spawner takes it up at those points. Kills are reported to the
// spawner, which passes them on to the bar.
class SpawnerTest : public LevelTest {
 protected:
  // "Scene-GamePlay" with two spawn points and a counting unit template, the kill bar
  // (its marks go under "Kill Row"), a gunner tagged "Player" and a level flow.
  void Build() {
    h().engine().BeginBuild();
    flow = GameObject::Create("GamePlay Panel")->AddComponent<LMR_GamePlay>();
    GameObject* player = GameObject::Create("Player");
    player->SetTag("Player");
    gunner = player->AddComponent<PlayerController>();
    GameObject* row = GameObject::Create("Kill Row");
    GameObject* barObject = GameObject::Create("Kill Bar");
    barObject->transform()->SetParent(row->transform(), false);
    bar = barObject->AddComponent<KillBar>();
    // Indicators start hidden, so a shown one stands for a kill.
    bar->killPrefab = Mark("Kill Mark", false);
    scene = GameObject::Create("Scene-GamePlay");
    spawner = scene->AddComponent<GamePlay>();
    spawner->AI_Unit = {Counting("Unit", &unitsBuilt)};
    for (Vector3 p : {Vector3(40, 0, 10), Vector3(10, 0, 14)}) {
      GameObject* point = GameObject::Create("Spawn");
      point->transform()->SetPosition(p);
      spawner->SpawnPoint.push_back(point);
    }
    spawner->KillBar = barObject;
    bar->gamePlay = scene;
    h().engine().EndBuild();
  }

  // SpawnedUnit has its full length from the start, with an empty entry for each unit to come, so
  // its size doesn't tell how many have arrived.
  int SpawnedCount() const {
    return int(std::count_if(spawner->SpawnedUnit.begin(), spawner->SpawnedUnit.end(),
                             [](const engine::Ref<GameObject>& u) { return bool(u); }));
  }

  int unitsBuilt = 0;
  LMR_GamePlay* flow = nullptr;
  PlayerController* gunner = nullptr;
  KillBar* bar = nullptr;
  GameObject* scene = nullptr;
  GamePlay* spawner = nullptr;
};

TEST_F(SpawnerTest, UnitsPerLevel) {
  struct Case {
    int level;
    int fewest, most;
    bool skillDrawn;
  };
  // Levels 1, 2 and 9 expect as many units as their number; at 10 and 37 the count is drawn from 6
  // to 11 and dumbOrSmart turns true.
  const Case cases[] = {{1, 1, 1, false}, {2, 2, 2, false}, {9, 9, 9, false}, {10, 6, 11, true}, {37, 6, 11, true}};
  Build();
  h().Step();
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    SetLevel(c.level);
    std::set<int> seen;
    // A fixed count needs a single run. With six equally likely counts, 300 draws miss one with a
    // chance of about 6 * (5/6)^300, or 1e-23, and the fixture's fixed seed keeps the runs
    // repeatable.
    for (int run = 0; run < (c.fewest == c.most ? 1 : 300); ++run) {
      spawner->Restart();
      EXPECT_EQ(spawner->currentLevel, c.level);
      seen.insert(spawner->NumOfAIUnit);
      EXPECT_EQ(int(spawner->SpawnedUnit.size()), spawner->NumOfAIUnit);
      EXPECT_EQ(SpawnedCount(), 0) << "entries stay empty until their unit comes";
      EXPECT_EQ(spawner->dumbOrSmart, c.skillDrawn);
    }
    EXPECT_EQ(*seen.begin(), c.fewest);
    EXPECT_EQ(*seen.rbegin(), c.most);
    if (c.fewest != c.most) {
      EXPECT_EQ(int(seen.size()), c.most - c.fewest + 1) << "every count from 6 to 11 occurs";
    }
  }
}

TEST_F(SpawnerTest, UnitsComeOneByOneAfterPausesOfFourToSevenSeconds) {
  SetLevel(9);
  Build();
  h().Step();  // the spawner starts: the level begins in this frame
  double start = engine::Time::time;
  // The routine draws each pause right after the unit before it (the first at the start).
  double previous = start;
  // Read now, because the field is overwritten with the next pause as soon as a unit appears.
  float pause = spawner->timeToSpawn;
  int count = 0;
  // Nine pauses of at most 7 s make 63 s; the limit of 67.5 s leaves room for frame slack and ends
  // the loop if units stop coming.
  while (count < 9 && engine::Time::time - start < 9 * 7.5) {
    h().Step();
    int now = SpawnedCount();
    ASSERT_LE(now - count, 1) << "two units in one step";
    if (now == count) continue;
    // The unit came in the first frame at or after its pause (one frame of slack).
    double waited = engine::Time::time - previous;
    EXPECT_GE(pause, 4.0f);
    EXPECT_LE(pause, 7.0f);
    EXPECT_GE(waited + 1e-6, pause);
    // 1.5 frames at 60 a second are 0.025 s: one frame of lateness plus half a frame for rounding.
    EXPECT_LT(waited, pause + 1.5 / 60);
    previous = engine::Time::time;
    pause = spawner->timeToSpawn;
    count = now;
    // Placed at a spawn point's x and z, 0 to 0.2 high, under the spawner.
    GameObject* unit = spawner->SpawnedUnit[size_t(count - 1)].Get();
    Vector3 p = unit->transform()->position();
    EXPECT_TRUE((p.x == 40 && p.z == 10) || (p.x == 10 && p.z == 14));
    EXPECT_GE(p.y, 0.0f);
    EXPECT_LE(p.y, 0.2f);
    EXPECT_EQ(unit->transform()->parent(), scene->transform());
  }
  EXPECT_EQ(count, 9);
  EXPECT_EQ(unitsBuilt, 9);
  // Longer than the longest pause, so a tenth unit would have shown up.
  RunGame(10);
  EXPECT_EQ(unitsBuilt, 9) << "the routine ends after the last unit";
}

TEST_F(SpawnerTest, TheSpawnPauseStandsStillWhilePaused) {
  SetLevel(1);
  Build();
  h().Step();
  flow->PauseGame();
  // Pausing slows game time to a hundredth instead of stopping it, so these 10 seconds stay far
  // below the shortest pause of 4 s.
  h().RunSeconds(10);  // 0.1 s of game time
  EXPECT_EQ(SpawnedCount(), 0) << "no unit comes while the game is paused";
  flow->ResumeGame();
  // The longest pause is 7 s, so the unit must be there whatever was drawn.
  RunGame(7.05);
  EXPECT_EQ(SpawnedCount(), 1);
}

TEST_F(SpawnerTest, TheLastKillWinsAtTheNextCheckExactlyOnce) {
  SetLevel(2);
  Build();
  h().Step();
  // Two pauses take at most 14 s.
  RunGame(15);
  ASSERT_EQ(SpawnedCount(), 2);
  spawner->Killed();
  // Killed counts the kill, while the win is decided at a later check, which this step runs.
  h().Step();
  EXPECT_EQ(spawner->deadCount, 1);
  EXPECT_FALSE(flow->GameEnded) << "one of two dead is no win";
  spawner->Killed();
  h().Step();
  // The count moves to -100 once the win is declared, so it no longer matches the number of units
  // and the next checks can't win again.
  EXPECT_EQ(spawner->deadCount, -100);
  EXPECT_TRUE(flow->GameEnded);
  EXPECT_FALSE(gunner->canShoot);
  // The flow would take a second win: none comes.
  flow->GameEnded = false;
  h().Step(30);
  EXPECT_FALSE(flow->GameEnded);
  EXPECT_EQ(spawner->deadCount, -100);
}

TEST_F(SpawnerTest, KillBarMarksForThreeUnitsFillFromTheLeft) {
  SetLevel(3);
  Build();
  h().Step();
  ASSERT_EQ(bar->numOfObject, 3);
  ASSERT_EQ(bar->killInstance.size(), 3u);
  // Marks are 60 apart and start at -25 times their number: three give -75, -15 and 45, and the
  // two marks in the restart test start at -50.
  const float xs[] = {-75, -15, 45};
  for (int i = 0; i < 3; ++i) {
    engine::Transform* t = bar->killInstance[size_t(i)]->transform();
    EXPECT_EQ(t->parent(), bar->transform()->parent()) << "marks are siblings of the bar";
    EXPECT_EQ(t->localPosition(), Vector3(xs[i], 700, 0));
    EXPECT_EQ(t->localScale(), Vector3(1, 1, 1));
    EXPECT_TRUE(t->gameObject()->activeSelf());
  }
  EXPECT_EQ(Indicators(bar->killInstance), (std::vector<bool>{false, false, false}));
  spawner->Killed();
  // No step in between: Killed updates the bar directly.
  EXPECT_EQ(Indicators(bar->killInstance), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(bar->killCount, 1);
  spawner->Killed();
  EXPECT_EQ(Indicators(bar->killInstance), (std::vector<bool>{true, true, false}));
}

TEST_F(SpawnerTest, KillBarTextCountsTheUnitsLeft) {
  SetLevel(3);
  Build();
  GameObject* label = GameObject::Create("Kills Left");
  label->transform()->SetParent(bar->transform()->parent(), false);
  // Set before the first step. The other tests leave leftText unset, so the bar has to work
  // without a label.
  bar->leftText = label->AddComponent<engine::Text>();
  h().Step();
  EXPECT_EQ(bar->leftText->text(), "3 left");
  for (const char* left : {"2 left", "1 left", "0 left"}) {
    spawner->Killed();
    EXPECT_EQ(bar->leftText->text(), left);
  }
  spawner->Restart();
  EXPECT_EQ(bar->leftText->text(), "3 left") << "a new level counts afresh";
}

TEST_F(SpawnerTest, LossStopsSpawningAndRemovesTheUnits) {
  SetLevel(3);
  Build();
  h().Step();
  // 480 frames are 8 s at 60 a second, more than the longest pause of 7 s.
  ASSERT_TRUE(h().StepUntil([&] { return SpawnedCount() == 1; }, 60 * 8));
  // A Ref turns false once its object is destroyed, which a plain pointer couldn't show.
  engine::Ref<GameObject> first = spawner->SpawnedUnit[0];
  spawner->GameLose();
  EXPECT_TRUE(flow->GameEnded);
  h().Step();
  EXPECT_FALSE(first) << "spawned units are destroyed";
  // The two units still due would have come within 14 s.
  RunGame(30);
  EXPECT_EQ(unitsBuilt, 1) << "no further units";
  EXPECT_EQ(spawner->deadCount, 0) << "destroyed units are not dead ones";
  EXPECT_NE(spawner->deadCount, -100);
}

TEST_F(SpawnerTest, SecondRestartStartsOverAtTheCurrentLevel) {
  SetLevel(3);
  Build();
  h().Step();
  RunGame(8);
  ASSERT_GE(SpawnedCount(), 1);
  // Copies, because Restart refills both lists and the old references are needed to see that their
  // objects are gone.
  std::vector<engine::Ref<GameObject>> oldUnits(spawner->SpawnedUnit.begin(), spawner->SpawnedUnit.end());
  std::vector<engine::Ref<GameObject>> oldMarks(bar->killInstance.begin(), bar->killInstance.end());
  // One kill makes sure that deadCount and killCount are not already 0 when the restart has to
  // clear them.
  spawner->Killed();
  SetLevel(2);
  spawner->Restart();
  h().Step();
  for (const auto& u : oldUnits) EXPECT_FALSE(u);
  for (const auto& m : oldMarks) EXPECT_FALSE(m);
  EXPECT_EQ(spawner->NumOfAIUnit, 2);
  EXPECT_EQ(spawner->deadCount, 0);
  EXPECT_EQ(SpawnedCount(), 0);
  ASSERT_EQ(bar->killInstance.size(), 2u);
  EXPECT_EQ(bar->killCount, 0);
  EXPECT_EQ(bar->killInstance[0]->transform()->localPosition(), Vector3(-50, 700, 0));
  EXPECT_EQ(Indicators(bar->killInstance), (std::vector<bool>{false, false}));
}

// [SECTION] Islands

TEST_F(LevelTest, IslandsComeInPairsCyclingThroughThePointsAndVanish) {
  h().engine().BeginBuild();
  // World, anchor and spawner are nested so that the parent check below can tell the spawner's
  // grandparent from its direct parent.
  GameObject* world = GameObject::Create("World");
  GameObject* anchor = GameObject::Create("Anchor");
  anchor->transform()->SetParent(world->transform(), false);
  GameObject* spawnerObject = GameObject::Create("IslandSpawner");
  spawnerObject->transform()->SetParent(anchor->transform(), false);
  auto* islands = spawnerObject->AddComponent<IslandSpawner>();
  int built = 0;
  islands->prefabs = {Counting("Island", &built, [](GameObject* o) {
    o->transform()->SetPosition({0, -0.5f, 0});
    o->transform()->SetEulerAngles({0, 30, 0});
  })};
  for (float x : {30.0f, 40.0f}) {
    GameObject* r = GameObject::Create("R");
    // The points' height of 7 differs from the template's -0.5, so the height check shows which
    // one is used.
    r->transform()->SetPosition({x, 7, -20});
    islands->spawnPointRight.push_back(r);
    GameObject* l = GameObject::Create("L");
    l->transform()->SetPosition({-x, 7, -20});
    islands->spawnPointLeft.push_back(l);
  }
  islands->spawnTime = 5;
  islands->destroyTime = 10;
  h().engine().EndBuild();

  h().Step();
  auto placed = [&] { return GameObject::FindGameObjectsWithTag("Untagged"); };
  auto islandsNow = [&] {
    std::vector<GameObject*> out;
    for (GameObject* o : placed())
      if (o->name() == "Island") out.push_back(o);
    return out;
  };
  ASSERT_EQ(islandsNow().size(), 2u) << "the first pair at once";
  std::vector<float> xs;
  for (GameObject* o : islandsNow()) {
    xs.push_back(o->transform()->position().x);
    EXPECT_FLOAT_EQ(o->transform()->position().y, -0.5f) << "keeps the template's height";
    EXPECT_FLOAT_EQ(o->transform()->position().z, -20);
    EXPECT_NEAR(o->transform()->eulerAngles().y, 30, 1e-3);
    EXPECT_NEAR(o->transform()->localScale().x, 0.1f, 1e-6);
    EXPECT_EQ(o->transform()->parent(), world->transform()) << "into the parent of the spawner's parent";
  }
  EXPECT_EQ(xs, (std::vector<float>{30, -30}));
  RunGame(5.01);
  EXPECT_EQ(built, 4);
  // The first pair still stands at 0 and 1, so index 2 is the right-hand island of the second
  // pair.
  EXPECT_EQ(islandsNow()[2]->transform()->position().x, 40) << "the next points";
  // At about 10 s the third pair arrives and the first one goes: 6 built, 4 alive. Index 2 is now
  // the third pair's right-hand island, at x 30 again.
  RunGame(5.0);
  EXPECT_EQ(built, 6);
  EXPECT_EQ(islandsNow().size(), 4u) << "the first pair is gone after 10 s";
  EXPECT_EQ(islandsNow()[2]->transform()->position().x, 30) << "back to the first points";
}

}  // namespace
}  // namespace leveltest
