// The enemy unit and bullet templates: what a copy carries, and how a unit behaves in
// the real game world (crossing, turning, running alongside, firing, dying and sinking).
#include <gtest/gtest.h>

#include <set>

#include "content/Content.h"
#include "content/enemies/Enemies.h"
#include "content/enemies/Skins.h"
#include "content/gameplay/GameplayContent.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "engine/input/Input.h"
#include "engine/physics/Buoyancy.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/GameManager.h"
#include "game/gameplay/AI_BoatController.h"
#include "game/gameplay/AI_Bullet.h"
#include "game/gameplay/AI_Controller.h"
#include "game/gameplay/AI_Weapon.h"
#include "game/gameplay/GamePlay.h"
#include "game/gameplay/LevelDriver.h"
#include "tests/content/GameSceneFixture.h"

using engine::GameObject;
using engine::Vector3;

namespace {

class EnemyContentTest : public GameSceneTest {
 protected:
  // The game scene, with a level at `level` under way and fire released.
  void BootWorld(std::uint32_t seed, int level) {
    Boot(seed);
    OpenGameScene();
    ASSERT_TRUE(LevelDriver::StartLevel(level));
    LevelDriver::HoldFire(false);
  }

  static GameObject* FirstUnit() {
    GamePlay* level = LevelDriver::Level();
    if (!level) return nullptr;
    for (const auto& u : level->SpawnedUnit)
      if (GameObject* o = u.Get()) return o;
    return nullptr;
  }
  static Vector3 PlayerBoatPosition() {
    return GameObject::FindWithTag("Player Boat")->transform()->position();
  }
};

// [SECTION] The templates

TEST_F(EnemyContentTest, UnitTemplateCarriesBoatGunmanWeaponAndAimTarget) {
  Boot(1);
  const engine::Template* unitTemplate = engine::Resources::LoadTemplate(content::enemies::kEnemyUnitPath);
  ASSERT_NE(unitTemplate, nullptr);
  GameObject* unit = engine::Instantiate(*unitTemplate, Vector3(0, 0, 0), engine::QuaternionIdentity());
  ASSERT_NE(unit, nullptr);

  // The boat: a floating body with a hull collider and the controller.
  EXPECT_NE(unit->GetComponent<engine::Rigidbody>(), nullptr);
  EXPECT_NE(unit->GetComponent<engine::Buoyancy>(), nullptr);
  EXPECT_NE(unit->GetComponent<engine::Collider>(), nullptr);
  auto* boat = unit->GetComponent<AI_BoatController>();
  ASSERT_NE(boat, nullptr);
  EXPECT_TRUE(boat->move);
  EXPECT_GT(boat->speed, 0);
  ASSERT_FALSE(boat->targets.empty());
  for (const auto& t : boat->targets) {
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->CompareTag("Aim Target"));
  }

  // The gunman: tagged "Enemy" on his own collider, animated, a rag-doll, a death sound.
  auto* gunman = unit->GetComponentInChildren<AI_Controller>();
  ASSERT_NE(gunman, nullptr);
  GameObject* man = gunman->gameObject();
  EXPECT_TRUE(man->CompareTag("Enemy"));
  EXPECT_NE(man->GetComponent<engine::Collider>(), nullptr);
  auto* animator = man->GetComponent<engine::Animator>();
  ASSERT_NE(animator, nullptr);
  ASSERT_NE(animator->controller(), nullptr);
  EXPECT_GE(animator->controller()->ParameterIndex("Idle"), 0);
  EXPECT_GE(animator->controller()->ParameterIndex("Shoot"), 0);
  EXPECT_GE(man->GetComponentsInChildren<engine::Rigidbody>(true).size(), 5u) << "rag-doll bodies";
  auto* death = man->GetComponent<engine::AudioSource>();
  ASSERT_NE(death, nullptr);
  EXPECT_NE(death->clip(), nullptr);

