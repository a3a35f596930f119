#pragma once
// Keeps itself alive across scenes and, in the background, waits until the network
// answers, fetches the project's switches and its ad placement table from the backend
// and applies them to the project settings in memory, then starts the mediation
// wrapper. Nothing waits for it: without a backend the shipped settings stay in force.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

// The project-switch reply, read by member name; absent members take these defaults.
struct LMRVariables {
  bool TestAds = false;
  bool ShowAds = true;
  bool ShowCrossPromo = false;
  bool EnableLog = false;
  std::int32_t CampaignType = 0;      // a CampaignType value
  std::int32_t CampaignOverride = 0;  // a CampaignType value

  // Nothing (with the reason in `error`) when the text is not a JSON object, a member
  // has the wrong type, or a campaign value is not a CampaignType value.
  static std::optional<LMRVariables> FromJson(std::string_view text, std::string& error);
};

class LMR_Initializer : public engine::Component {
 public:
  static constexpr double kProbeRetrySeconds = 60;  // real time between probes while offline

  // Waits waitTime seconds of real time, then probes the network; offline, it starts
  // itself again after a minute, online it starts FetchProjectData().
  engine::Routine CheckInternetConnection(double waitTime);
  // The project switches; on success the placement table and the wrapper's start follow.
  engine::Routine FetchProjectData();
  engine::Routine FetchProjectPlacements();

 protected:
  void OnStart() override;
};
