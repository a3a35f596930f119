// boatgame --headless --autoplay against a backend and a consent-lookup service on
// 127.0.0.1 started here: the log shows the consent lookup, the ad-id fetch and the
// ad network's start in this order, and analytics.jsonl holds the run's scene, level
// start and level result events. With a house-ad catalogue from the backend and its
// creatives in the cache, the first rotated placement shows a real house interstitial.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/HttpTestServer.h"
#include "tests/support/TestMedia.h"

extern char** environ;

namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the game with these arguments, its log (stderr) into `logFile`; the exit status.
int RunGame(const std::vector<std::string>& args, const std::filesystem::path& logFile) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 2, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MediationRun, AnAutoplayRunStartsTheAdsInOrderAndReportsItsLevelsToAnalytics) {
  testsupport::HttpTestServer server;
  server.Reply("GET", "/", {200, "ok"});  // the start-up's network probe
  server.Reply("GET", "/getconfig/pubvendors", {200, R"({"is_request_in_eea_or_unknown": false})", "application/json"});
  server.Reply("POST", "/qn/fetchServerAdIds.php",
               {.body = std::string(R"({"Data":[{"Platform":"Google","BannerSize":4,"BannerPosition":2,"AdTimer":20}]})") +
                        "\n" + R"({"Data":[{"Platform":"Google","Network":"ISKey","AdKey":"run-key"},)" +
                        R"({"Platform":"Google","Network":"GAGameKey","AdKey":"run-game"},)" +
                        R"({"Platform":"Google","Network":"GASecretKey","AdKey":"run-secret"},)" +
                        R"({"Platform":"Google","Network":"FBAppId","AdKey":"run-social"}]})"});
  const std::filesystem::path data = std::filesystem::path(BOATGAME_TEST_WORK) / "mediation-run-data";
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  const std::filesystem::path logFile = data.parent_path() / "mediation-run.log";
  ASSERT_EQ(RunGame({BOATGAME_EXE, "--headless", "--autoplay", "--seed", "2", "--seconds", "60", "--backend",
                     server.Url(""), "--data-dir", data.string()},
                    logFile),
            0);
  const std::string log = ReadAll(logFile);
  std::size_t at = 0;
  for (const char* step : {"Orvanta: Region Status : NotInEEA", "Orvanta: Fetching mediation data from server !",
                           "Orvanta: Mediation data fetched from server !", "AdNetwork: starting with the application key",
                           "AdNetwork: started", "Autoplay clicks GameWinNextButton"}) {
    const std::size_t found = log.find(step, at);
    ASSERT_NE(found, std::string::npos) << "the log lacks '" << step << "' after position " << at << ":\n" << log;
    at = found;
  }
  EXPECT_EQ(server.Count("/getconfig/pubvendors"), 1);
  EXPECT_EQ(server.Count("/qn/fetchServerAdIds.php"), 1);

  std::vector<std::vector<std::string>> progression;
  std::ifstream in(data / "analytics.jsonl");
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json j = nlohmann::json::parse(line);
    if (j.at("call") == "AddProgressionEvent") progression.push_back(j.at("args").get<std::vector<std::string>>());
  }
  auto has = [&](std::vector<std::string> event) {
    return std::find(progression.begin(), progression.end(), event) != progression.end();
  };
  // Events reported before the wrapper is initialised (the first level may start while
  // the ad ids are still on their way) are dropped; every later level reports its start,
  // its scene and its result.
  EXPECT_TRUE(has({"Start", "MainMenu"})) << "the main menu's scene";
  int reported = 0;
  for (int level = 1; level <= 10; ++level) {
    const std::string n = std::to_string(level);
    if (has({"Start", n}) && has({"Start", "GamePlay", n}) && (has({"Complete", n}) || has({"Fail", n}))) ++reported;
  }
  EXPECT_GE(reported, 1) << "a level's start, scene and result";
  EXPECT_TRUE(ReadAll(data / "adnetwork.jsonl").find(R"("call":"Init","args":["run-key"])") != std::string::npos);
}

