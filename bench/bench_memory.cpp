// Peak resident memory of the whole headless game with house ads and a house-ad video:
// ten minutes of the game from the splash played by the automatic player on the virtual
// clock (as `boatgame --headless --autoplay` plays it), against a backend on 127.0.0.1
// (cpp-httplib, an ephemeral port, in a child process) that answers the network probe, the consent lookup,
// the ad ids, the house-ad catalogue and creative list and serves the creatives; once the
// house-ad video is in the cache it plays full-screen over the game for 30 s, as its view
// shows it. The only benchmark of its program, so the process' high-water mark is its own.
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
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "app/AutoPilot.h"
#include "bench/MotionClip.h"
#include "content/Content.h"
#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "engine/input/Input.h"
#include "engine/ui/UiBuild.h"
#include "engine/video/VideoPlayer.h"
#include "game/core/GameManager.h"
#include "game/core/LMRSettings.h"
#include "game/core/SharedUtils.h"
#include "game/houseads/VantorAds.h"
#include "sdks/nativekit/NativeKit.h"

namespace {

using namespace engine;

constexpr int kProjects = 20;
constexpr double kRunSeconds = 600, kVideoSeconds = 30;

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The backend's two house-ad replies: per project an icon, four images, two videos and
// three interstitial videos.
std::string Catalogue() {
  nlohmann::json ids = nlohmann::json::array(), promo = nlohmann::json::array();
  for (int p = 1; p <= kProjects; ++p) {
    ids.push_back({{"Id", p}});
    promo.push_back({{"Project", p}, {"PromoMessage", "Play app " + std::to_string(p) + " now!"}});
  }
  return nlohmann::json{{"Data", ids}}.dump() + "\n" + nlohmann::json{{"Data", promo}}.dump();
}
std::string CreativeList() {
  nlohmann::json data = nlohmann::json::array();
  auto entry = [&](int project, AdTypes type, const std::string& file) {
    data.push_back({{"Name", "App " + std::to_string(project)},
                    {"Project", project},
                    {"AdType", static_cast<int>(type)},
                    {"FileLink", std::to_string(project) + "/" + file},
                    {"DownloadLink", "https://store.example/app" + std::to_string(project)}});
  };
  for (int p = 1; p <= kProjects; ++p) {
    entry(p, AdTypes::ICON, "icon.png");
    for (int i = 0; i < 4; ++i) entry(p, AdTypes::INTERSTITIAL, "image" + std::to_string(i) + ".png");
    for (int i = 0; i < 2; ++i) entry(p, AdTypes::VIDEO, "video" + std::to_string(i) + ".mp4");
    for (int i = 0; i < 3; ++i) entry(p, AdTypes::INTERSTITIALVIDEO, "iv" + std::to_string(i) + ".mp4");
  }
  return nlohmann::json{{"Data", data}}.dump();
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

// The backend, in a child process of its own so that neither the clip's encoder nor the
// server's replies count in the game's memory: encodes the clip, answers on 127.0.0.1 on
// an ephemeral port, writes the port to `portOut` (0 when it could not start) and serves
// until it is stopped.
[[noreturn]] void RunBackend(int portOut) {
  int port = 0;
  std::string clip;
  try {
    const std::filesystem::path dir = MakeTempFolder("bench-memory-clip-");
    bench::WriteMotionClip(dir / "clip720.mp4");
    clip = FileText(dir / "clip720.mp4");
    std::filesystem::remove_all(dir);
  } catch (...) {
    clip.clear();
  }
  const std::string image(128 * 1024, '\x5a');  // an image creative's size; shows decode them, requests do not
  const std::string catalogue = Catalogue(), creatives = CreativeList();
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
    const bool video = req.path.size() > 4 && req.path.compare(req.path.size() - 4, 4, ".mp4") == 0;
    res.set_content(video ? clip : image, "application/octet-stream");
  });
  if (!clip.empty()) port = backend.bind_to_any_port("127.0.0.1");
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
  double videoPlayed = 0, peakBeforeVideo = 0;
  bool houseAdsReady = false;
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

    Ref<GameObject> canvas;
    VideoPlayer* player = nullptr;
    double videoEnd = 0;
    int loops = 0;
    while (Time::realtimeSinceStartup < kRunSeconds) {
      engine.RunFrame();
      // Web replies arrive on their own threads; give them a moment while the engine
      // waits on nothing else.
      if (!houseAdsReady) std::this_thread::yield();
      VantorAds* ads = HouseAds();
      if (!houseAdsReady && ads && ads->isVideoAdReady) {
        houseAdsReady = true;
        peakBeforeVideo = PeakResidentMiB();
        const AdData& shown = ads->adData[std::size_t(ads->VideoAds[std::size_t(ads->currentVideo)])];
        GameObject* view = ui::CreateCanvas("House Ad Video", 100);
        DontDestroyOnLoad(view);
        canvas = view;
        RawImage* screen = ui::CreateRawImage(view->transform(), "Video", ui::RectDef::Fill(), nullptr);
        player = view->AddComponent<VideoPlayer>();
        player->url = (VantorAds::CacheRoot() / shown.videoFileLink[std::size_t(shown.videoFileCounter)]).string();
        player->isLooping = true;
        player->useUnscaledTime = true;
        player->loopPointReached.Add({&loops, [&loops](VideoPlayer*) { ++loops; }});
        player->prepareCompleted.Add({screen, [screen](VideoPlayer* p) { screen->texture = p->targetTexture; }});
        player->Play();
        videoEnd = Time::realtimeSinceStartup + kVideoSeconds;
      }
      if (player && Time::realtimeSinceStartup >= videoEnd) {
        videoPlayed = loops * player->length() + player->time();
        if (!player->isPlaying()) state.SkipWithError("the house-ad video did not play");
        Destroy(canvas.Get());
        player = nullptr;
      }
    }
  }
  state.counters["peak_rss_mib"] = PeakResidentMiB();
  state.counters["peak_rss_before_video_mib"] = peakBeforeVideo;
  state.counters["video_s"] = videoPlayed;
  if (!houseAdsReady) state.SkipWithError("the house-ad video never became ready");
  stopServer();
  std::filesystem::remove_all(data);
  ResetFrameworkState();
}
BENCHMARK(BM_PeakMemoryOfTheHeadlessGame)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
