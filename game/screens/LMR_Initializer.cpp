#include "game/screens/LMR_Initializer.h"

#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/net/WebRequest.h"
#include "game/core/AdsManager.h"
#include "game/core/BackendService.h"
#include "game/core/JsonHelper.h"
#include "game/core/LMRSettings.h"
#include "game/core/QN_Wrapper.h"
#include "game/core/SharedUtils.h"

using engine::WebRequest;

namespace {

// " for Project ID: <id> - Platform: <platform name>", the tail of the sync messages.
std::string ProjectTail() {
  return " for Project ID: " + std::to_string(LMRSettings::GetProjectID()) +
         " - Platform: " + EnumName(LMRSettings::GetPlatform());
}

// The backend keeps its records by project id; without one there is nothing to ask for.
bool HasProjectID() {
  if (LMRSettings::GetProjectID() != -1) return true;
  SharedUtils::ShowError_LMR("Project Id hasn't been assigned. Please sync this project !");
  return false;
}

// The project's form to `path`: its id and signature, the game's version when asked
// for, and its platform.
std::shared_ptr<WebRequest> PostProjectForm(std::string_view path, bool withVersion) {
  WebRequest::Fields fields{{"ProjectId", std::to_string(LMRSettings::GetProjectID())},
                            {"Signature", LMRSettings::GetSignature()}};
  if (withVersion) fields.emplace_back("Version", engine::Application::version());
  fields.emplace_back("Platform", EnumName(LMRSettings::GetPlatform()));
  return BackendService::Post(path, fields);
}

// True when the reply came through and carries none of the backend's error markers
// (`failedIsValid`: the word "failed" is not one); otherwise logs the transport error or
// `refusal` with the project tail.
bool Accepted(const WebRequest& request, bool failedIsValid, std::string_view refusal) {
  if (request.result() != WebRequest::Result::Success) {
    SharedUtils::ShowError_LMR(request.error());
    return false;
  }
  if (SharedUtils::HasError_LMR(request.text(), failedIsValid)) {
    SharedUtils::ShowError_LMR(std::string(refusal) + ProjectTail());
    return false;
  }
  return true;
}

// A reply the backend accepted but that cannot be used: straight to the engine's error
// log, whatever the logging switch, as any failure to read data is.
void LogUnreadable(std::string_view what, const std::string& why) {
  engine::Log::Error("Lumora: the " + std::string(what) + " from the server could not be read (" + why +
                     "); the settings stay as they were");
}

}  // namespace

// [SECTION] The project-switch reply

std::optional<LMRVariables> LMRVariables::FromJson(std::string_view text, std::string& error) {
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) {
    error = "the text is not JSON";
    return std::nullopt;
  }
  if (!j.is_object()) {
    error = "the JSON text is not an object";
    return std::nullopt;
  }
  LMRVariables v;
  auto readBool = [&](const char* name, bool& field) {
    auto it = j.find(name);
    if (it == j.end()) return true;
    if (!it->is_boolean()) {
      error = std::string("the member \"") + name + "\" is not true or false";
      return false;
    }
    field = it->get<bool>();
    return true;
  };
  auto readCampaign = [&](const char* name, std::int32_t& field) {
    auto it = j.find(name);
    if (it == j.end()) return true;
    const bool known = it->is_number_integer() && it->get<std::int64_t>() >= 0 &&
                       it->get<std::int64_t>() < std::int64_t(EnumTable<::CampaignType>::entries.size()) &&
                       !(it->is_number_unsigned() &&
                         it->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int32_t>::max()));
    if (!known) {
      error = std::string("the member \"") + name + "\" is " + it->dump() + ", not a campaign type";
      return false;
    }
    field = std::int32_t(it->get<std::int64_t>());
    return true;
  };
  if (!readBool("TestAds", v.TestAds) || !readBool("ShowAds", v.ShowAds) ||
      !readBool("ShowCrossPromo", v.ShowCrossPromo) || !readBool("EnableLog", v.EnableLog) ||
      !readCampaign("CampaignType", v.CampaignType) || !readCampaign("CampaignOverride", v.CampaignOverride))
    return std::nullopt;
  return v;
}

