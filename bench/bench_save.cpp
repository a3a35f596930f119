// The progress file: one save and one load of a record with 50 characters, as the coin
// store does when it unlocks one (save) and the next start does (load and digest check).
#include <benchmark/benchmark.h>

#include "engine/core/Log.h"
#include "engine/headless/Harness.h"
#include "game/core/GameManager.h"
#include "game/core/SaveData.h"

namespace {

void FillRecord(int characters) {
  SaveData::Instance = std::make_unique<SaveData>();
  SaveData& r = *SaveData::Instance;
  r.Level = 37;
  r.SubLevel = 2;
  r.Coins = 125430;
  r.MusicVolume = 0.8;
  for (int i = 0; i < characters; ++i) r.PlayersData.emplace_back(i % 3 == 0);
}

void BM_SaveLoadRoundTrip(benchmark::State& state) {
  engine::Log::SetEchoToStderr(false);
  ResetFrameworkState();
  engine::Harness harness;
  FillRecord(int(state.range(0)));
  for (auto _ : state) {
    LMR_SaveSystem::SaveProgress();
    LMR_SaveSystem::LoadProgress();
  }
  if (SaveData::Instance->PlayersData.size() != std::size_t(state.range(0))) state.SkipWithError("progress was reset");
  ResetFrameworkState();
}
BENCHMARK(BM_SaveLoadRoundTrip)->Arg(50)->Unit(benchmark::kMicrosecond);

// The canonical text and its digest alone (what every save and load computes).
void BM_CanonicalDigest(benchmark::State& state) {
  engine::Log::SetEchoToStderr(false);
  ResetFrameworkState();
  engine::Harness harness;
  FillRecord(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(LMR_SaveSystem::HashGenerator(LMR_SaveSystem::SaveObjectJSON()));
  ResetFrameworkState();
}
BENCHMARK(BM_CanonicalDigest)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
