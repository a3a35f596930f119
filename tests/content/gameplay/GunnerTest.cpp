// The player's gunner: the shot cycle and the magazine with its bar, the automatic
// reload, no fire after a win, and death only in the shooting pose.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/game/gameplay/level/LevelFixture.h"
#include "content/characters/Humanoid.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "game/core/LMR_GamePlay.h"
#include "game/gameplay/BulletBar.h"
#include "game/gameplay/GamePlay.h"
#include "game/gameplay/PlayerBoatController.h"
#include "game/gameplay/PlayerController.h"
#include "game/gameplay/PlayerWeapon.h"

namespace leveltest {
namespace {

class GunnerTest : public LevelTest {
 protected:
  // A boat carrying the real gunner (humanoid rig and controller) with a rifle whose
  // bullets are counted, a bullet bar of marks, a spawner without units and a level flow.
  void Build() {
    h().engine().BeginBuild();
    flow = GameObject::Create("GamePlay Panel")->AddComponent<LMR_GamePlay>();
    scene = GameObject::Create("Scene-GamePlay")->AddComponent<GamePlay>();
    GameObject* boat = GameObject::Create("Player Boat");
    boatController = boat->AddComponent<PlayerBoatController>();
    GameObject* player = content::BuildHumanoid({.name = "Player"});
    player->SetTag("Player");
    player->transform()->SetParent(boat->transform(), false);
    player->AddComponent<engine::AudioSource>();
    GameObject* rifle = GameObject::Create("Rifle");
    rifle->transform()->SetParent(player->transform(), false);
    rifle->transform()->SetLocalPosition({0.2f, 1.4f, 0.4f});
    weapon = rifle->AddComponent<PlayerWeapon>();
    GameObject* muzzle = GameObject::Create("Muzzle");
    muzzle->transform()->SetParent(rifle->transform(), false);
    weapon->BulletEmitter = muzzle;
    weapon->Bullet = Counting("Bullet", &bulletsBuilt);
    GameObject* hud = GameObject::Create("HUD");
    GameObject* barObject = GameObject::Create("Bullet Bar");
    barObject->transform()->SetParent(hud->transform(), false);
    bar = barObject->AddComponent<BulletBar>();
    bar->bulletPrefab = Mark("Bullet Mark", true);
    gunner = player->AddComponent<PlayerController>();
    gunner->bullets = 5;
    gunner->weapon = rifle;
    gunner->bulletBar = barObject;
    h().engine().EndBuild();
    h().Step();
  }

  engine::Animator& anim() { return *gunner->anim; }
  bool InShoot() { return anim().IsInState(0, "Shoot"); }
  void HoldFire(bool held) { engine::Input::SetVirtualButton("Fire1", held); }

