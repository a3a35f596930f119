// The house-ad catalogue reply: any bytes read as project ids and promo texts or are
// refused with a reason.
#include <cstdint>
#include <string>
#include <string_view>

#include "game/houseads/VantorAds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string why;
  auto catalogue = VantorAds::ReadCatalogue(std::string_view(reinterpret_cast<const char*>(data), size), why);
  if (!catalogue && why.empty()) __builtin_trap();
  return 0;
}
