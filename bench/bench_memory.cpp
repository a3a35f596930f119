// Peak resident memory of the whole headless game with house ads and their videos: ten
// minutes of the game from the splash played by the automatic player on the virtual clock
// (as `boatgame --headless --autoplay` plays it), against a backend on 127.0.0.1
// (cpp-httplib, an ephemeral port, in a child process) that answers the network probe,
// the consent lookup, the ad ids, the house-ad catalogue and creative list and serves
// the creatives: photo-like PNGs (a 256 x 256 icon, 1600 x 1200 images) and the
// benchmarks' 3 s 720p H.264 clip as every video. The game shows its house ads as it
// does (the main menu's video and card). The only benchmark of its program, so the
// process' high-water mark is its own. Built a second time as bench_memory_interstitial
// (BENCH_FORCE_INTERSTITIAL_VIDEOS), which also shows an interstitial house-ad video once
// a minute, as a game whose placements ask for them would: the automatic player's ten
// minutes meet none of their own.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/AutoPilot.h"
#include "bench/HouseAdReplies.h"
#include "bench/MotionClip.h"
#include "bench/PhotoPicture.h"
#include "content/Content.h"
#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "engine/input/Input.h"
#include "game/core/GameManager.h"
#include "game/core/LMRSettings.h"
#include "game/core/SharedUtils.h"
#include "game/houseads/VantorAds.h"
#include "sdks/nativekit/NativeKit.h"

namespace {

using namespace engine;

constexpr int kProjects = 20;
constexpr double kRunSeconds = 600;
#ifdef BENCH_FORCE_INTERSTITIAL_VIDEOS
constexpr bool kForceInterstitialVideos = true;
#else
constexpr bool kForceInterstitialVideos = false;
#endif
constexpr double kInterstitialVideoPeriod = 60;  // seconds

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The process' peak resident memory so far, in MiB.
double PeakResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

VantorAds* HouseAds() {
  GameObject* quillon = GameObject::Find("Quillon");
  return quillon ? quillon->GetComponent<VantorAds>() : nullptr;
}

// A picture with a photo's amount of detail (gradients under per-pixel noise), as PNG
// bytes; empty when it could not be written.
std::string Picture(const std::filesystem::path& dir, int width, int height) {
  const std::filesystem::path file = dir / "picture.png";
  if (!bench::WritePhotoPicture(file, width, height)) return {};
  return FileText(file);
}

// The backend, in a child process of its own so that neither the clip's encoder nor the
// server's replies count in the game's memory: encodes the clip, answers on 127.0.0.1 on
// an ephemeral port, writes the port to `portOut` (0 when it could not start) and serves
// until it is stopped.
[[noreturn]] void RunBackend(int portOut) {
  int port = 0;
  std::string clip, icon, image;
  try {
    const std::filesystem::path dir = MakeTempFolder("bench-memory-creatives-");
    bench::WriteMotionClip(dir / "clip720.mp4");
    clip = FileText(dir / "clip720.mp4");
    icon = Picture(dir, 256, 256);
    image = Picture(dir, 1600, 1200);
    std::filesystem::remove_all(dir);
  } catch (...) {
    clip.clear();
  }
  // The backend's two house-ad replies: one promo message a project, ten creatives each.
  const bench::HouseAdReplies replies = bench::MakeHouseAdReplies(kProjects, 1);
  const std::string &catalogue = replies.catalogue, &creatives = replies.creatives;
  httplib::Server backend;
  // As a production server answers: without Nagle's wait, which against the client's
  // delayed acknowledgement holds every two-part reply back by some 40 ms on loopback.
  backend.set_tcp_nodelay(true);
  backend.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  backend.Get("/getconfig/pubvendors", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"is_request_in_eea_or_unknown": false})", "application/json");
  });
  backend.Post("/qn/fetchServerAdIds.php", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(R"({"Data":[{"Platform":"Google","BannerSize":4,"BannerPosition":2,"AdTimer":20}]})") +
                        "\n" + R"({"Data":[{"Platform":"Google","Network":"ISKey","AdKey":"bench-key"}]})",
                    "text/plain");
  });
  backend.Post("/vantorads/scripts/fetchcpproject.php",
               [&](const httplib::Request&, httplib::Response& res) { res.set_content(catalogue, "text/plain"); });
  backend.Post("/vantorads/scripts/fetchcpadurl.php",
               [&](const httplib::Request&, httplib::Response& res) { res.set_content(creatives, "text/plain"); });
  backend.Get(R"(/vantorads/ads/.*)", [&](const httplib::Request& req, httplib::Response& res) {
    auto endsWith = [&](std::string_view end) {
      return req.path.size() >= end.size() && req.path.compare(req.path.size() - end.size(), end.size(), end) == 0;
    };
    if (endsWith(".mp4"))
      res.set_content(clip, "video/mp4");
    else
      res.set_content(endsWith("icon.png") ? icon : image, "image/png");
  });
  if (!clip.empty() && !icon.empty() && !image.empty()) port = backend.bind_to_any_port("127.0.0.1");
  if (write(portOut, &port, sizeof port) != sizeof port || port <= 0) _exit(1);
  close(portOut);
  backend.listen_after_bind();
  _exit(0);
}

