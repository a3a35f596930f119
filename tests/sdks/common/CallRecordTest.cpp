/*
 * Checks how call arguments become text and how a CallRecord stores and looks up calls. Add
 * formats its arguments into strings, so the lookups, the printed lines and the equality checks
 * work on text and no longer know the original types.
 */
#include "sdks/common/CallRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using sdks::Call;
using sdks::CallRecord;
using sdks::FormatArg;

namespace {

TEST(CallRecordTest, ArgumentsReadAsTheirShortestText) {
  struct Case {
    // Holds the finished text, because the rows pass arguments of different types and could not
    // share one field for the raw value.
    std::string formatted;
    const char* expected;
  };
  const Case cases[] = {
      {FormatArg(true), "true"},
      {FormatArg(false), "false"},
      {FormatArg(0), "0"},
      {FormatArg(-42), "-42"},
      {FormatArg(std::int64_t{1} << 40), "1099511627776"},
      {FormatArg(std::numeric_limits<std::uint32_t>::max()), "4294967295"},
      {FormatArg(0.7f), "0.7"},
      {FormatArg(0.01f), "0.01"},
      {FormatArg(30.0f), "30"},
      {FormatArg(0.1 + 0.2), "0.30000000000000004"},
      {FormatArg(-1.5), "-1.5"},
      {FormatArg(std::numeric_limits<double>::quiet_NaN()), "NaN"},
      {FormatArg(-std::numeric_limits<float>::infinity()), "-Infinity"},
      {FormatArg("LevelComplete"), "LevelComplete"},
      {FormatArg(std::string("with, comma")), "with, comma"},
      {FormatArg(static_cast<const char*>(nullptr)), ""},
  };
  // Floats are formatted at their own precision: 0.7f gives "0.7", not the longer digits it would
  // show as a double. The double sum 0.1 + 0.2 needs 17 digits to read back as the same value.
  for (const Case& c : cases) EXPECT_EQ(c.formatted, c.expected);
}

TEST(CallRecordTest, KeepsCallsInOrderWithTheirArguments) {
  CallRecord r;
  EXPECT_TRUE(r.empty());
  r.Add("Init", "key", true);
  r.Add("ShowInterstitial", "LevelComplete");
  r.Add("SetVolume", 0.5f, 3);
  r.Add("ShowInterstitial", "Pause");
  r.Add("Quit");

  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0], (Call{"Init", {"key", "true"}}));
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"Init", "ShowInterstitial", "SetVolume", "ShowInterstitial", "Quit"}));
  EXPECT_EQ(r.Lines(), (std::vector<std::string>{"Init(key, true)", "ShowInterstitial(LevelComplete)", "SetVolume(0.5, 3)",
                                                 "ShowInterstitial(Pause)", "Quit()"}));
  EXPECT_EQ(r.Count("ShowInterstitial"), 2);
  EXPECT_EQ(r.Count("ShowBanner"), 0);
  EXPECT_TRUE(r.Has("Quit"));
  EXPECT_EQ(r.Named("ShowInterstitial"), (std::vector<Call>{{"ShowInterstitial", {"LevelComplete"}}, {"ShowInterstitial", {"Pause"}}}));
  // Last returns a pointer, null when the name was never recorded, so this assertion must stop the
  // test before the dereference below.
  ASSERT_NE(r.Last("ShowInterstitial"), nullptr);
  EXPECT_EQ(r.Last("ShowInterstitial")->args, std::vector<std::string>{"Pause"});
  EXPECT_EQ(r.Last("ShowBanner"), nullptr);

  r.Reset();
  EXPECT_TRUE(r.empty());
  EXPECT_EQ(r.Count("Init"), 0);
}

}  // namespace
