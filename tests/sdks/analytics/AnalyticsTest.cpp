/*
 * Drives the static Analytics facade inside a headless engine and checks three views of its
 * traffic: the events that were sent, the in-memory record of calls, and the JSON-lines file in
 * the engine's data folder. Keys and the initialized state outlive a single test, so the fixture
 * resets them on both sides of each one. The call order that matters is keys first, then
 * Initialize, then events: an event that comes earlier is recorded but does not go out.
 */
#include "sdks/analytics/Analytics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/headless/Harness.h"
#include "tests/support/CallMatchers.h"

using analytics::AdAction;
using analytics::AdType;
using analytics::Analytics;
using analytics::ProgressionStatus;

namespace {

class AnalyticsTest : public ::testing::Test {
 protected:
  // The harness member is built before this body runs and destroyed after the destructor body, so
  // both resets happen while an engine exists.
  AnalyticsTest() { Analytics::Reset(); }
  ~AnalyticsTest() override { Analytics::Reset(); }

  static void Start() {
    Analytics::SetPlatformKeys(0, "google-game-key", "google-secret-key");
    Analytics::SetPlatformKeys(1, "apple-game-key", "apple-secret-key");
    Analytics::Initialize();
  }

  // Turns each line of the file back into a Call so that it compares directly with the in-memory
  // record. A line that is not JSON, or lacks "call" or "args", throws and fails the test; a file
  // that cannot be opened gives an empty list.
  std::vector<sdks::Call> LogLines() const {
    std::ifstream in(h.dataDir() / "analytics.jsonl");
    std::vector<sdks::Call> lines;
    for (std::string line; std::getline(in, line);) {
      nlohmann::json j = nlohmann::json::parse(line);
      lines.push_back({j.at("call").get<std::string>(), j.at("args").get<std::vector<std::string>>()});
    }
    return lines;
  }

  engine::Harness h;
};

TEST_F(AnalyticsTest, EventsAreSentInOrderWithTheirValuesAndAppendedToTheLog) {
  Start();
  Analytics::AddProgressionEvent(ProgressionStatus::Start, "MainMenu");
  Analytics::AddProgressionEvent(ProgressionStatus::Start, "GamePlay", "7");
  Analytics::AddProgressionEvent(ProgressionStatus::Complete, "7");
  Analytics::AddProgressionEvent(ProgressionStatus::Fail, "World", "Sea", "8");
  Analytics::AddAdEvent(AdAction::Show, AdType::Interstitial, "vantoradinterstitialvideo", "Sea Racer");
  Analytics::AddAdEvent(AdAction::Clicked, AdType::OfferWall, "vantoradnative", "Sea Racer");
  Analytics::AddDesignEvent("Store:Opened");
  Analytics::AddDesignEvent("Coins:Spent", 250.5);
  // Optional parts that were not passed leave no placeholder: the one-name Complete event has two
  // arguments, the three-name Fail event has four.
  const std::vector<sdks::Call> events = {
      {"AddProgressionEvent", {"Start", "MainMenu"}},
      {"AddProgressionEvent", {"Start", "GamePlay", "7"}},
      {"AddProgressionEvent", {"Complete", "7"}},
      {"AddProgressionEvent", {"Fail", "World", "Sea", "8"}},
      {"AddAdEvent", {"Show", "Interstitial", "vantoradinterstitialvideo", "Sea Racer"}},
      {"AddAdEvent", {"Clicked", "OfferWall", "vantoradnative", "Sea Racer"}},
      {"AddDesignEvent", {"Store:Opened"}},
      {"AddDesignEvent", {"Coins:Spent", "250.5"}},
  };
  EXPECT_TRUE(testsupport::CallsAre(Analytics::Sent(), events));
  // The full record is the three setup calls followed by the eight events, eleven entries, while
  // Sent() holds the eight events alone. The secret is masked in the record.
  std::vector<sdks::Call> calls = {{"SetPlatformKeys", {"0", "google-game-key", "<secret>"}},
                                   {"SetPlatformKeys", {"1", "apple-game-key", "<secret>"}},
                                   {"Initialize", {}}};
  calls.insert(calls.end(), events.begin(), events.end());
  EXPECT_TRUE(testsupport::CallsAre(Analytics::Calls(), calls));
  EXPECT_EQ(LogLines(), calls);
}

TEST_F(AnalyticsTest, TheSecretKeyReachesTheServiceButNeitherTheRecordNorTheFile) {
  Start();
  EXPECT_EQ(Analytics::Keys(1).secretKey, "apple-secret-key");
  EXPECT_EQ(Analytics::Keys(0).gameKey, "google-game-key");
  std::ifstream in(h.dataDir() / "analytics.jsonl");
  const std::string file(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(file.find("secret-key"), std::string::npos) << file;
  for (const std::string& line : Analytics::Calls().Lines()) EXPECT_EQ(line.find("secret-key"), std::string::npos) << line;
}

TEST_F(AnalyticsTest, TheServiceStartsOnlyWithBothKeysOfTheBuildsSlot) {
  struct Case {
    const char* name;
    int slot;
    // Only the slot chosen by the build counts. In the last case slot 0 is filled but the build
    // uses slot 1, so Initialize leaves the service off.
    analytics::PlatformKeys google, apple;
    bool started;
  };
  const Case cases[] = {
      {"Google build", 0, {"g", "s"}, {}, true},
      {"Apple build", 1, {}, {"ga", "sa"}, true},
      {"no secret key", 0, {"g", ""}, {"ga", "sa"}, false},
      {"no game key", 0, {"", "s"}, {}, false},
      {"Apple build with Google keys only", 1, {"g", "s"}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Analytics::Reset();
    Analytics::Settings().platformSlot = c.slot;
    Analytics::SetPlatformKeys(0, c.google.gameKey, c.google.secretKey);
    Analytics::SetPlatformKeys(1, c.apple.gameKey, c.apple.secretKey);
    Analytics::Initialize();
    EXPECT_EQ(Analytics::IsInitialized(), c.started);
    // The probe shows that the flag matches the behaviour: one event goes out if the service
    // started, none otherwise.
    Analytics::AddDesignEvent("Probe");
    EXPECT_EQ(Analytics::Sent().size(), c.started ? 1u : 0u);
  }
}

TEST_F(AnalyticsTest, EventsThatCannotBeSentAreRecordedAndDropped) {
  // This event comes before Initialize. It is not queued for later, since Sent() is still empty
  // after Start() below.
  Analytics::AddProgressionEvent(ProgressionStatus::Start, "1");
  EXPECT_TRUE(h.log().Contains(engine::LogLevel::Warning, "dropped until Initialize succeeds"));
  Start();
  Analytics::AddProgressionEvent(ProgressionStatus::Start, "");
  Analytics::AddProgressionEvent(ProgressionStatus::Start, "GamePlay", "");
  Analytics::AddAdEvent(AdAction::Show, AdType::Banner, "", "Sea Racer");
  Analytics::AddDesignEvent("");
  Analytics::SetPlatformKeys(2, "g", "s");
  EXPECT_TRUE(Analytics::Sent().empty());
  // One call before Start() and two after it make three: refused events still enter the record.
  EXPECT_TRUE(testsupport::CalledTimes(Analytics::Calls(), "AddProgressionEvent", 3));
  EXPECT_TRUE(h.log().Contains(engine::LogLevel::Warning, "a progression name is empty"));
  EXPECT_TRUE(h.log().Contains(engine::LogLevel::Warning, "there is no platform slot 2"));
  EXPECT_EQ(Analytics::Keys(2).gameKey, "");
}

}  // namespace
