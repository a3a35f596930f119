#pragma once
// The project settings asset ("VantorInteractive/Lumora/LMRSettings"): the project's
// identity per store platform, the ad, house-ad and log switches, the store and social
// addresses, the time scales and the ad placement table. One instance per process,
// loaded on first access; the backend overrides some values in memory, nothing is
// written back.
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Resources.h"
#include "game/core/Enums.h"

// The project's identity on one store platform.
struct ProjectInfo {
  std::string ProjectName;
  Brands Brand = Brands::Duskmere;
  ProjectCategory Category = ProjectCategory::Action;
  std::string BundleIdentifier;
  std::string Version;
  std::int32_t BuildCode = 0;

  ProjectInfo() = default;
  // Version and BuildCode stay empty.
  ProjectInfo(std::string projectName, Brands brand, ProjectCategory category, std::string bundleIdentifier)
      : ProjectName(std::move(projectName)),
        Brand(brand),
        Category(category),
        BundleIdentifier(std::move(bundleIdentifier)) {}
  bool operator==(const ProjectInfo&) const = default;
};

// One row of the placement table.
struct AdPlacements {
  bool Use = false;
  PlacementNames PlacementName = PlacementNames::MainMenu;
  PlacementTypes PlacementType = PlacementTypes::Network;

  AdPlacements() = default;
  AdPlacements(bool use, PlacementNames placementName, PlacementTypes placementType)
      : Use(use), PlacementName(placementName), PlacementType(placementType) {}
  bool operator==(const AdPlacements&) const = default;
};

// The same row as the backend sends it: value names as text, Use non-zero for true.
struct AdPlacementsServer {
  std::string Placement;
  std::string PlacementType;
  std::int32_t Use = 0;
};
// Reads {"Placement": text, "PlacementType": text, "Use": integer}; throws on wrong types.
void from_json(const nlohmann::json& j, AdPlacementsServer& row);

class LMRSettings {
 public:
  // [SECTION] Fields, in declaration order (defaults of a settings object without the asset)
  std::string UserSignature;
  std::int32_t ProjectID = 0;  // -1: not assigned
  Platforms Platform = Platforms::Google;
  Orientation ProjectOrientation = Orientation::Landscape;
  std::optional<ProjectInfo> ProjectData_Google;
  std::optional<ProjectInfo> ProjectData_Apple;
  std::optional<ProjectInfo> ProjectData_Amazon;
  std::optional<ProjectInfo> ProjectData_UDP;
  std::string AppleID;
  std::shared_ptr<const engine::Picture> Icon;
  bool EnableAdvertisements = false;
  bool EnableTestAds = false;
  bool EnableCrossPromo = false;
  ::CampaignType CampaignType = ::CampaignType::LocalCampaign;
  ::CampaignType ReceiveUniversalAds = ::CampaignType::UniversalCampaign;
  bool EnableLogs = false;
  std::string RateUs_Google = "Not Fetched";
  std::string RateUs_Amazon = "Not Fetched";
  std::string RateUs_Apple = "Not Fetched";
  std::string MoreGames_Google = "Not Fetched";
  std::string MoreGames_Amazon = "Not Fetched";
  std::string MoreGames_Apple = "Not Fetched";
  std::string SocialMedia_Facebook = "Not Fetched";
  std::string SocialMedia_Instagram = "Not Fetched";
  std::string SocialMedia_Youtube = "Not Fetched";
  std::string PromoText_1;
  std::string PromoText_2;
  std::string PromoText_3;
  std::vector<std::shared_ptr<const engine::Picture>> InterstitialAds;
  std::vector<std::string> InterstitialVideoAds;  // resource paths of video clips
  std::vector<std::string> VideoAds;              // resource paths of video clips
  bool EnableGameStore = false;
  bool FadeTransition = true;
  float FadeSpeed = 1.5f;
  float DefaultTimeScale = 1.0f;
  float PauseTimeScale = 0.01f;  // not 0: paused routines still creep on
  bool LockLevels = true;
  std::int32_t PlayableLevels = 10;
  bool LockPlayers = true;
  std::int32_t TotalPlayers = 3;
  std::vector<AdPlacements> AdPlacement;
  Stage ProjectStage = Stage::TESTING;
  // Outside services (http or https addresses, no trailing path needed): the maker's
  // backend (every endpoint is this plus its path), the address the start-up probes
  // until the network answers, and the consent-lookup service of the mediation.
  std::string BackendURL = "http://127.0.0.1:8765";
  std::string ReachabilityProbeURL = "http://127.0.0.1:8765";
  std::string ConsentLookupURL = "http://127.0.0.1:8765";

