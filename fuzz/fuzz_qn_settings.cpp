// The mediation settings asset can be replaced through --resources; any text reads as
// settings or is refused with a reason, without a crash.
#include <cstdint>
#include <string>
#include <string_view>

#include "game/core/QNSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  auto settings = QNSettings::FromAssetText(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!settings && error.empty()) __builtin_trap();
  return 0;
}
