#include "game/houseads/VantorUtils.h"

#include "engine/core/Platform.h"

float VantorUtils::GetAppRatingFill() { return engine::Random::Range(0.85f, 0.95f); }

std::string VantorUtils::GetAppRatingValue() { return FormatAppRating(engine::Random::Range(1000, 100000)); }

std::string VantorUtils::FormatAppRating(int n) {
  // In whole tenths of a thousand: n / 1000 truncated to one decimal, without the rounding
  // of a floating-point product (12399 is 12.3, never 12.4).
  const int tenths = n / 100;
  return "(" + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "K)";
}
