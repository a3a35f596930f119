#pragma once
// What each form endpoint answers, as pure functions of the data set and the form.
// Success is JSON (the ad-id and catalogue replies are two lines of it); a refusal the
// game reads (wrong signature, unknown project or platform, "No Data", "No Promo Message
// Synced") is a short plain text with status 200, worded so that every check the game
// makes of that reply recognises it; a form the endpoint cannot read is a 400 with the
// reason.
#include <string>
#include <string_view>

#include "backend/DataSet.h"
#include "backend/Form.h"

namespace backend {

struct Reply {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::string refusal;  // the refusal's text, for the log line; empty on success

  static Reply Success(std::string body) { return Reply{200, std::move(body), "application/json", ""}; }
  static Reply Refused(std::string text) { return Reply{200, text, "text/plain", text}; }
  static Reply Error(int status, std::string text) { return Reply{status, text, "text/plain", text}; }
};

// [SECTION] Endpoints
inline constexpr std::string_view kFetchProjectPath = "/lmr/fetchproject.php";
inline constexpr std::string_view kFetchAdPlacementsPath = "/lmr/fetchadplacements.php";
inline constexpr std::string_view kFetchServerAdIdsPath = "/qn/fetchServerAdIds.php";
inline constexpr std::string_view kFetchCrossPromoProjectPath = "/vantorads/scripts/fetchcpproject.php";
inline constexpr std::string_view kFetchCrossPromoAdUrlPath = "/vantorads/scripts/fetchcpadurl.php";
inline constexpr std::string_view kCreativesPath = "/vantorads/ads/";
inline constexpr std::string_view kConsentLookupPath = "/getconfig/pubvendors";

// [SECTION] Refusal texts
inline constexpr std::string_view kInvalidProject = "Invalid project: no record for this ProjectId";
inline constexpr std::string_view kInvalidSignature = "Invalid signature";
inline constexpr std::string_view kInvalidPlatform = "Invalid platform: no record for this Platform";
inline constexpr std::string_view kNoData = "No Data";
inline constexpr std::string_view kNoPromoMessage = "No Promo Message Synced";

// Whether `path` is one of the five form endpoints.
bool IsFormEndpoint(std::string_view path);

// The reply of the form endpoint `path` (IsFormEndpoint) to `form`.
Reply AnswerForm(const DataSet& data, std::string_view path, const Form& form);

// The consent lookup's reply.
std::string ConsentLookupReply(bool inEea);

}  // namespace backend