  // The weapon: muzzle, bullet template and shot sound.
  ASSERT_TRUE(gunman->weapon);
  auto* weapon = gunman->weapon->GetComponent<AI_Weapon>();
  ASSERT_NE(weapon, nullptr);
  EXPECT_TRUE(weapon->BulletEmitter);
  EXPECT_TRUE(weapon->Bullet);
  EXPECT_NE(weapon->shootSound, nullptr);
  EXPECT_GT(weapon->Force, 0);
}

TEST_F(EnemyContentTest, EveryUnitDrawsTheSameMeshesAndMaterials) {
  Boot(1);
  const engine::Template* unitTemplate = engine::Resources::LoadTemplate(content::enemies::kEnemyUnitPath);
  ASSERT_NE(unitTemplate, nullptr);
  GameObject* a = engine::Instantiate(*unitTemplate, Vector3(0, 0, 0), engine::QuaternionIdentity());
  GameObject* b = engine::Instantiate(*unitTemplate, Vector3(20, 0, 0), engine::QuaternionIdentity());
  ASSERT_TRUE(a && b);
  // So the renderer draws each part of a whole fleet in one instanced draw, and a new unit
  // uploads no mesh: boat, gunman and rifle alike.
  auto ra = a->GetComponentsInChildren<engine::MeshRenderer>(true);
  auto rb = b->GetComponentsInChildren<engine::MeshRenderer>(true);
  ASSERT_EQ(ra.size(), rb.size());
  ASSERT_GT(ra.size(), 15u) << "hull, fittings, rifle and the gunman's body parts";
  for (size_t i = 0; i < ra.size(); ++i) {
    SCOPED_TRACE(ra[i]->gameObject()->name());
    EXPECT_EQ(ra[i]->gameObject()->name(), rb[i]->gameObject()->name());
    EXPECT_EQ(ra[i]->mesh(), rb[i]->mesh());
    EXPECT_EQ(ra[i]->materials(), rb[i]->materials());
  }
}

TEST_F(EnemyContentTest, EnemyBulletIsSmallFastAndSwept) {
  Boot(1);
  const engine::Template* unitTemplate = engine::Resources::LoadTemplate(content::enemies::kEnemyUnitPath);
  ASSERT_NE(unitTemplate, nullptr);
  GameObject* unit = engine::Instantiate(*unitTemplate, Vector3(0, 0, 0), engine::QuaternionIdentity());
  auto* weapon = unit->GetComponentInChildren<AI_Weapon>();
  ASSERT_NE(weapon, nullptr);
  GameObject* bullet = engine::Instantiate(weapon->Bullet, Vector3(0, 50, 0), engine::QuaternionIdentity());
  ASSERT_NE(bullet, nullptr);
  EXPECT_NE(bullet->GetComponent<AI_Bullet>(), nullptr);
  auto* sphere = bullet->GetComponent<engine::SphereCollider>();
  ASSERT_NE(sphere, nullptr);
  EXPECT_LE(sphere->radius(), 0.1f);
  auto* rb = bullet->GetComponent<engine::Rigidbody>();
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->collisionDetection(), engine::CollisionDetectionMode::Continuous);
  EXPECT_FALSE(rb->useGravity());
  // The launch impulse Force x 100 gives the muzzle speed: it crosses the 6 m of the
  // firing band in a fifth of a second (slow enough to see, and to pass behind a gunner
  // whose boat moves on, is the tuning's business: content/enemies/README.md).
  EXPECT_GE(weapon->Force * 100 / rb->mass(), 30.0f);
}

// [SECTION] A unit in the game world

