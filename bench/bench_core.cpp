// The engine's own cost per frame: the frame driver walking components, and the
// routine scheduler resuming suspended routines.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/headless/Harness.h"

namespace {

class Tick : public engine::Component {
 public:
  int n = 0;

 protected:
  void OnUpdate() override { ++n; }
  void OnLateUpdate() override { ++n; }
  void OnPhysicsStep() override { ++n; }
};

// One frame of 1,000 objects with 3 components each (real step 0.02: one physics step a frame).
void BM_FrameThousandObjects(benchmark::State& state) {
  engine::Log::SetEchoToStderr(false);
  engine::Harness h(engine::EngineDef{.realStepSeconds = 0.02});
  for (int i = 0; i < 1000; ++i) {
    engine::GameObject* o = engine::GameObject::Create("Object");
    for (int c = 0; c < 3; ++c) o->AddComponent<Tick>();
  }
  h.Step();
  for (auto _ : state) h.engine().RunFrame();
  state.counters["components"] = 3000;
}
BENCHMARK(BM_FrameThousandObjects)->Unit(benchmark::kMicrosecond);

engine::Routine Waiting(int* n) {
  while (true) {
    ++*n;
    co_await engine::NextFrame();
  }
}

class Host : public engine::Component {};

// One frame in which 10,000 suspended routines resume once each.
void BM_ResumeTenThousandRoutines(benchmark::State& state) {
  engine::Log::SetEchoToStderr(false);
  engine::Harness h;
  auto* host = engine::GameObject::Create("Host")->AddComponent<Host>();
  int n = 0;
  for (int i = 0; i < 10000; ++i) host->StartRoutine(Waiting(&n));
  h.Step();
  for (auto _ : state) h.engine().RunFrame();
  state.counters["routines"] = 10000;
}
BENCHMARK(BM_ResumeTenThousandRoutines)->Unit(benchmark::kMicrosecond);

// An empty frame: the fixed cost of the driver.
void BM_EmptyFrame(benchmark::State& state) {
  engine::Log::SetEchoToStderr(false);
  engine::Harness h;
  for (auto _ : state) h.engine().RunFrame();
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
