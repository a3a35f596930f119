// The consent-lookup reply: any bytes read as an answer, as no answer, or are refused
// with a reason; never both an answer and a reason.
#include <cstdint>
#include <string>

#include "game/mediation/QN_PrivacyConsent.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  auto response = QN_PrivacyConsent::ReadResponse(std::string(reinterpret_cast<const char*>(data), size), error);
  if (response && !error.empty()) __builtin_trap();
  return 0;
}
