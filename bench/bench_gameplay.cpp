// One headless frame of a level's fight in the real game scene (levels 1, 5 and 10, of
// 1, 5 and 11 enemy units) running alongside the player's boat (buoyancy, keel, distance
// bands, animated gunmen aiming and firing), the islands drifting past, the gunmen's
// bullets and 20 of the gunner's bullets in flight, the HUD with the aim assist's
// markers, the level flow and the spawner. The frame is everything but drawing: logic, one
// physics step with its collision callbacks, animation; there is no render device
// headless. A second fight brings 25, 50 and 100 units (the level's 11 and more from the
// spawner's own templates) to show what grows with their number. Each reports the heap
// allocations of a frame, over all frames and over the steady ones that made or freed no
// object.
#include <benchmark/benchmark.h>

#include <string_view>

#include "bench/AllocationCounter.h"
#include "bench/GameFight.h"
#include "content/gameplay/GameplayContent.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace {

using namespace engine;
using bench::LiveUnits;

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
  state.counters["player_bullets"] = bench::kPlayerBullets;
  state.counters["enemy_bullets_at_end"] = enemyBullets;
  state.counters["objects"] = double(h.engine().Objects().size());
}

// One frame of the fight of the level given as the argument.
void BM_LevelFightFrame(benchmark::State& state) {
  std::unique_ptr<Harness> h = bench::LevelFight(state, int(state.range(0)));
  if (h) MeasureFrames(state, *h);
}

// The level-10 fight grown to the argument's number of units: the others come in two a
// second, alternating over the spawn points, and all have crossed and turned into the
// lanes before measuring.
void BM_UnitFightFrame(benchmark::State& state) {
  std::unique_ptr<Harness> h = bench::UnitFight(state, int(state.range(0)));
  if (h) MeasureFrames(state, *h);
}

}  // namespace

BENCHMARK(BM_LevelFightFrame)->ArgName("level")->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond)->MinTime(3.0);
BENCHMARK(BM_UnitFightFrame)->ArgName("units")->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

BENCHMARK_MAIN();
