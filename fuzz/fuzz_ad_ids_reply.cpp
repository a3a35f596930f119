// The backend's ad-ID reply: any bytes read as banner and id rows or are refused with a
// reason; a reply that reads is imported into the mediation settings as the game does
// (the import replaces every received row, so each input starts from the same rows).
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzEngine.h"
#include "game/core/QNSettings.h"
#include "game/core/QN_MediationSync.h"
#include "sdks/analytics/Analytics.h"
#include "sdks/social/Social.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::Input input;  // the settings asset loads through the engine's resources
  std::string why;
  auto reply = QN_MediationSync::ParseReply(std::string_view(reinterpret_cast<const char*>(data), size), why);
  if (!reply) {
    if (why.empty()) __builtin_trap();
    return 0;
  }
  QNSettings::SetMediationDataFromServer(reply->banners, reply->ids);
  // The import hands the SDK stand-ins their keys, and they keep a record of every call:
  // emptied here, or it would grow with every input.
  analytics::Analytics::Reset();
  social::Social::Reset();
  return 0;
}