  int bulletsBuilt = 0;
  LMR_GamePlay* flow = nullptr;
  GamePlay* scene = nullptr;
  PlayerBoatController* boatController = nullptr;
  PlayerController* gunner = nullptr;
  PlayerWeapon* weapon = nullptr;
  BulletBar* bar = nullptr;
};

TEST_F(GunnerTest, MagazineOfFiveEmptiesTopDownThenReloads) {
  for (bool releaseAfterFifth : {false, true}) {
    SCOPED_TRACE(releaseAfterFifth ? "fire released at the fifth shot" : "fire held throughout");
    Build();
    ASSERT_EQ(bar->bulletInstance.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(bar->bulletInstance[size_t(i)]->transform()->localPosition(),
                                          Vector3(-480, -40 - 40 * i, 0))
        << "one column from y = -40 down";
    HoldFire(true);
    double pressed = engine::Time::time;
    std::vector<double> shots;
    long emptyFrame = -1, reloadFrame = -1;
    while (shots.size() < 5 && engine::Time::time - pressed < 10) {
      int before = bulletsBuilt;
      h().Step();
      if (bulletsBuilt > before) {
        shots.push_back(engine::Time::time);
        std::vector<bool> expected(5, true);
        for (size_t k = 0; k < shots.size(); ++k) expected[k] = false;
        EXPECT_EQ(Indicators(bar->bulletInstance), expected) << "empties from the top";
      }
    }
    ASSERT_EQ(shots.size(), 5u);
    EXPECT_GE(shots[0] - pressed, 0.75 - 1e-6);
    for (size_t i = 1; i < shots.size(); ++i) EXPECT_GE(shots[i] - shots[i - 1], 0.75 - 1e-6);
    EXPECT_EQ(gunner->bulletCount, 0);
    EXPECT_FALSE(gunner->isReloading);
    emptyFrame = engine::Time::frameCount;
    if (releaseAfterFifth) HoldFire(false);
    h().Step();
    EXPECT_TRUE(gunner->isReloading) << "the reload starts on the next frame";
    EXPECT_TRUE(anim().GetBool("Reload"));
    EXPECT_FALSE(anim().GetBool("Shoot"));
    reloadFrame = engine::Time::frameCount;
    EXPECT_EQ(reloadFrame, emptyFrame + 1);
    double reloadStart = engine::Time::time;
    bool inReloadAtEnd = false;
    while (gunner->isReloading && engine::Time::time - reloadStart < 4) {
      inReloadAtEnd = anim().IsInState(0, "Reload");
      h().Step();
    }
    EXPECT_NEAR(engine::Time::time - reloadStart, 2.5, 1.5 / 60);
    EXPECT_TRUE(inReloadAtEnd);
    EXPECT_EQ(gunner->bulletCount, 5);
    EXPECT_EQ(gunner->bulletsPerMag, 5);
    EXPECT_EQ(Indicators(bar->bulletInstance), std::vector<bool>(5, true));
    EXPECT_EQ(bulletsBuilt, 5);
    HoldFire(false);
    h().Step();
    engine::Destroy(gunner->transform()->root()->gameObject());
    engine::Destroy(bar->transform()->root()->gameObject());
    engine::Destroy(scene->gameObject());
    engine::Destroy(flow->gameObject());
    h().Step();
    bulletsBuilt = 0;
  }
}

// A press of FIRE, however short, starts a cycle that ends in the shooting pose and fires
// its bullet; a hold fires one bullet per cycle and the cycle under way at the release.
TEST_F(GunnerTest, EveryCycleAPressStartsFiresItsBullet) {
  struct Case {
    const char* name;
    std::function<void()> before;  // brings the gunner to where it stands when fire is pressed
    double holdSeconds;
    int bullets;  // fired by the press, once everything has settled
  };
  auto settledInCover = [this] {
    RunGame(4);
    ASSERT_TRUE(anim().IsInState(0, "Cover"));
    ASSERT_FALSE(anim().IsInTransition(0));
  };
  auto goingIntoCover = [this] {
    ASSERT_TRUE(h().StepUntil([&] { return anim().GetNextAnimatorStateInfo(0).IsName("Cover"); }, 300));
  };
  auto loweringAfterATap = [this, settledInCover] {
    settledInCover();
    HoldFire(true);
    RunGame(0.1);
    HoldFire(false);
    ASSERT_TRUE(h().StepUntil(
        [&] { return bulletsBuilt == 1 && anim().GetNextAnimatorStateInfo(0).IsName("Cover"); }, 180));
    bulletsBuilt = 0;
  };
  const Case cases[] = {
      {"a 100 ms tap in cover", settledInCover, 0.1, 1},
      {"a one-frame tap in cover", settledInCover, 1.0 / 60, 1},
      {"a 100 ms tap while idle", [this] { RunGame(1); }, 0.1, 1},
      {"a 100 ms tap while going into cover", goingIntoCover, 0.1, 1},
      {"a 100 ms tap while the rifle is lowered", loweringAfterATap, 0.1, 1},
      {"a 0.5 s press", settledInCover, 0.5, 1},
      {"a 2 s hold", settledInCover, 2.0, 3},
      {"a 3.5 s hold", settledInCover, 3.5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build();
    c.before();
    HoldFire(true);
    const double pressed = engine::Time::time;
    std::vector<double> shots;
    bool released = false;
    while (engine::Time::time - pressed < c.holdSeconds + 3) {
      if (!released && engine::Time::time - pressed + 1e-9 >= c.holdSeconds) {
        HoldFire(false);
        released = true;
      }
      int before = bulletsBuilt;
      h().Step();
      if (bulletsBuilt > before) {
        shots.push_back(engine::Time::time - pressed);
        EXPECT_TRUE(InShoot()) << "fired from the shooting pose";
      }
    }
    EXPECT_EQ(int(shots.size()), c.bullets);
    // Holding still: one bullet per 0.75 s cycle, the next cycle starting on the frame after.
    if (!shots.empty()) {
      EXPECT_NEAR(shots[0], 0.75, 1.5 / 60);
    }
    for (size_t i = 1; i < shots.size(); ++i) {
      EXPECT_NEAR(shots[i] - shots[i - 1], 0.75 + 1.0 / 60, 1.5 / 60) << i;
    }
    EXPECT_FALSE(InShoot()) << "the rifle is lowered again";
    engine::Destroy(gunner->transform()->root()->gameObject());
    engine::Destroy(bar->transform()->root()->gameObject());
    engine::Destroy(scene->gameObject());
    engine::Destroy(flow->gameObject());
    h().Step();
    bulletsBuilt = 0;
  }
}

TEST_F(GunnerTest, AfterTheWinHoldingFireNeitherFiresNorRaisesTheRifle) {
  Build();
  scene->GameWin();
  EXPECT_FALSE(gunner->canShoot);
  HoldFire(true);
  RunGame(4);
  EXPECT_EQ(bulletsBuilt, 0);
  EXPECT_FALSE(anim().GetBool("Shoot"));
  EXPECT_FALSE(InShoot());
  EXPECT_FALSE(weapon->aim);
}

TEST_F(GunnerTest, OnlyTheShootingPoseCanDie) {
  Build();
  RunGame(1);
  ASSERT_TRUE(anim().IsInState(0, "Idle"));
  gunner->Die();  // an enemy bullet while idle
  RunGame(3.5);
  ASSERT_TRUE(anim().IsInState(0, "Cover"));
  gunner->Die();  // and in cover
  EXPECT_TRUE(gunner->enabled());
  EXPECT_FALSE(flow->GameEnded);

  HoldFire(true);
  ASSERT_TRUE(h().StepUntil([&] { return gunner->canDie; }, 60));
  EXPECT_TRUE(InShoot());
  gunner->Die();
  EXPECT_FALSE(gunner->enabled());
  EXPECT_TRUE(anim().GetBool("Death"));
  EXPECT_TRUE(flow->GameEnded) << "the spawner reported the loss";
  EXPECT_TRUE(boatController->destroy) << "the boat is told to stop";
  int fired = bulletsBuilt;
  RunGame(3);
  EXPECT_EQ(bulletsBuilt, fired) << "a dead gunner does not fire";
  EXPECT_FALSE(boatController->move);

  // The next level's restart brings it back.
  gunner->Restart();
  EXPECT_TRUE(gunner->enabled());
  EXPECT_EQ(gunner->bulletCount, 5);
  EXPECT_FALSE(anim().GetBool("Death"));
  RunGame(1);
  EXPECT_FALSE(anim().IsInState(0, "Death"));
  HoldFire(false);
}

// Shot while his rifle goes down for a reload (still "Shoot" until the move to "Reload" is
// done): the next level's restart ends the reload too, so he fires again instead of
// standing in the reload pose with a full magazine, out of reach of fire and bullets.
TEST_F(GunnerTest, ShotAsTheReloadBeginsFiresAgainAfterTheRestart) {
  Build();
  HoldFire(true);
  ASSERT_TRUE(h().StepUntil([&] { return gunner->isReloading; }, 600));
  ASSERT_TRUE(gunner->canDie) << "the move to the reload pose is under way";
  gunner->Die();
  ASSERT_FALSE(gunner->enabled());
  RunGame(3);

  gunner->Restart();
  EXPECT_FALSE(anim().GetBool("Reload"));
  EXPECT_FALSE(anim().GetBool("Shoot"));
  int fired = bulletsBuilt;
  RunGame(2);
  EXPECT_GT(bulletsBuilt, fired) << "fire held fires again";
  EXPECT_TRUE(InShoot());
  HoldFire(false);
}

}  // namespace
}  // namespace leveltest
