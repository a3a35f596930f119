// The backend's ad-ID reply: any bytes read as banner and id rows or are refused with a
// reason; a reply that reads is imported into the mediation settings as the game does.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/headless/Harness.h"
#include "game/core/QNSettings.h"
#include "game/core/QN_MediationSync.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static engine::Harness harness;  // the settings asset loads through the engine's resources
  std::string why;
  auto reply = QN_MediationSync::ParseReply(std::string_view(reinterpret_cast<const char*>(data), size), why);
  if (!reply) {
    if (why.empty()) __builtin_trap();
    return 0;
  }
  QNSettings::ResetInstance();
  QNSettings::SetMediationDataFromServer(reply->banners, reply->ids);
  return 0;
}
