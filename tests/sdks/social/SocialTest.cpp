/*
 * Drives the static Social calls on a headless harness and checks what they report, record and
 * write to disk. Init's callbacks append plain strings to a vector, so a test can compare both the
 * events and their order. The callbacks are expected to arrive while frames are stepped, so the
 * tests call Init, step the harness and then look at the vector. Social keeps its state outside
 * the fixture, which is why Reset brackets the tests and also separates the cases within one.
 */
#include "sdks/social/Social.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "engine/ui/UiTesting.h"
#include "tests/support/CallMatchers.h"

using social::Social;

namespace {

class SocialTest : public ::testing::Test {
 protected:
  // This body runs after the harness and the vector are built, and the destructor's body runs
  // before they are destroyed. Callbacks holding this are therefore reset while the members they
  // write to still exist.
  SocialTest() { Social::Reset(); }
  ~SocialTest() override { Social::Reset(); }

  // Init with callbacks that write down what they are told.
  void Init() {
    // The completion callback asks IsInitialized itself, so the string shows the state at that
    // moment. The question also lands in the call record, which the order test accounts for.
    Social::Init([this] { seen.push_back(Social::IsInitialized() ? "complete: initialised" : "complete: not initialised"); },
                 [this](bool shown) { seen.push_back(shown ? "game shown" : "game hidden"); });
  }

  engine::Harness h;
  std::vector<std::string> seen;
};

TEST_F(SocialTest, InitCompletesInTheNextFrameAndStartsOnlyWithAnAppId) {
  struct Case {
    const char* name;
    std::vector<std::string> appIds;
    const char* completion;
    int activations;  // after one ActivateApp
  };
  const Case cases[] = {
      {"app id", {"1234567890"}, "complete: initialised", 1},
      {"empty app id", {""}, "complete: not initialised", 0},
      {"no app id", {}, "complete: not initialised", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this an app id set by the first case would carry over into the two that expect none.
    Social::Reset();
    seen.clear();
    Social::SetAppLabel(0, "Boat Shooter");
    for (std::size_t i = 0; i < c.appIds.size(); ++i) Social::SetAppId(int(i), c.appIds[i]);
    EXPECT_FALSE(Social::IsInitialized());
    Init();
    EXPECT_TRUE(seen.empty()) << "completed inside the call";
    // The vector was empty when Init returned, so one step must deliver exactly one completion,
    // even when the start is refused.
    h.Step();
    EXPECT_EQ(seen, std::vector<std::string>{c.completion});
    Social::ActivateApp();
    EXPECT_EQ(Social::Activations(), c.activations);
  }
  // One harness serves all three cases, so its log still holds the warnings of the two that had no
  // usable id.
  EXPECT_TRUE(h.log().Contains(engine::LogLevel::Warning, "no app id is set"));
  EXPECT_TRUE(h.log().Contains(engine::LogLevel::Warning, "ActivateApp before the SDK started"));
}

TEST_F(SocialTest, CallsAreRecordedInOrderAndAppendedToTheLog) {
  Social::SetAppLabel(0, "Boat Shooter");
  Social::SetAppId(0, "1234567890");
  Social::SetAndroidKeystorePath("C:/Users/player/.android/debug.keystore");
  // The answer is ignored; the call is here to show that a plain query is recorded too.
  Social::IsInitialized();
  Init();
  h.Step();
  Social::ActivateApp();
  const std::vector<sdks::Call> calls = {{"SetAppLabel", {"0", "Boat Shooter"}},
                                         {"SetAppId", {"0", "1234567890"}},
                                         {"SetAndroidKeystorePath", {"C:/Users/player/.android/debug.keystore"}},
                                         {"IsInitialized", {}},
                                         {"Init", {}},
                                         {"IsInitialized", {}},  // by the completion callback
                                         {"ActivateApp", {}}};
  EXPECT_TRUE(testsupport::CallsAre(Social::Calls(), calls));
  EXPECT_EQ(Social::AppLabels(), std::vector<std::string>{"Boat Shooter"});
  EXPECT_EQ(Social::AppIds(), std::vector<std::string>{"1234567890"});
  EXPECT_EQ(Social::AndroidKeystorePath(), "C:/Users/player/.android/debug.keystore");

  // Each line is parsed as a JSON object of its own and rebuilt as a Call, so the file can be
  // compared with the same list as the record in memory.
  std::ifstream in(h.dataDir() / "social.jsonl");
  std::vector<sdks::Call> lines;
  for (std::string line; std::getline(in, line);) {
    nlohmann::json j = nlohmann::json::parse(line);
    lines.push_back({j.at("call").get<std::string>(), j.at("args").get<std::vector<std::string>>()});
  }
  EXPECT_EQ(lines, calls);
}

TEST_F(SocialTest, TheOverlayHidesTheGameUntilItIsClosedByName) {
  Social::SetAppId(0, "1234567890");
  Social::OpenOverlay("Too early");
  EXPECT_FALSE(Social::IsOverlayShown()) << "refused before the start";
  Init();
  h.Step();
  // Drops the completion entry, leaving just the overlay's events for the comparisons below.
  seen.clear();
  Social::OpenOverlay("Log in to Boat Shooter");
  ASSERT_TRUE(Social::IsOverlayShown());
  h.Step();
  EXPECT_EQ(seen, std::vector<std::string>{"game hidden"});
  // The click goes by the button's name, and the step after it lets the close take effect before
  // the checks.
  ASSERT_TRUE(engine::ui::ClickButton("SocialCloseButton"));
  h.Step();
  EXPECT_EQ(seen, (std::vector<std::string>{"game hidden", "game shown"}));
  EXPECT_FALSE(Social::IsOverlayShown());
}

TEST_F(SocialTest, CallbacksOfAGoneProcessAreDropped) {
  Social::SetAppId(0, "1234567890");
  Init();
  Social::Reset();
  // One step is enough for a completion in the first test; the second gives a late callback
  // another chance to show up.
  h.Step(2);
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(Social::IsInitialized());
}

}  // namespace
