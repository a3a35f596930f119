#pragma once
// Checks over an SDK stand-in's record of calls (sdks/common/CallRecord.h). Each returns
// an AssertionResult whose failure message lists the whole record, one call a line:
//
//   EXPECT_TRUE(CallsAre(kit.Calls(), {{"SetUICompatibility", {"true"}}}));
//   EXPECT_TRUE(CallsInclude(ads.Calls(), {{"LoadInterstitial", {}}, {"ShowInterstitial", {"LevelComplete"}}}));
//   EXPECT_TRUE(NamesInclude(ads.Calls(), {"Init", "ShowBanner"}));
//   EXPECT_TRUE(NotCalled(ads.Calls(), "ShowInterstitial"));
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "sdks/common/CallRecord.h"

namespace sdks {
// gtest prints a call as "Name(a, b)".
void PrintTo(const Call& call, std::ostream* os);
}  // namespace sdks

namespace testsupport {

// Exactly these calls, in this order.
::testing::AssertionResult CallsAre(const sdks::CallRecord& record, const std::vector<sdks::Call>& expected);
// These calls in this order, other calls allowed before, between and after them.
::testing::AssertionResult CallsInclude(const sdks::CallRecord& record, const std::vector<sdks::Call>& expected);
// Calls of these names in this order (any arguments), others allowed around them.
::testing::AssertionResult NamesInclude(const sdks::CallRecord& record, const std::vector<std::string>& names);
::testing::AssertionResult CalledTimes(const sdks::CallRecord& record, std::string_view name, int times);
inline ::testing::AssertionResult NotCalled(const sdks::CallRecord& record, std::string_view name) {
  return CalledTimes(record, name, 0);
}

}  // namespace testsupport
