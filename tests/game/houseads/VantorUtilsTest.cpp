/*
 * Pins down the house-ad helpers: a seeded shuffle, a swap, and the rating label and fill. The
 * shuffle tests share one helper that shuffles the numbers 0 to count-1, so each value in a result
 * also names the place it came from. Shuffle, swap and label formatting are checked on fixed
 * inputs; the drawn ratings are checked only against their ranges, with an engine harness alive
 * while they are drawn.
 */
#include "game/houseads/VantorUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "engine/headless/Harness.h"

namespace {

std::vector<int> Shuffled(int count, std::int32_t seed) {
  std::vector<int> list(count);
  std::iota(list.begin(), list.end(), 0);
  VantorUtils::Shuffle(list, seed);
  return list;
}

}  // namespace

// The rotation's first pass is the same in every run: the order for a seed is pinned here,
// so a change of generator or of the pick (or a library's distribution slipping in) shows.
TEST(VantorUtils, ShuffleGivesTheSameOrderForTheSameSeedInEveryRun) {
  EXPECT_EQ(Shuffled(10, 0), (std::vector<int>{4, 1, 7, 5, 3, 9, 0, 8, 6, 2}));
  EXPECT_EQ(Shuffled(10, 0), Shuffled(10, 0));
  EXPECT_NE(Shuffled(10, 0), Shuffled(10, 1));

  std::vector<int> identity(25);
  std::iota(identity.begin(), identity.end(), 0);
  // The seeds include zero and a negative one, as the seed is a signed 32-bit number.
  for (std::int32_t seed : {0, 1, 7, -1, 123456}) {
    std::vector<int> list = Shuffled(25, seed);
    EXPECT_NE(list, identity) << "seed " << seed;
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, identity) << "seed " << seed << ": a reordering of the same elements";
  }
  std::vector<std::string> none;
  VantorUtils::Shuffle(none, 3);
  EXPECT_TRUE(none.empty());
}

// Each element lands in each place about equally often over many seeds.
TEST(VantorUtils, ShufflePicksUniformly) {
  // Rows are elements and columns are places. 8000 seeds over 4 places give 2000 expected per
  // cell, and the seeds are fixed, so the result cannot vary between runs.
  int counts[4][4] = {};
  for (std::int32_t seed = 0; seed < 8000; ++seed) {
    std::vector<int> list = Shuffled(4, seed);
    for (int place = 0; place < 4; ++place) ++counts[list[place]][place];
  }
  for (auto& row : counts)
    for (int c : row) EXPECT_NEAR(c, 2000, 200);
}

TEST(VantorUtils, SwapExchangesTwoElements) {
  std::vector<std::string> list{"a", "b", "c"};
  VantorUtils::Swap(list, 0, 2);
  EXPECT_EQ(list, (std::vector<std::string>{"c", "b", "a"}));
}

TEST(VantorUtils, AppRatingValueIsThousandsTruncatedToOneDecimal) {
  // Truncation, not rounding: 12399 is 12.399 thousand and gives 12.3, and 99999 stays at 99.9
  // where rounding would reach 100.0.
  const std::pair<int, const char*> cases[] = {
      {12399, "(12.3K)"}, {1999, "(1.9K)"}, {1000, "(1.0K)"}, {99999, "(99.9K)"}, {50000, "(50.0K)"}, {10099, "(10.0K)"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(VantorUtils::FormatAppRating(n), text) << n;
}

TEST(VantorUtils, RatingsDrawnFromTheSharedSourceStayInTheirRanges) {
  engine::Harness harness;
  for (int i = 0; i < 2000; ++i) {
    const float fill = VantorUtils::GetAppRatingFill();
    EXPECT_GE(fill, 0.85f);
    EXPECT_LE(fill, 0.95f);
    const std::string value = VantorUtils::GetAppRatingValue();
    // Six characters is the shortest label, as in "(1.0K)". The check is fatal because substr(1)
    // below throws on an empty string.
    ASSERT_GE(value.size(), 6u);
    // Skips the opening bracket; stod then stops by itself at the K.
    const double thousands = std::stod(value.substr(1));
    EXPECT_GE(thousands, 1.0) << value;
    EXPECT_LE(thousands, 99.9) << value;
  }
}
