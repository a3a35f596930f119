// The project settings asset can be replaced through --resources; any text reads as
// settings or is refused, without a crash.
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzEngine.h"
#include "game/core/LMRSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::Input input;  // pictures named by the asset load through the engine's resources
  auto settings = LMRSettings::FromAssetText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (settings && settings->PauseTimeScale < 0) __builtin_trap();
  return 0;
}
