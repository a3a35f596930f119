// The UI's cost per frame headless: laying out a screen of 300 widgets and hit-testing
// pointers against it, alone and as part of a whole frame that routes a click.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/headless/Harness.h"
#include "engine/input/Input.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTesting.h"

namespace {

using namespace engine;
using namespace engine::ui;

// A busy menu of 300 UI objects: 10 rounded panels, each with 9 images and 10 buttons
// with their labels (10 + 10 x (9 + 10 x 2) = 300).
void BuildMenu() {
  Transform* canvas = CreateCanvas("Canvas")->transform();
  for (int p = 0; p < 10; ++p) {
    float x = 0.05f + 0.09f * p;
    Image* panel = CreatePanel(canvas, "Panel" + std::to_string(p), {{x, 0.05f}, {x + 0.085f, 0.95f}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    Transform* t = panel->transform();
    for (int i = 0; i < 9; ++i)
      CreateImage(t, "Icon", RectDef::At({0.5f, 0.05f + 0.1f * i}, {60, 60}), Rgb(255, 200, 60), 30);
    for (int b = 0; b < 10; ++b)
      CreateButton(t, "Button" + std::to_string(p * 10 + b), RectDef::At({0.5f, 0.1f + 0.085f * b}, {150, 70}), "GO");
  }
}

void BM_UiLayoutAndHitTest300Widgets(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  Harness h;
  BuildMenu();
  h.Step();
  UiSystem& ui = UiSystem::Get();
  int found = 0;
  for (auto _ : state) {
    ui.Layout();
    // Sixteen pointers spread over the screen, as a frame with a few touches and moves.
    for (int i = 0; i < 16; ++i) {
      Vector2 p{40.0f + 77.0f * i, 30.0f + 41.0f * i};
      found += ui.HandlerAt(p) != nullptr;
    }
  }
  benchmark::DoNotOptimize(found);
  state.counters["widgets"] = ui.widgetCount();
  state.counters["hits/frame"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_UiLayoutAndHitTest300Widgets)->Unit(benchmark::kMicrosecond);

// A whole headless frame with the same menu, a click routed through the input system.
void BM_UiFrameWithAClick300Widgets(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  Harness h;
  BuildMenu();
  h.Step();
  int clicks = 0;
  GameObject::Find("Button42")->GetComponent<Button>()->onClick.AddListener(std::function<void()>([&] { ++clicks; }));
  Vector2 at = ScreenCenter("Button42").value();
  for (auto _ : state) {
    InputInjector::Click(at);
    h.engine().RunFrame();
  }
  if (clicks != int(state.iterations())) state.SkipWithError("a click did not reach its button");
  state.counters["widgets"] = UiSystem::Get().widgetCount();
}
BENCHMARK(BM_UiFrameWithAClick300Widgets)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