TEST_F(EnemyContentTest, UnitCrossesTurnsRunsAlongsideAndFires) {
  BootWorld(11, 1);
  ASSERT_TRUE(RunUntil(8, [] { return FirstUnit() != nullptr; }));
  GameObject* unit = FirstUnit();
  auto* boat = unit->GetComponent<AI_BoatController>();
  float spawnSide = unit->transform()->position().x - PlayerBoatPosition().x;
  ASSERT_GT(std::abs(spawnSide), 8.0f) << "units come in from the side";

  std::set<int> shots;
  auto countShots = [&] {
    for (const auto& o : harness->engine().Objects())
      if (o->IsAlive() && o->name() == "Enemy Bullet") shots.insert(o->GetInstanceID());
  };
  // Crossing: the first second heads across, towards the player's lane.
  RunFor(0.8);
  Vector3 across = unit->transform()->forward();
  EXPECT_GT(std::abs(across.x), 0.9f);
  EXPECT_LT(across.x * spawnSide, 0) << "towards the player's lane";

  // After the turn it holds a lane beside the player within the firing band, heading −z.
  RunUntil(9, [&] {
    countShots();
    return false;
  });
  Vector3 heading = unit->transform()->forward();
  EXPECT_LT(heading.z, -0.98f);
  float lateral = unit->transform()->position().x - PlayerBoatPosition().x;
  EXPECT_GT(std::abs(lateral), 2.0f);
  EXPECT_LT(std::abs(lateral), 6.0f);
  EXPECT_GT(lateral * spawnSide, 0) << "it stays on its own side";
  RunUntil(10, [&] {
    countShots();
    return false;
  });
  EXPECT_LT(boat->dist, 7.5f) << "it keeps up with the player";
  EXPECT_GT(unit->transform()->position().y, -0.6f) << "afloat";
  // Fire was released: the gunner sits in cover and the gunmen's shots do no harm.
  EXPECT_GE(shots.size(), 3u);
  EXPECT_EQ(LevelDriver::Result(), LevelResult::Playing);
}

TEST_F(EnemyContentTest, AUnitFarAheadFallsBackWithinReach) {
  BootWorld(13, 1);
  ASSERT_TRUE(RunUntil(8, [] { return FirstUnit() != nullptr; }));
  GameObject* unit = FirstUnit();
  auto* boat = unit->GetComponent<AI_BoatController>();
  RunFor(7);  // it crosses for a second and turns for five, then holds its lane
  ASSERT_FALSE(boat->rotate);
  // Carried 30 m ahead of the player in its own lane, with the speed it had.
  Vector3 p = unit->transform()->position();
  unit->transform()->SetPosition({p.x, p.y, PlayerBoatPosition().z - 30});
  harness->Step();
  ASSERT_GT(boat->dist, 25.0f);
  // The player's boat (4 m/s) closes on it: back within the firing band in good time.
  EXPECT_TRUE(RunUntil(20, [&] { return boat->dist <= 6.0f; })) << "still " << boat->dist << " m away";
  float farthest = 0;
  RunUntil(20, [&] {
    farthest = std::max(farthest, boat->dist);
    return false;
  });
  EXPECT_LT(farthest, 8.0f) << "it stays within reach";
}

TEST_F(EnemyContentTest, AssistedFireTakesTheBoatInFourHitsAndItSinks) {
  BootWorld(12, 1);
  LevelDriver::SetAssist(true);
  ASSERT_TRUE(RunUntil(8, [] { return FirstUnit() != nullptr; }));
  GameObject* unit = FirstUnit();
  auto* boat = unit->GetComponent<AI_BoatController>();
  auto* gunman = unit->GetComponentInChildren<AI_Controller>();
  LevelDriver::HoldFire(true);

  std::vector<float> healths{100};
  bool destroyed = RunUntil(30, [&] {
    if (boat->boatHealth != healths.back()) healths.push_back(boat->boatHealth);
    return !boat->enabled();
  });
  ASSERT_TRUE(destroyed);
  EXPECT_EQ(healths, (std::vector<float>{100, 75, 50, 25, 0})) << "the assist locks on the hull";
  EXPECT_EQ(LevelDriver::Level()->deadCount, -100) << "the only unit of level 1: won";
  // The gunman falls as a rag-doll; the boat jumps, then sinks and goes.
  ASSERT_TRUE(gunman);
  EXPECT_FALSE(gunman->enabled());
  bool limp = false;
  for (engine::Rigidbody* rb : gunman->gameObject()->GetComponentsInChildren<engine::Rigidbody>(true))
    limp = limp || !rb->isKinematic();
  EXPECT_TRUE(limp);
  engine::Ref<GameObject> hull = unit;
  float lowest = unit->transform()->position().y;
  RunUntil(4.9, [&] {
    if (GameObject* o = hull.Get()) lowest = std::min(lowest, o->transform()->position().y);
    return false;
  });
  EXPECT_LT(lowest, -1.0f) << "sinking once the buoyancy lets go";
  RunFor(0.5);
  EXPECT_EQ(hull.Get(), nullptr) << "removed 2 s after it began to sink";
}