  // [SECTION] The instance
  // Loaded from the resource on the first call; a settings object with the defaults when
  // the resource is missing or is not a settings asset (no message). Lives to the end.
  static LMRSettings& Instance();
  // Forgets the instance, so the next access loads the asset again (a new process).
  static void ResetInstance();
  // Reads a settings asset. Members absent from the text keep their defaults; members
  // of a wrong type or unknown enumeration names make the whole text unusable (nothing).
  static std::optional<LMRSettings> FromAssetText(std::string_view text);

  // [SECTION] Plain accessors
  static Stage GetProjectStage() { return Instance().ProjectStage; }
  static std::string GetSignature() { return Instance().UserSignature; }
  static std::int32_t GetProjectID() { return Instance().ProjectID; }
  static bool IsAdvertisementsEnabled() { return Instance().EnableAdvertisements; }
  static bool IsCrossPromoEnabled() { return Instance().EnableCrossPromo; }
  static Platforms GetPlatform() { return Instance().Platform; }
  static bool EnableFadeTransition() { return Instance().FadeTransition; }
  static float GetFadeSpeed() { return Instance().FadeSpeed; }
  static float GetDefaultTimeScale() { return Instance().DefaultTimeScale; }
  static float GetPauseTimeScale() { return Instance().PauseTimeScale; }
  static std::int32_t GetPlayableLevels() { return Instance().PlayableLevels; }
  static std::int32_t GetTotalPlayers() { return Instance().TotalPlayers; }
  static bool GetLockLevels() { return Instance().LockLevels; }
  static bool GetLockPlayers() { return Instance().LockPlayers; }
  static bool IsGameStoreEnabled() { return Instance().EnableGameStore; }
  static std::string GetFacebookURL() { return Instance().SocialMedia_Facebook; }
  static std::string GetInstagramURL() { return Instance().SocialMedia_Instagram; }
  static std::string GetYoutubeURL() { return Instance().SocialMedia_Youtube; }
  static void SetTotalPlayers(std::int32_t PlayersCount) { Instance().TotalPlayers = PlayersCount; }
  static std::string GetBackendURL() { return Instance().BackendURL; }
  static std::string GetReachabilityProbeURL() { return Instance().ReachabilityProbeURL; }
  static std::string GetConsentLookupURL() { return Instance().ConsentLookupURL; }

  // [SECTION] Accessors keyed by the platform
  // The platform's record (none when the asset has none); a new empty record for a
  // platform value outside the enumeration.
  static std::optional<ProjectInfo> GetProjectInfo() { return GetProjectInfoExplicit(GetPlatform()); }
  static std::optional<ProjectInfo> GetProjectInfoExplicit(Platforms platform);
  // The brand of the platform's record (Duskmere when the record is none); Fernhollow
  // for a platform value outside the enumeration.
  static Brands GetBrand();
  // UDP: "UPD RateUs"; a platform value outside the enumeration: none.
  static std::optional<std::string> GetRateUsURL();
  // UDP and values outside the enumeration: none.
  static std::optional<std::string> GetMoreGamesURL();
  // "VantorInteractive/BrandLogo/<brand name>", or null when there is no such picture.
  static std::shared_ptr<const engine::Picture> GetBrandLogo();
  // The first row of AdPlacement with that name, or none.
  static std::optional<AdPlacements> GetPlacementByName(PlacementNames placementName);

  // [SECTION] Overrides (in memory only)
  static void OverrideProjectSettings(bool enableTestAds, bool enableAdvertismenets, bool enableCrosspromo,
                                      bool enableLogs, ::CampaignType campaignType, ::CampaignType campaignOverride);
  static void OverridePlacements(std::vector<AdPlacements> placements);
  // Refreshes SharedUtils and the mediation settings from these settings.
  static void OverrideSharedData();
  static void ResetAdvertisementsData();

  // [SECTION] Editing helpers
  void CopyGoogleSettingstoOthers();
  void ResetAllSettings();
  // Absent or empty: "Please provide your user signature !"; 35 to 55 characters pass
  // (message untouched); any other length: "Please provide a valid user signature !".
  static bool ValidateSignature(const std::optional<std::string>& signature, std::string& errorMessage);

 private:
  static inline std::unique_ptr<LMRSettings> instance_;
};