void BM_PeakMemoryOfTheHeadlessGame(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    state.SkipWithError("no pipe");
    return;
  }
  const pid_t server = fork();
  if (server == 0) {
    close(pipeEnds[0]);
    RunBackend(pipeEnds[1]);
  }
  close(pipeEnds[1]);
  int port = 0;
  if (server < 0 || read(pipeEnds[0], &port, sizeof port) != sizeof port || port <= 0) port = 0;
  close(pipeEnds[0]);
  auto stopServer = [&] {
    if (server <= 0) return;
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
  };
  if (!port) {
    state.SkipWithError("the backend did not start");
    stopServer();
    return;
  }

  const std::filesystem::path data = MakeTempFolder("bench-memory-");
  double peakBeforeVideo = 0;
  int videoFrames = 0;         // frames with a house-ad video view up
  int interstitialVideos = 0;  // forced interstitial videos shown
  for (auto _ : state) {
    ResetFrameworkState();
    Engine engine(EngineDef{.virtualClock = true, .dataDir = data, .randomSeed = 7});
    nativekit::KitSettings& kit = nativekit::NativeKit::Settings();
    kit.permissionAnswer = nativekit::NotificationPermissionStatus::Authorized;
    kit.shareAnswer = nativekit::ShareSheetResult::Done;
    LMRSettings& settings = LMRSettings::Instance();
    settings.BackendURL = settings.ReachabilityProbeURL = settings.ConsentLookupURL =
        "http://127.0.0.1:" + std::to_string(port);
    InputSystem::Get();
    content::RegisterAll();
    engine.LoadSceneNow(static_cast<int>(Scenes::SplashScreen));
    GameManager::Instance().InitializeGame();
    boatgame::AutoPilot::Start([](const LevelReport&) {});
    double nextInterstitialVideo = kInterstitialVideoPeriod;
    while (Time::realtimeSinceStartup < kRunSeconds) {
      engine.RunFrame();
      VantorAds* ads = HouseAds();
      if (!ads || !ads->isInitialized) {
        // Web replies arrive on their own threads: a moment for them while the start-up waits.
        std::this_thread::yield();
        continue;
      }
      // Due once a minute; tried each frame until one is ready, the pacing lets it and no
      // other interstitial is up (the automatic player closes them).
      if (kForceInterstitialVideos && Time::realtimeSinceStartup >= nextInterstitialVideo &&
          ads->isInterstitialVideoAdReady && !ads->interstitialVideoView && !ads->interstitialView &&
          ads->ShowInterstitialVideoAd()) {
        ++interstitialVideos;
        nextInterstitialVideo = Time::realtimeSinceStartup + kInterstitialVideoPeriod;
      }
      if (ads->videoView || ads->interstitialVideoView || ads->nativeVideoView) {
        if (!videoFrames) peakBeforeVideo = PeakResidentMiB();
        ++videoFrames;
      }
    }
  }
  state.counters["peak_rss_mib"] = PeakResidentMiB();
  state.counters["peak_rss_before_video_mib"] = peakBeforeVideo;
  state.counters["video_frames"] = videoFrames;
  if (kForceInterstitialVideos) state.counters["interstitial_videos"] = interstitialVideos;
  if (!videoFrames) state.SkipWithError("no house-ad video was shown");
  if (kForceInterstitialVideos && !interstitialVideos) state.SkipWithError("no interstitial video was shown");
  stopServer();
  std::filesystem::remove_all(data);
  ResetFrameworkState();
}
BENCHMARK(BM_PeakMemoryOfTheHeadlessGame)
    ->Name(kForceInterstitialVideos ? "BM_PeakMemoryWithInterstitialVideos" : "BM_PeakMemoryOfTheHeadlessGame")
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
