#pragma once
// The replies of a backend that works, for the fault runs that break one thing at a time:
// every endpoint boatgame calls (the reachability probe, the project switches, the
// placement table, the ad ids, the consent lookup, the house-ad catalogue and creative
// list) with a reply the game takes as it should.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/core/BackendService.h"
#include "game/houseads/VantorAds.h"
#include "game/mediation/QN_PrivacyConsent.h"
#include "tests/support/FaultServer.h"

namespace faults {

inline constexpr const char* kProbePath = "/";
inline const std::string kProjectPath(BackendService::FetchProjectPath);
inline const std::string kPlacementsPath(BackendService::FetchAdPlacementsPath);
inline const std::string kAdIdsPath(BackendService::FetchServerAdIdsPath);
inline constexpr const char* kConsentPath = QN_PrivacyConsent::kLookupPath;
inline constexpr const char* kCataloguePath = VantorAds::kCatalogueScript;
inline constexpr const char* kCreativeListPath = VantorAds::kCreativeListScript;
inline constexpr std::string_view kCreativesFolder = VantorAds::kAdsFolder;

inline constexpr const char* kGoodProject =
    R"({"TestAds":true,"ShowAds":true,"ShowCrossPromo":false,"EnableLog":true,"CampaignType":0,"CampaignOverride":0})";
inline constexpr const char* kGoodPlacements = R"({"Data":[{"Placement":"MainMenu","PlacementType":"Network","Use":1}]})";
inline constexpr const char* kGoodAdIds =
    "{\"Data\":[{\"Platform\":\"Google\",\"BannerSize\":3,\"BannerPosition\":1,\"AdTimer\":30}]}\n"
    "{\"Data\":[{\"Platform\":\"Google\",\"Network\":\"ISKey\",\"AdKey\":\"server-app-key\"}]}";
inline constexpr const char* kGoodConsent = R"({"is_request_in_eea_or_unknown":false})";
// One promoted project, 5, with one message.
inline constexpr const char* kGoodCatalogue =
    "{\"Data\":[{\"Id\":5}]}\n{\"Data\":[{\"Project\":5,\"PromoMessage\":\"Sail the other sea\"}]}";
// Project 5's one creative: a video for the video format, the only file the game's formats ask for.
inline constexpr const char* kGoodVideoLink = "5/video.mp4";
inline constexpr const char* kGoodCreativeList =
    R"({"Data":[{"Name":"Other Sea","Project":5,"AdType":4,"FileLink":"5/video.mp4","DownloadLink":"https://store.example/other-sea"}]})";

// A creative list of project `project` (5 by default) with one entry per (AdType, FileLink).
inline std::string CreativeList(const std::vector<std::pair<int, std::string>>& entries, int project = 5) {
  nlohmann::json data = nlohmann::json::array();
  for (const auto& [type, link] : entries)
    data.push_back({{"Name", "Other Sea"}, {"Project", project}, {"AdType", type}, {"FileLink", link},
                    {"DownloadLink", "https://store.example/other-sea"}});
  return nlohmann::json{{"Data", data}}.dump();
}

// Answers every endpoint of the game properly; creatives get the server's catch-all reply.
inline void AnswerProperly(testsupport::FaultServer& server) {
  using testsupport::Fault;
  server.Answer(kProbePath, {.fault = Fault::Ok, .body = "ok"});
  server.Answer(kProjectPath, {.fault = Fault::Ok, .body = kGoodProject});
  server.Answer(kPlacementsPath, {.fault = Fault::Ok, .body = kGoodPlacements});
  server.Answer(kAdIdsPath, {.fault = Fault::Ok, .body = kGoodAdIds});
  server.Answer(kConsentPath, {.fault = Fault::Ok, .body = kGoodConsent});
  server.Answer(kCataloguePath, {.fault = Fault::Ok, .body = kGoodCatalogue});
  server.Answer(kCreativeListPath, {.fault = Fault::Ok, .body = kGoodCreativeList});
}

}  // namespace faults
