#pragma once
// Small utilities of the house-ad engine: the seeded shuffle of the rotation and the
// store rating the views show.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

struct VantorUtils {
  // Reorders `list` in place: for i from 0 to count - 1, j is drawn uniformly from
  // [i, count) and the elements i and j are swapped. The same seed gives the same order in
  // every run and with every standard library: the draws come from std::mt19937, whose
  // output the language fixes, through our own uniform pick (the library's distributions
  // are free to differ).
  template <class T>
  static void Shuffle(std::vector<T>& list, std::int32_t seed) {
    std::mt19937 generator(static_cast<std::uint32_t>(seed));
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t j = i + UniformBelow(generator, static_cast<std::uint32_t>(count - i));
      Swap(list, i, j);
    }
  }

  template <class T>
  static void Swap(std::vector<T>& list, std::size_t i, std::size_t j) {
    using std::swap;
    swap(list[i], list[j]);
  }

  // A uniform draw from [0, bound), bound > 0: the 32-bit outputs past the largest multiple
  // of bound are drawn again, so every value is equally likely.
  static std::uint32_t UniformBelow(std::mt19937& generator, std::uint32_t bound) {
    const std::uint32_t limit = std::uint32_t(0) - (std::uint32_t(0) - bound) % bound;  // multiple of bound, mod 2^32
    while (true) {
      const std::uint32_t draw = generator();
      if (limit == 0 || draw < limit) return draw % bound;
    }
  }

  // A uniform random fill of the rating stars in [0.85, 0.95], from the engine's shared source.
  static float GetAppRatingFill();
  // The store audience "(12.3K)": n uniform in [1000, 100000) from the shared source, in
  // thousands truncated to one decimal.
  static std::string GetAppRatingValue();
  // The text GetAppRatingValue gives for n.
  static std::string FormatAppRating(int n);
};
