// The backend's ad placement table: any bytes read as rows or are refused with a reason,
// and every row's names either are value names or are refused.
#include <cstdint>
#include <string>
#include <string_view>

#include "game/core/Enums.h"
#include "game/core/JsonHelper.h"
#include "game/core/LMRSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string why;
  auto rows = JsonHelper::FromJson<AdPlacementsServer>(std::string_view(reinterpret_cast<const char*>(data), size), &why);
  if (!rows) {
    if (why.empty()) __builtin_trap();
    return 0;
  }
  for (const AdPlacementsServer& row : *rows) {
    auto name = EnumFromName<PlacementNames>(row.Placement);
    auto type = EnumFromName<PlacementTypes>(row.PlacementType);
    if (name && EnumName(*name) != row.Placement) __builtin_trap();
    if (type && EnumName(*type) != row.PlacementType) __builtin_trap();
  }
  return 0;
}
