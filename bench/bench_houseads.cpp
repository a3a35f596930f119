// The house-ad engine: reading and importing the start-up replies of a catalogue of 1,000
// promoted projects with 10 creatives each, one request of each format when every file
// is fresh in the cache (what the game does after each show), and the whole start-up
// against a backend on 127.0.0.1 (cpp-httplib, an ephemeral port) with every creative
// fresh in the cache: from Initialize to all seven formats ready.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/HouseAdReplies.h"
#include "engine/core/Log.h"
#include "engine/headless/Harness.h"
#include "game/core/GameManager.h"
#include "game/core/LMRSettings.h"
#include "game/core/QNSettings.h"
#include "game/core/SharedUtils.h"
#include "game/houseads/VantorAds.h"

namespace {

constexpr int kProjects = 1000;

// Two promo messages a project, ten creatives each.
using Replies = bench::HouseAdReplies;
Replies MakeReplies(int projects = kProjects) { return bench::MakeHouseAdReplies(projects, 2); }

VantorAds* NewEngine() {
  engine::GameObject* quillon = engine::GameObject::Create("Quillon");
  return quillon->AddComponent<VantorAds>();
}

// Every creative of the imported catalogue written into the cache now: all fresh.
void WriteEveryCreative(const VantorAds& ads) {
  for (const AdData& project : ads.adData) {
    std::vector<std::string> links = project.interstitialFileLink;
    links.insert(links.end(), project.videoFileLink.begin(), project.videoFileLink.end());
    links.insert(links.end(), project.interstitialVideoLink.begin(), project.interstitialVideoLink.end());
    links.push_back(*project.iconFileLink);
    for (const std::string& link : links) {
      const std::filesystem::path path = VantorAds::CacheRoot() / link;
      std::filesystem::create_directories(path.parent_path());
      std::ofstream(path) << "creative";
    }
  }
}

// Both replies read, the records and lists built and shuffled, as the start-up does.
bool Import(VantorAds& ads, const Replies& replies) {
  std::string why;
  auto catalogue = VantorAds::ReadCatalogue(replies.catalogue, why);
  auto creatives = VantorAds::ReadCreativeList(replies.creatives, why);
  if (!catalogue || !creatives) return false;
  ads.projects = catalogue->projects;
  ads.ImportCreativeList(catalogue->projects, *creatives, catalogue->promoTexts);
  ads.isInitialized = true;
  ads.ShuffleAdCounters();
  return true;
}

void BM_ImportCatalogueAndCreativeLists(benchmark::State& state) {
  engine::Log::SetEchoToStderr(false);
  ResetFrameworkState();
  engine::Harness harness;
  const Replies replies = MakeReplies();
  for (auto _ : state) {
    state.PauseTiming();
    VantorAds* ads = NewEngine();
    state.ResumeTiming();
    if (!Import(*ads, replies)) state.SkipWithError("the replies did not read");
    benchmark::DoNotOptimize(ads->adData.data());
    state.PauseTiming();
    if (ads->adData.size() != kProjects || ads->NativeVideoAds.size() != kProjects) state.SkipWithError("import");
    engine::DestroyImmediate(ads->gameObject());
    harness.Step();
    state.ResumeTiming();
  }
  state.counters["reply_bytes"] = double(replies.catalogue.size() + replies.creatives.size());
  ResetFrameworkState();
}
BENCHMARK(BM_ImportCatalogueAndCreativeLists)->Unit(benchmark::kMillisecond);

// The records and lists alone, from replies already read.
void BM_ImportOnly(benchmark::State& state) {
  engine::Log::SetEchoToStderr(false);
  ResetFrameworkState();
  engine::Harness harness;
  const Replies replies = MakeReplies();
  std::string why;
  auto catalogue = VantorAds::ReadCatalogue(replies.catalogue, why);
  auto creatives = VantorAds::ReadCreativeList(replies.creatives, why);
  if (!catalogue || !creatives) state.SkipWithError("the replies did not read");
  VantorAds* ads = NewEngine();
  for (auto _ : state) {
    state.PauseTiming();
    ads->adData.clear();
    for (auto* list : {&ads->IconAds, &ads->BannerAds, &ads->InterstitialAds, &ads->InterstitialVideoAds,
                       &ads->VideoAds, &ads->NativeAds, &ads->NativeVideoAds})
      list->clear();
    state.ResumeTiming();
    ads->ImportCreativeList(catalogue->projects, *creatives, catalogue->promoTexts);
    benchmark::DoNotOptimize(ads->adData.data());
  }
  ResetFrameworkState();
}
BENCHMARK(BM_ImportOnly)->Unit(benchmark::kMillisecond);

// One request of the format (an AdTypes value) with all its files fresh: ready at once.
void BM_RequestWithEveryFileFresh(benchmark::State& state) {
  engine::Log::SetEchoToStderr(false);
  ResetFrameworkState();
  engine::Harness harness;
  const Replies replies = MakeReplies();
  VantorAds* ads = NewEngine();
  if (!Import(*ads, replies)) state.SkipWithError("the replies did not read");
  WriteEveryCreative(*ads);
  const auto type = static_cast<AdTypes>(state.range(0));
  void (VantorAds::*request)() = nullptr;
  bool VantorAds::*ready = nullptr;
  switch (type) {
    case AdTypes::ICON: request = &VantorAds::RequestIconAd, ready = &VantorAds::isIconAdReady; break;
    case AdTypes::BANNER: request = &VantorAds::RequestBanneAd, ready = &VantorAds::isBannerAdReady; break;
    case AdTypes::INTERSTITIAL:
      request = &VantorAds::RequestInterstitialAd, ready = &VantorAds::isInterstitialAdReady;
      break;
    case AdTypes::INTERSTITIALVIDEO:
      request = &VantorAds::RequestInterstitialVideoAd, ready = &VantorAds::isInterstitialVideoAdReady;
      break;
    case AdTypes::VIDEO: request = &VantorAds::RequestVideoAd, ready = &VantorAds::isVideoAdReady; break;
    case AdTypes::NATIVE: request = &VantorAds::RequestNativeAd, ready = &VantorAds::isNativeAdReady; break;
    default: request = &VantorAds::RequestNativeVideoAd, ready = &VantorAds::isNativeVideoAdReady; break;
  }
  state.SetLabel(EnumName(type));
  for (auto _ : state) {
    (ads->*request)();
    if (!(ads->*ready)) {
      state.SkipWithError("the request was not ready at once");
      break;
    }
  }
  ResetFrameworkState();
}
BENCHMARK(BM_RequestWithEveryFileFresh)
    ->Arg(int(AdTypes::ICON))
    ->Arg(int(AdTypes::BANNER))
    ->Arg(int(AdTypes::INTERSTITIAL))
    ->Arg(int(AdTypes::INTERSTITIALVIDEO))
    ->Arg(int(AdTypes::VIDEO))
    ->Arg(int(AdTypes::NATIVE))
    ->Arg(int(AdTypes::NATIVEVIDEO))
    ->Unit(benchmark::kMicrosecond);

bool EveryFormatReady(const VantorAds& ads) {
  return ads.isIconAdReady && ads.isBannerAdReady && ads.isInterstitialAdReady && ads.isInterstitialVideoAdReady &&
         ads.isVideoAdReady && ads.isNativeAdReady && ads.isNativeVideoAdReady;
}

// The start-up as the game runs it: the catalogue and creative-list posts answered by a
// backend on the loopback interface, the import, the clean-up of the cache folder and a
// request of each of the seven formats, every file of which is fresh in the cache, until
// all seven are ready. Frames run on the virtual clock, so the figure is the replies'
// round trips and the engine's own work.
void BM_HouseAdStartUp(benchmark::State& state) {
  engine::Log::SetEchoToStderr(false);
  ResetFrameworkState();
  const int projects = int(state.range(0));
  const Replies replies = MakeReplies(projects);
  httplib::Server backend;
  // As a production server answers: without Nagle's wait, which against the client's
  // delayed acknowledgement holds every two-part reply back by some 40 ms on loopback.
  backend.set_tcp_nodelay(true);
  backend.Post("/vantorads/scripts/fetchcpproject.php", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(replies.catalogue, "text/plain");
  });
  backend.Post("/vantorads/scripts/fetchcpadurl.php", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(replies.creatives, "text/plain");
  });
  // Nothing is downloaded when every file is fresh: a download is a fault of the set-up.
  int downloads = 0;
  backend.Get(R"(/vantorads/ads/.*)", [&](const httplib::Request&, httplib::Response& res) {
    ++downloads;
    res.status = 404;
  });
  const int port = backend.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { backend.listen_after_bind(); });
  while (!backend.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  {
    engine::Harness harness;
    SharedUtils::ProjectID = 42;
    SharedUtils::Signature = "bench-signature";
    LMRSettings::Instance().BackendURL = "http://127.0.0.1:" + std::to_string(port);
    QNSettings& q = QNSettings::Instance();
    q.enableIconAd = q.enableBannerAd = q.enableInterstitialAd = q.enableIntersitialVideoAd = q.enableVideoAd =
        q.enableNativeAd = q.enableNativeVideoAd = true;
    {
      VantorAds* ads = NewEngine();
      if (!Import(*ads, replies)) state.SkipWithError("the replies did not read");
      WriteEveryCreative(*ads);
      engine::DestroyImmediate(ads->gameObject());
    }
    for (auto _ : state) {
      state.PauseTiming();
      VantorAds* ads = NewEngine();
      state.ResumeTiming();
      ads->Initialize();
      const bool ready = harness.StepUntil([&] { return EveryFormatReady(*ads); }, 10'000'000);
      state.PauseTiming();
      if (!ready || ads->adData.size() != std::size_t(projects)) {
        state.SkipWithError("the start-up did not make every format ready");
        break;
      }
      VantorAds::OnAdsInitialized().Clear();
      VantorAds::OnVideoAdReady().Clear();
      engine::DestroyImmediate(ads->gameObject());
      harness.Step();
      state.ResumeTiming();
    }
    if (downloads) state.SkipWithError("a creative was downloaded although every file was fresh");
    state.counters["reply_bytes"] = double(replies.catalogue.size() + replies.creatives.size());
    state.SetLabel(std::to_string(projects) + " projects, 10 creatives each");
  }
  backend.stop();
  serving.join();
  ResetFrameworkState();
}
BENCHMARK(BM_HouseAdStartUp)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
