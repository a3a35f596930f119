// One headless frame of a level's fight in the real game scene (levels 1, 5 and 10, of
// 1, 5 and 11 enemy units) running alongside the player's boat (buoyancy, keel, distance
// bands, animated gunmen aiming and firing), the islands drifting past, the gunmen's
// bullets and 20 of the gunner's bullets in flight, the HUD with the aim assist's
// markers, the level flow and the spawner. The frame is everything but drawing: logic, one physics step with its
// collision callbacks, animation; there is no render device headless. A second fight
// brings 50 units (the level's 11 and 39 more from the spawner's own templates) to show
// what grows with their number. Each reports the heap allocations of a frame, over all
// frames and over the steady ones that made or freed no object.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/AllocationCounter.h"
#include "content/Content.h"
#include "content/gameplay/GameplayContent.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/GameManager.h"
#include "game/gameplay/AI_BoatController.h"
#include "game/gameplay/AI_Controller.h"
#include "game/gameplay/GamePlay.h"
#include "game/gameplay/LevelDriver.h"

namespace {

using namespace engine;

constexpr int kPlayerBullets = 20;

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

int LiveUnits() {
  int n = 0;
  for (GameObject* boat : GameObject::FindGameObjectsWithTag("Enemy Boat"))
    if (auto* c = boat->GetComponent<AI_BoatController>(); c && c->enabled()) ++n;
  return n;
}

// Units of a level's fight: one a level below 10, a drawn 6 to 12 from level 10 on (the
// benchmark takes a seed that draws 11).
int UnitsOfLevel(int level) { return level < 10 ? level : 11; }

// The fight of a level with all its units live and the gunner's bullet stream, or null
// after reporting why it could not be set up.
std::unique_ptr<Harness> LevelFight(benchmark::State& state, int level) {
  Log::SetEchoToStderr(false);
  const int units = UnitsOfLevel(level);
  // The first seed whose level brings that many units (the count is drawn at the restart).
  std::unique_ptr<Harness> h;
  for (std::uint32_t seed = 1; seed < 200; ++seed) {
    h.reset();
    ResetFrameworkState();
    h = std::make_unique<Harness>(EngineDef{.realStepSeconds = 0.02, .randomSeed = seed});  // one physics step a frame
    InputSystem::Get();
    content::RegisterAll();
    h->engine().LoadSceneNow(static_cast<int>(Scenes::GamePlay));
    h->Step();
    LevelDriver::StartLevel(level);
    h->Step();
    if (LevelDriver::Level() && LevelDriver::Level()->NumOfAIUnit == units) break;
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

// Runs the frames and reports the frame's counters: `allocations` per frame over all
// frames, `steady_allocations` per frame over the steady ones (frames that made or freed
// no object: no bullet fired or gone, no mark or unit added), `steady_frames` their share.
void MeasureFrames(benchmark::State& state, Harness& h) {
  std::uint64_t allocations = 0, steadyAllocations = 0, steadyFrames = 0;
  for (auto _ : state) {
    std::uint64_t made = Object::ConstructedCount(), freed = Object::FreedCount();
    std::uint64_t before = bench::AllocationCount();
    h.engine().RunFrame();
    std::uint64_t n = bench::AllocationCount() - before;
    allocations += n;
    if (Object::ConstructedCount() == made && Object::FreedCount() == freed) {
      ++steadyFrames;
      steadyAllocations += n;
    }
  }

  int enemyBullets = 0, islands = 0;
  for (const auto& o : h.engine().Objects()) {
    if (!o->IsAlive()) continue;
    enemyBullets += o->name() == "Enemy Bullet";
    for (std::string_view path : content::gameplay::kIslandPaths)
      islands += path.substr(path.rfind('/') + 1) == o->name();
  }
  state.counters["allocations"] = benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
  state.counters["steady_allocations"] = steadyFrames ? double(steadyAllocations) / double(steadyFrames) : 0.0;
  state.counters["steady_frames"] = benchmark::Counter(double(steadyFrames), benchmark::Counter::kAvgIterations);
  state.counters["units"] = LiveUnits();
  state.counters["islands"] = islands;
  state.counters["player_bullets"] = kPlayerBullets;
  state.counters["enemy_bullets_at_end"] = enemyBullets;
  state.counters["objects"] = double(h.engine().Objects().size());
}

// One frame of the fight of the level given as the argument.
void BM_LevelFightFrame(benchmark::State& state) {
  std::unique_ptr<Harness> h = LevelFight(state, int(state.range(0)));
  if (h) MeasureFrames(state, *h);
}

// The same fight grown to 50 units: the others come in two a second, alternating over
// the spawn points, and all have crossed and turned into the lanes before measuring.
void BM_FiftyUnitFightFrame(benchmark::State& state) {
  constexpr int kManyUnits = 50;
  std::unique_ptr<Harness> h = LevelFight(state, 10);
  if (!h) return;
  GamePlay* level = LevelDriver::Level();
  for (int i = UnitsOfLevel(10); i < kManyUnits; ++i) {
    SpawnUnit(*level, i);
    h->RunSeconds(0.5);
  }
  h->RunSeconds(8);
  if (LiveUnits() != kManyUnits) {
    state.SkipWithError("the fight did not reach 50 live units");
    return;
  }
  MeasureFrames(state, *h);
}

}  // namespace

BENCHMARK(BM_LevelFightFrame)->ArgName("level")->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond)->MinTime(3.0);
BENCHMARK(BM_FiftyUnitFightFrame)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

BENCHMARK_MAIN();
