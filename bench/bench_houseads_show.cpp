// Showing a house interstitial: the show reads the icon (256 x 256) and a 1600 x 1200 PNG
// from the creative cache, decodes both, builds a new view from the template and requests
// the next ad. Each iteration closes the view again outside the timing.
#include <benchmark/benchmark.h>
#include <stb_image_write.h>

#include <cstdint>
#include <filesystem>
#include <vector>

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

// A picture with a photo's amount of detail: gradients under per-pixel noise, so that
// the PNG is about as large as a real creative's.
void WritePicture(const std::filesystem::path& path, int width, int height) {
  std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
  std::uint32_t noise = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
      p[0] = std::uint8_t(x * 255 / width ^ (noise >> 30));
      p[1] = std::uint8_t(y * 255 / height ^ (noise >> 26 & 3));
      p[2] = std::uint8_t(128 + (noise >> 20 & 7));
      p[3] = 255;
    }
  std::filesystem::create_directories(path.parent_path());
  stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4);
}

void BM_ShowInterstitialAd(benchmark::State& state) {
  engine::Log::SetEchoToStderr(false);
  ResetFrameworkState();
  {
    engine::Harness harness;
    content::houseads::RegisterTemplates();
    const std::filesystem::path cache = engine::Application::persistentDataPath();
    WritePicture(cache / "5/icon.png", 256, 256);
    WritePicture(cache / "5/image.png", 1600, 1200);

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
  WritePicture(file, 1600, 1200);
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
