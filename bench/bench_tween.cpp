// The tween system's cost per frame headless: 200 tweens running at once on UI images and
// transforms (alpha, colour, fill, position, scale), and the heap allocations a frame makes
// in that steady state (the goal is none).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/AllocationCounter.h"
#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"

namespace {

using namespace engine;

void BM_TweenFrame200Running(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  Harness h;
  for (int i = 0; i < 40; ++i) {
    auto* image = GameObject::Create("Image" + std::to_string(i))->AddComponent<Image>();
    Transform* t = image->transform();
    // Long enough to outlast the run; looping back and forth is the game's business.
    Tween::Alpha(image, 0).Over(1e6f).Play();
    Tween::ColorTo(image, {0, 0, 1, 1}).Over(1e6f).Using(Ease::InOutCubic).Play();
    Tween::FillAmount(image, 0).Over(1e6f).InRealTime().Play();
    Tween::LocalPosition(t, {100, 200, 0}).Over(1e6f).Using(Ease::OutBack).Play();
    Tween::LocalScale(t, {2, 2, 2}).Over(1e6f).Play();
  }
  h.Step(2);
  TweenSystem& tweens = TweenSystem::Get();
  const std::uint64_t before = bench::AllocationCount();
  long frames = 0;
  for (auto _ : state) {
    tweens.Animate(Time::deltaTime);
    ++frames;
  }
  state.counters["allocations/frame"] = double(bench::AllocationCount() - before) / double(frames ? frames : 1);
  state.counters["running"] = tweens.ActiveCount();
}
BENCHMARK(BM_TweenFrame200Running);

}  // namespace
BENCHMARK_MAIN();
