#pragma once
// The maker's backend service. Every endpoint is a form post (text fields, in a fixed
// order, read back as text) to the base address of the project settings (BackendURL)
// plus the endpoint's path. A successful reply is JSON; a refusal is a short plain text
// that SharedUtils::HasError_LMR / HasError_QN recognise. A transport failure (no
// connection, an error status, an unreadable body) is the web request's result.
#include <memory>
#include <string>
#include <string_view>

#include "engine/net/WebRequest.h"

struct BackendService {
  // [SECTION] Endpoints
  static constexpr std::string_view FetchProjectPath = "/lmr/fetchproject.php";
  static constexpr std::string_view FetchAdPlacementsPath = "/lmr/fetchadplacements.php";
  static constexpr std::string_view FetchServerAdIdsPath = "/qn/fetchServerAdIds.php";
  static constexpr std::string_view FetchCrossPromoProjectPath = "/vantorads/scripts/fetchcpproject.php";
  static constexpr std::string_view FetchCrossPromoAdUrlPath = "/vantorads/scripts/fetchcpadurl.php";
  static constexpr std::string_view CreativesPath = "/vantorads/ads/";  // base path of downloadable creatives

  // The base address without its trailing '/' characters, followed by `path`.
  static std::string Url(std::string_view path);
  // Starts the form post of `fields`, in their order, to Url(path).
  static std::shared_ptr<engine::WebRequest> Post(std::string_view path, const engine::WebRequest::Fields& fields);
};
