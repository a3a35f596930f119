// Showing a house interstitial: the show reads the icon (256 x 256) and a 1600 x 1200 PNG
// from the creative cache, decodes both, builds a new view from the template and requests
// the next ad. Each iteration closes the view again outside the timing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "bench/PhotoPicture.h"
#include "content/houseads/HouseAdTemplates.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Resources.h"
#include "engine/headless/Harness.h"
#include "engine/render/Texture.h"
#include "game/core/GameManager.h"
#include "game/core/QNSettings.h"
#include "game/houseads/VantorAds.h"

namespace {


void BM_ShowInterstitialAd(benchmark::State& state) {
  engine::Log::SetEchoToStderr(false);
  ResetFrameworkState();
  {
    engine::Harness harness;
    content::houseads::RegisterTemplates();
    const std::filesystem::path cache = engine::Application::persistentDataPath();
    bench::WritePhotoPicture(cache / "5/icon.png", 256, 256);
    bench::WritePhotoPicture(cache / "5/image.png", 1600, 1200);

    auto* ads = engine::GameObject::Create("Quillon")->AddComponent<VantorAds>();
    ads->isInitialized = true;
    ads->interstitialTemplate =
        engine::Resources::LoadTemplate(content::houseads::TemplatePath(false, "InterstitialAd"));
    AdData project;
    project.project = 5;
    project.name = "Sky Racer";
    project.iconFileLink = "5/icon.png";
    project.interstitialFileLink = {"5/image.png"};
    project.interstitialFileCounter = 0;
    ads->adData.push_back(project);
    ads->InterstitialAds = {0};
    ads->currentInterstitial = 0;
    ads->isInterstitialAdReady = true;
    QNSettings::Instance().enableInterstitialAd = true;

    for (auto _ : state) {
      if (!ads->ShowInterstitialAd()) {
        state.SkipWithError("the interstitial was not shown");
        break;
      }
      state.PauseTiming();
      ads->DestroyAd(AdTypes::INTERSTITIAL);
      harness.Step();
      state.ResumeTiming();
    }
  }
  ResetFrameworkState();
}
BENCHMARK(BM_ShowInterstitialAd)->Unit(benchmark::kMillisecond);

// The parts of the show on their own: reading and decoding the large picture, and
// building the view from its template.
void BM_DecodeLargePicture(benchmark::State& state) {
  engine::Log::SetEchoToStderr(false);
  engine::Harness harness;
  const std::filesystem::path file = harness.dataDir() / "image.png";
  bench::WritePhotoPicture(file, 1600, 1200);
  state.counters["png_MB"] = double(std::filesystem::file_size(file)) / 1e6;
  for (auto _ : state) {
    engine::Result<std::string> bytes = engine::ReadFile(file, engine::FileKind::Picture);
    engine::Result<std::shared_ptr<engine::Picture>> picture = engine::DecodePicture(bytes->data(), bytes->size());
    benchmark::DoNotOptimize(engine::Texture::FromPicture(**picture));
  }
}
BENCHMARK(BM_DecodeLargePicture)->Unit(benchmark::kMillisecond);

void BM_BuildInterstitialView(benchmark::State& state) {
  engine::Log::SetEchoToStderr(false);
  engine::Harness harness;
  content::houseads::RegisterTemplates();
  const engine::Template* tmpl = engine::Resources::LoadTemplate(content::houseads::TemplatePath(false, "InterstitialAd"));
  for (auto _ : state) {
    engine::GameObject* view = engine::Instantiate(*tmpl);
    state.PauseTiming();
    engine::Destroy(view);
    harness.Step();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildInterstitialView)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
