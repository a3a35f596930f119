#include "bench/GameFight.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/AutoPilot.h"
#include "content/Content.h"
#include "content/gameplay/GameplayContent.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/GameManager.h"
#include "game/gameplay/AI_BoatController.h"
#include "game/gameplay/AI_Controller.h"
#include "game/gameplay/GamePlay.h"
#include "game/gameplay/LevelDriver.h"

namespace bench {

namespace {

using namespace engine;

// Keeps the gunner's bullets in flight: each one leaves the boat upwards past the enemy
// boats into the sky and is sent again from the boat when it has gone 60 m (or hit
// something and been removed: then a new copy replaces it).
class BulletStream final : public Component {
 public:
  Template bullet;
  float speed = 140;

 protected:
  void OnUpdate() override {
    GameObject* boat = GameObject::FindWithTag("Player Boat");
    if (!boat || !bullet) return;
    Vector3 from = boat->transform()->position() + Vector3(0, 2, 1.5f);
    for (size_t i = 0; i < kPlayerBullets; ++i) {
      if (bullets_.size() <= i) bullets_.emplace_back();
      GameObject* b = bullets_[i].Get();
      if (b && Distance(b->transform()->position(), from) < 60) continue;
      // Spread over the sky astern, above the enemies, so they fly on without a hit.
      float a = (float(i) / kPlayerBullets - 0.5f) * 1.6f;
      Vector3 dir = glm::normalize(Vector3(std::sin(a), 0.45f + 0.02f * float(i % 5), std::cos(a)));
      if (!b) {
        b = Instantiate(bullet, from, QuaternionLookRotation(dir));
        bullets_[i] = b;
      } else {
        b->transform()->SetPositionAndRotation(from, QuaternionLookRotation(dir));
      }
      if (auto* rb = b->GetComponent<Rigidbody>()) rb->SetVelocity(dir * speed);
    }
  }

 private:
  std::vector<Ref<GameObject>> bullets_;
};

// One more unit from the spawner's templates at one of its spawn points, set up as the
// spawner sets up its own (under the spawner, reporting to it, a gunman of drawn skill).
void SpawnUnit(GamePlay& level, int index) {
  if (level.AI_Unit.empty() || level.SpawnPoint.empty()) return;
  const Template& unit = level.AI_Unit[std::size_t(index) % level.AI_Unit.size()];
  GameObject* at = level.SpawnPoint[std::size_t(index) % level.SpawnPoint.size()].Get();
  if (!at) return;
  Vector3 p = at->transform()->position();
  GameObject* copy = Instantiate(unit, {p.x, 0.1f, p.z}, at->transform()->rotation());
  if (!copy) return;
  copy->transform()->SetParent(level.transform(), true);
  if (auto* boat = copy->GetComponent<AI_BoatController>()) boat->GamePlayRef = level.gameObject();
  if (auto* gunman = copy->GetComponentInChildren<AI_Controller>()) gunman->SmartAI = GamePlay::RandomBool();
}

// A fresh engine on the virtual clock with the framework as a new process has it and all
// the game's content registered.
std::unique_ptr<Harness> FreshGame(EngineDef def) {
  Log::SetEchoToStderr(false);
  ResetFrameworkState();
  auto h = std::make_unique<Harness>(def);
  InputSystem::Get();
  content::RegisterAll();
  return h;
}


// Seeds whose level brings its unit count that are passed over before the one played:
// BENCH_FIGHT_SEED_SKIP (default 0, the first). The fights are chaotic; the spread over a
// few of them says more about a change than one fight does.
int SeedsToSkip() {
  const char* v = std::getenv("BENCH_FIGHT_SEED_SKIP");
  return v ? std::max(0, std::atoi(v)) : 0;
}

}  // namespace

int UnitsOfLevel(int level) { return level < 10 ? level : 11; }

int LiveUnits() {
  int n = 0;
  for (GameObject* boat : GameObject::FindGameObjectsWithTag("Enemy Boat"))
    if (auto* c = boat->GetComponent<AI_BoatController>(); c && c->enabled()) ++n;
  return n;
}

std::unique_ptr<Harness> LevelFight(benchmark::State& state, int level) {
  const int units = UnitsOfLevel(level);
  // The first seed whose level brings that many units (the count is drawn at the restart),
  // or a later one (SeedsToSkip).
  std::unique_ptr<Harness> h;
  int skip = SeedsToSkip();
  for (std::uint32_t seed = 1; seed < 200; ++seed) {
    h.reset();
    h = FreshGame(EngineDef{.realStepSeconds = 0.02, .randomSeed = seed});  // one physics step a frame
    h->engine().LoadSceneNow(static_cast<int>(Scenes::GamePlay));
    h->Step();
    LevelDriver::StartLevel(level);
    h->Step();
    if (LevelDriver::Level() && LevelDriver::Level()->NumOfAIUnit == units && skip-- == 0) break;
  }
  if (!LevelDriver::Level() || LevelDriver::Level()->NumOfAIUnit != units) {
    state.SkipWithError("no seed gives the level its unit count");
    return nullptr;
  }
  // Fire released: the gunner stays in cover, so nobody dies while every unit comes in
  // (one each 4 to 7 s) and takes its lane.
  LevelDriver::HoldFire(false);
  LevelDriver::SetAssist(true);
  double end = Time::time + 120;
  while (Time::time < end && LiveUnits() < units) h->Step();
  h->RunSeconds(8);  // the last one crosses and turns
  if (LiveUnits() != units) {
    state.SkipWithError("the fight did not reach all its live units");
    return nullptr;
  }
  auto* stream = GameObject::Create("Bullet Stream")->AddComponent<BulletStream>();
  if (const Template* t = Resources::LoadTemplate(content::gameplay::kPlayerBulletPath)) stream->bullet = *t;
  h->RunSeconds(1);
  return h;
}

std::unique_ptr<Harness> UnitFight(benchmark::State& state, int units) {
  std::unique_ptr<Harness> h = LevelFight(state, 10);
  if (!h) return nullptr;
  GamePlay* level = LevelDriver::Level();
  for (int i = UnitsOfLevel(10); i < units; ++i) {
    SpawnUnit(*level, i);
    h->RunSeconds(0.5);
  }
  h->RunSeconds(8);
  if (LiveUnits() != units) {
    state.SkipWithError("the fight did not reach its live units");
    return nullptr;
  }
  return h;
}

std::unique_ptr<Harness> MainMenu(benchmark::State& state) {
  std::unique_ptr<Harness> h = FreshGame(EngineDef{.randomSeed = 7});
  GameManager::Instance().InitializeGame();
  h->engine().LoadSceneNow(static_cast<int>(Scenes::MainMenu));
  if (!h->StepUntil(MainMenuInteractive, 600)) {
    state.SkipWithError("the main menu did not settle");
    return nullptr;
  }
  return h;
}

bool MainMenuInteractive() {
  return boatgame::AutoPilot::Current() == boatgame::AutoPilot::Screen::MainMenu && boatgame::AutoPilot::Settled();
}
bool PlayerSelectionInteractive() {
  return boatgame::AutoPilot::Current() == boatgame::AutoPilot::Screen::PlayerSelection &&
         boatgame::AutoPilot::Settled();
}

}  // namespace bench
