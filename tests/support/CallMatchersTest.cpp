/*
 * Checks the call matchers against one small advertising session, both where they should accept
 * and where they should refuse. The first test runs a table of ready results, and the second reads
 * the wording of the failure messages. Refusals matter as much as passes here, since a matcher
 * that accepted everything would hide errors in the tests that use it.
 */
#include "tests/support/CallMatchers.h"

#include <gtest/gtest.h>

using sdks::Call;
using sdks::CallRecord;
using testsupport::CalledTimes;
using testsupport::CallsAre;
using testsupport::CallsInclude;
using testsupport::NamesInclude;
using testsupport::NotCalled;

namespace {

// LoadInterstitial appears at positions 1 and 4, which gives the counting and ordering cases a
// repeated name. The flag passed to Init is recorded as the text "true".
CallRecord AdSession() {
  CallRecord r;
  r.Add("Init", "app-key", true);
  r.Add("LoadInterstitial");
  r.Add("ShowBanner", "Bottom");
  r.Add("ShowInterstitial", "LevelComplete");
  r.Add("LoadInterstitial");
  return r;
}

TEST(CallMatchersTest, EachCheckPassesOnlyOnAMatchingRecord) {
  const CallRecord record = AdSession();
  struct Case {
    const char* name;
    ::testing::AssertionResult result;
    bool passes;
  };
  // The matchers run while this table is built, and the loop below just compares outcomes. In
  // "names with gaps" the walk takes Init at 0 and ShowInterstitial at 3, so the load at 1 is
  // passed over and the one at 4 matches. "names once too often" fails because one recorded call
  // cannot satisfy two expected names.
  const Case cases[] = {
      {"exact", CallsAre(record, {{"Init", {"app-key", "true"}}, {"LoadInterstitial", {}}, {"ShowBanner", {"Bottom"}},
                                  {"ShowInterstitial", {"LevelComplete"}}, {"LoadInterstitial", {}}}), true},
      {"exact but one missing", CallsAre(record, {{"Init", {"app-key", "true"}}, {"LoadInterstitial", {}}}), false},
      {"exact with other arguments", CallsAre(record, {{"Init", {"app-key", "false"}}, {"LoadInterstitial", {}},
                                                       {"ShowBanner", {"Bottom"}}, {"ShowInterstitial", {"LevelComplete"}},
                                                       {"LoadInterstitial", {}}}), false},
      {"nothing on an empty record", CallsAre(CallRecord{}, {}), true},
      {"included with gaps", CallsInclude(record, {{"Init", {"app-key", "true"}}, {"ShowInterstitial", {"LevelComplete"}}}), true},
      {"included out of order", CallsInclude(record, {{"ShowInterstitial", {"LevelComplete"}}, {"ShowBanner", {"Bottom"}}}), false},
      {"included with other arguments", CallsInclude(record, {{"ShowInterstitial", {"Pause"}}}), false},
      {"names with gaps", NamesInclude(record, {"Init", "ShowInterstitial", "LoadInterstitial"}), true},
      {"names once too often", NamesInclude(record, {"ShowInterstitial", "ShowInterstitial"}), false},
      {"called twice", CalledTimes(record, "LoadInterstitial", 2), true},
      {"called once", CalledTimes(record, "LoadInterstitial", 1), false},
      {"not called", NotCalled(record, "ShowRewardedVideo"), true},
      {"not called but was", NotCalled(record, "ShowBanner"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The matcher's own message is printed when the outcome is not the planned one, for an
    // unexpected refusal says there what it missed.
    EXPECT_EQ(bool(c.result), c.passes) << c.result.message();
  }
}

TEST(CallMatchersTest, AFailureListsTheRecord) {
  // The name is in the record but with another argument, so nothing matches and the message must
  // say "after the first 0".
  auto result = CallsInclude(AdSession(), {{"ShowInterstitial", {"Pause"}}});
  ASSERT_FALSE(result);
  std::string message = result.message();
  EXPECT_NE(message.find("no ShowInterstitial(Pause) after the first 0"), std::string::npos) << message;
  EXPECT_NE(message.find("0: Init(app-key, true)"), std::string::npos) << message;
  EXPECT_NE(message.find("3: ShowInterstitial(LevelComplete)"), std::string::npos) << message;
  // An empty record has wording of its own in place of a list.
  auto empty = CalledTimes(CallRecord{}, "Init", 1);
  EXPECT_NE(std::string(empty.message()).find("the record is empty"), std::string::npos) << empty.message();
  // Goes through gtest's printer, so it fails if PrintTo is no longer found for a Call.
  EXPECT_EQ(::testing::PrintToString(Call{"Show", {"a", "b"}}), "Show(a, b)");
}

}  // namespace