// The first placement that may show a house ad shows the house interstitial of the one
// promoted project: its creatives already in the cache (no download), its display
// reported to analytics, the banner hidden for it, and the autopilot closing it and
// playing on.
TEST(MediationRun, AnAutoplayRunShowsAHouseInterstitialFromTheCache) {
  testsupport::HttpTestServer server;
  server.Reply("GET", "/", {200, "ok"});
  server.Reply("GET", "/getconfig/pubvendors", {200, R"({"is_request_in_eea_or_unknown": false})", "application/json"});
  server.Reply("POST", "/qn/fetchServerAdIds.php",
               {.body = std::string(R"({"Data":[{"Platform":"Google","BannerSize":4,"BannerPosition":2,"AdTimer":1}]})") +
                        "\n" + R"({"Data":[{"Platform":"Google","Network":"ISKey","AdKey":"run-key"},)" +
                        R"({"Platform":"Google","Network":"GAGameKey","AdKey":"run-game"},)" +
                        R"({"Platform":"Google","Network":"GASecretKey","AdKey":"run-secret"}]})"});
  server.Reply("POST", "/vantorads/scripts/fetchcpproject.php",
               {200, R"({"Data":[{"Id":77}]})"
                     "\n"
                     R"({"Data":[{"Project":77,"PromoMessage":"Sail the storm coast!"}]})"});
  server.Reply("POST", "/vantorads/scripts/fetchcpadurl.php",
               {200, R"({"Data":[)"
                     R"({"Name":"Storm Coast","Project":77,"AdType":1,"FileLink":"77/icon.png","DownloadLink":"https://store.example/storm"},)"
                     R"({"Name":"Storm Coast","Project":77,"AdType":2,"FileLink":"77/wide.png","DownloadLink":"https://store.example/storm"}]})"});
  const std::filesystem::path data = std::filesystem::path(BOATGAME_TEST_WORK) / "house-run-data";
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data / "77");
  ASSERT_TRUE(testsupport::WritePng(data / "77/icon.png", 128, 128, {220, 60, 40, 255}));
  ASSERT_TRUE(testsupport::WritePng(data / "77/wide.png", 800, 450, {30, 120, 200, 255}));
  const std::filesystem::path logFile = data.parent_path() / "house-run.log";
  ASSERT_EQ(RunGame({BOATGAME_EXE, "--headless", "--autoplay", "--seed", "2", "--seconds", "330", "--backend",
                     server.Url(""), "--data-dir", data.string()},
                    logFile),
            0);
  // The rotation's first placement comes while the pacing gate is still closed and goes
  // to the network; the sixth is the next house ad.
  const std::string log = ReadAll(logFile);
  std::size_t at = 0;
  for (const char* step : {"Orvanta: Cannot show crosspromo interstitial before 30 seconds !",
                           "Orvanta: GameAnalytics: VantorAds [INTERSTITIAL] : Displayed -> Application Name : Storm Coast",
                           "Lumora: Hide Banner Called ---------->",
                           "Lumora: Show CrossPromo Interstitial Called ----------> Placement Name : ",
                           "Autoplay clicks CloseBtn", "GameAnalytics: Level Start -> Level : "}) {
    const std::size_t found = log.find(step, at);
    ASSERT_NE(found, std::string::npos) << "the log lacks '" << step << "' after position " << at << ":\n" << log;
    at = found;
  }
  EXPECT_EQ(server.Count("/vantorads/scripts/fetchcpproject.php"), 1);
  EXPECT_EQ(server.Count("/vantorads/scripts/fetchcpadurl.php"), 1);
  EXPECT_EQ(server.Count("/vantorads/ads/77/icon.png") + server.Count("/vantorads/ads/77/wide.png"), 0)
      << "the cached creatives are fresh";

  int displayed = 0;
  std::ifstream in(data / "analytics.jsonl");
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json j = nlohmann::json::parse(line);
    if (j.at("call") == "AddAdEvent" && line.find("vantoradinterstitial") != std::string::npos &&
        line.find("Storm Coast") != std::string::npos)
      ++displayed;
  }
  EXPECT_GE(displayed, 1) << "the display reaches analytics with the ad type and the project's name";
}

}  // namespace