TEST_F(EnemyContentTest, AShotOnTheGunmanDropsTheUnitAtOnce) {
  BootWorld(13, 1);
  LevelDriver::SetAssist(false);
  ASSERT_TRUE(RunUntil(8, [] { return FirstUnit() != nullptr; }));
  GameObject* unit = FirstUnit();
  auto* boat = unit->GetComponent<AI_BoatController>();
  auto* gunman = unit->GetComponentInChildren<AI_Controller>();
  engine::Camera* cam = engine::Camera::FindWithTag("Player Camera");
  ASSERT_NE(cam, nullptr);
  engine::Transform* chest =
      gunman->gameObject()->GetComponent<engine::Animator>()->GetBoneTransform(engine::HumanBone::Chest);
  ASSERT_NE(chest, nullptr);
  // Let it reach its lane, then keep the crosshair on the gunman's chest and fire.
  RunFor(7);
  LevelDriver::HoldFire(true);
  bool dead = RunUntil(20, [&] {
    if (gunman->enabled()) {
      Vector3 s = cam->WorldToScreenPoint(chest->position());
      LevelDriver::ParkCrosshair({s.x, s.y});
    }
    return !boat->enabled();
  });
  ASSERT_TRUE(dead);
  EXPECT_FALSE(gunman->enabled());
  EXPECT_GT(boat->boatHealth, 0) << "the gunman's hit, not the hull's health, ended the unit";
  EXPECT_EQ(GameManager::Instance().Score, 100);
}

}  // namespace

// [SECTION] Skins

TEST_F(EnemyContentTest, TheGunnerWearsTheChosenCharactersColour) {
  const struct {
    int currentPlayer;
    std::string_view skin;
  } cases[] = {{0, content::enemies::kSkinYellowPath},
               {1, content::enemies::kSkinRedPath},
               {2, content::enemies::kSkinBluePath},
               {3, content::enemies::kSkinGreenPath},
               {4, content::enemies::kSkinPinkPath}};
  std::set<engine::Material*> colours;
  for (const auto& c : cases) {
    Boot(1);
    GameManager::Instance().CurrentPlayer = c.currentPlayer;
    OpenGameScene();
    GameObject* gunner = GameObject::FindWithTag("Player");
    ASSERT_NE(gunner, nullptr);
    auto part = [gunner](const char* name) {
      engine::Transform* t = gunner->transform()->Find(name);
      return t ? t->gameObject()->GetComponent<engine::MeshRenderer>() : nullptr;
    };
    engine::MeshRenderer* head = part("HeadMesh");
    engine::MeshRenderer* chest = part("ChestMesh");
    ASSERT_NE(head, nullptr);
    ASSERT_NE(chest, nullptr);
    auto colour = content::enemies::LoadSkin(c.skin);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(chest->materials().front(), colour) << c.currentPlayer;
    EXPECT_EQ(head->materials().front(), content::enemies::LoadSkin(content::enemies::kSkinHeadPath))
        << c.currentPlayer;
    colours.insert(colour.get());
  }
  EXPECT_EQ(colours.size(), 5u) << "five distinct colours";
}
