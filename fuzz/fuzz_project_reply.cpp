// The backend's project-switch reply: any bytes read as switches or are refused with a
// reason, and a campaign read is always a CampaignType value.
#include <cstdint>
#include <string>
#include <string_view>

#include "game/core/Enums.h"
#include "game/screens/LMR_Initializer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  auto vars = LMRVariables::FromJson(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!vars && error.empty()) __builtin_trap();
  if (vars && (!EnumFromName<CampaignType>(EnumName(CampaignType(vars->CampaignType))) ||
               !EnumFromName<CampaignType>(EnumName(CampaignType(vars->CampaignOverride)))))
    __builtin_trap();
  return 0;
}