// [SECTION] Start

void LMR_Initializer::OnStart() {
  engine::DontDestroyOnLoad(gameObject());
  LMRSettings::OverrideSharedData();
  StartRoutine(CheckInternetConnection(0));
}

engine::Routine LMR_Initializer::CheckInternetConnection(double waitTime) {
  co_await engine::RealSeconds(waitTime);
  std::shared_ptr<WebRequest> probe = WebRequest::Get(LMRSettings::GetReachabilityProbeURL());
  co_await *probe;
  if (probe->result() != WebRequest::Result::Success) {
    SharedUtils::ShowMessage_LMR(
        "Could not connect to server. Please check your internet connection. Trying again after 1 minute.");
    StartRoutine(CheckInternetConnection(kProbeRetrySeconds));
    co_return;
  }
  SharedUtils::ShowMessage_LMR("Internet connection is available. Initializing the framework !");
  StartRoutine(FetchProjectData());
}

// [SECTION] Project switches

engine::Routine LMR_Initializer::FetchProjectData() {
  if (!HasProjectID()) co_return;
  // The request is released when the routine ends, on every path.
  std::shared_ptr<WebRequest> request = PostProjectForm(BackendService::FetchProjectPath, true);
  co_await *request;
  if (!Accepted(*request, false, "Project record not synced to server")) co_return;
  std::string why;
  std::optional<LMRVariables> vars = LMRVariables::FromJson(request->text(), why);
  if (!vars) {
    LogUnreadable("project record", why);
    co_return;
  }
  LMRSettings::OverrideProjectSettings(vars->TestAds, vars->ShowAds, vars->ShowCrossPromo, vars->EnableLog,
                                       ::CampaignType(vars->CampaignType), ::CampaignType(vars->CampaignOverride));
  // The shared switch is refreshed below; this message already obeys the one just received.
  SharedUtils::EnableLogs = vars->EnableLog;
  SharedUtils::ShowMessage_LMR("Project record fetched from server" + ProjectTail());
  LMRSettings::OverrideSharedData();
  StartRoutine(FetchProjectPlacements());
  if (AdsManager::IsQNAvailable()) QN_Wrapper::Instance()->Initialize();
}

// [SECTION] Ad placement table

engine::Routine LMR_Initializer::FetchProjectPlacements() {
  if (!HasProjectID()) co_return;
  std::shared_ptr<WebRequest> request = PostProjectForm(BackendService::FetchAdPlacementsPath, false);
  co_await *request;
  // A valid table names the placement LevelFailed: the "failed" marker is not a refusal here.
  if (!Accepted(*request, true, "Project ad placements were not synced to server")) co_return;
  std::string why;
  std::optional<std::vector<AdPlacementsServer>> rows = JsonHelper::FromJson<AdPlacementsServer>(request->text(), &why);
  if (!rows) {
    LogUnreadable("ad placement table", why);
    co_return;
  }
  std::vector<AdPlacements> placements;
  placements.reserve(rows->size());
  for (const AdPlacementsServer& row : *rows) {
    std::optional<PlacementNames> name = EnumFromName<PlacementNames>(row.Placement);
    std::optional<PlacementTypes> type = EnumFromName<PlacementTypes>(row.PlacementType);
    if (!name || !type) {
      LogUnreadable("ad placement table", "row " + std::to_string(placements.size()) + " names " +
                                              (!name ? "the placement \"" + row.Placement + "\""
                                                     : "the placement type \"" + row.PlacementType + "\"") +
                                              ", which is not a value name");
      co_return;
    }
    placements.emplace_back(row.Use != 0, *name, *type);
  }
  LMRSettings::OverridePlacements(std::move(placements));
  SharedUtils::ShowMessage_LMR("Project ad placements fetched from server" + ProjectTail());
}
