/*
 * Turns the project settings asset into one process-wide settings object and serves the rest of
 * the framework from it. The first call to Instance reads the asset through FromAssetText, which
 * accepts it whole or not at all, and falls back to default values. The static accessors then pick
 * the record or address that fits the configured platform. The Override functions change that same
 * object in memory, and OverrideSharedData copies selected values into SharedUtils and QNSettings.
 * Those are copies, so a later change to the settings reaches them only when OverrideSharedData
 * runs again.
 */
#include "game/core/LMRSettings.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/core/SharedUtils.h"
#include "game/core/JsonRead.h"
#include "game/core/QNSettings.h"

using nlohmann::json;
using namespace json_read;

namespace {
constexpr std::string_view kAssetPath = "VantorInteractive/Lumora/LMRSettings";
// The closing slash is needed because GetBrandLogo appends the brand's name directly.
constexpr std::string_view kBrandLogoFolder = "VantorInteractive/BrandLogo/";

// [SECTION] Readers of asset members (game/core/JsonRead.h; a wrong type throws, an absent
// member leaves the field).

// Time scales and speeds multiply game time: a value that is not finite, negative or
// huge (3.4e38 runs the clock to infinity within frames) keeps the default, with a warning.
constexpr double kMaxRate = 100;
// A value that is not a number throws and so rejects the whole asset, while a number out of range
// costs only this one field. Both ends are accepted: 0 and 100 are stored, 100.5 and -1 are not.
void SetRate(const json& j, std::string_view name, float& field) {
  const json* v = Member(j, name);
  if (!v) return;
  if (!v->is_number()) Wrong(name, "a number");
  double value = v->get<double>();
  if (std::isfinite(value) && value >= 0 && value <= kMaxRate) {
    field = float(value);
    return;
  }
  // The text begins with the quote that closes the setting's name in the warning below. %g prints
  // at most 13 characters here, so the longest result stays well under 96.
  char text[96];
  std::snprintf(text, sizeof text, "\" is %g, outside 0 to %g; the default %g is used", value, kMaxRate,
                double(field));
  engine::Log::Warning(std::string("Lumora: the setting \"").append(name).append(text));
}

// An explicit null clears the platform's record, whereas an object with missing members gives a
// record that keeps ProjectInfo's defaults for them.
std::optional<ProjectInfo> ReadProjectInfo(const json& v, std::string_view name) {
  if (v.is_null()) return std::nullopt;
  if (!v.is_object()) Wrong(name, "a project record");
  ProjectInfo info;
  Set(v, "ProjectName", info.ProjectName, ReadText);
  Set(v, "Brand", info.Brand, ReadEnum<Brands>);
  Set(v, "Category", info.Category, ReadEnum<ProjectCategory>);
  Set(v, "BundleIdentifier", info.BundleIdentifier, ReadText);
  Set(v, "Version", info.Version, ReadText);
  Set(v, "BuildCode", info.BuildCode, ReadInt);
  return info;
}

// Pictures are named by resource path; a path that resolves to no picture reads as none.
std::shared_ptr<const engine::Picture> ReadPicture(const json& v, std::string_view name) {
  if (v.is_null()) return nullptr;
  std::string path = ReadText(v, name);
  // Pictures can be loaded only while an engine is current. The path is read before this test, so
  // a member of the wrong type is rejected either way.
  if (!engine::Engine::HasCurrent()) return nullptr;
  return engine::Resources::LoadPicture(path);
}

// Each item is read under the list's own name, so an error names the list and not the position.
// One bad item throws and the items already read are dropped.
template <class T, class F>
std::vector<T> ReadList(const json& v, std::string_view name, F readItem) {
  if (!v.is_array()) Wrong(name, "a list");
  std::vector<T> out;
  for (const json& item : v) out.push_back(readItem(item, name));
  return out;
}

AdPlacements ReadPlacement(const json& v, std::string_view name) {
  if (!v.is_object()) Wrong(name, "a list of placement rows");
  AdPlacements row;
  Set(v, "Use", row.Use, ReadBool);
  Set(v, "PlacementName", row.PlacementName, ReadEnum<PlacementNames>);
  Set(v, "PlacementType", row.PlacementType, ReadEnum<PlacementTypes>);
  return row;
}

// The result points into s, so callers can replace the record as well as read it, and it is valid
// only as long as s lives. Null means an unknown platform; an empty optional behind the pointer
// means a known platform without a record.
std::optional<ProjectInfo>* RecordFor(LMRSettings& s, Platforms platform) {
  switch (platform) {
    case Platforms::Google: return &s.ProjectData_Google;
    case Platforms::Apple: return &s.ProjectData_Apple;
    case Platforms::Amazon: return &s.ProjectData_Amazon;
    case Platforms::UDP: return &s.ProjectData_UDP;
  }
  return nullptr;  // a value outside the enumeration
}
}  // namespace

// [SECTION] Rows from the backend

void from_json(const json& j, AdPlacementsServer& row) {
  if (!j.is_object()) Wrong("Data", "a list of placement rows");
  // Clearing the row first keeps values of an earlier read from surviving where a member is
  // absent. Placement and PlacementType stay plain text here, so an unknown name does not make the
  // read fail.
  row = AdPlacementsServer{};
  Set(j, "Placement", row.Placement, ReadText);
  Set(j, "PlacementType", row.PlacementType, ReadText);
  Set(j, "Use", row.Use, ReadInt);
}

// [SECTION] The instance

std::optional<LMRSettings> LMRSettings::FromAssetText(std::string_view text) {
  json j = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  // All members are read into this local object, so a throw at the last one also discards
  // everything before it. For example, a ProjectID written as "12" in quotes makes the function
  // return nothing, even though UserSignature was already read.
  LMRSettings s;
  try {
    Set(j, "UserSignature", s.UserSignature, ReadText);
    Set(j, "ProjectID", s.ProjectID, ReadInt);
    Set(j, "Platform", s.Platform, ReadEnum<Platforms>);
    Set(j, "ProjectOrientation", s.ProjectOrientation, ReadEnum<Orientation>);
    Set(j, "ProjectData_Google", s.ProjectData_Google, ReadProjectInfo);
    Set(j, "ProjectData_Apple", s.ProjectData_Apple, ReadProjectInfo);
    Set(j, "ProjectData_Amazon", s.ProjectData_Amazon, ReadProjectInfo);
    Set(j, "ProjectData_UDP", s.ProjectData_UDP, ReadProjectInfo);
    Set(j, "AppleID", s.AppleID, ReadText);
    Set(j, "Icon", s.Icon, ReadPicture);
    Set(j, "EnableAdvertisements", s.EnableAdvertisements, ReadBool);
    Set(j, "EnableTestAds", s.EnableTestAds, ReadBool);
    Set(j, "EnableCrossPromo", s.EnableCrossPromo, ReadBool);
    // The leading :: is required: inside this class the plain name CampaignType means the data
    // member, not the enumeration.
    Set(j, "CampaignType", s.CampaignType, ReadEnum<::CampaignType>);
    Set(j, "ReceiveUniversalAds", s.ReceiveUniversalAds, ReadEnum<::CampaignType>);
    Set(j, "EnableLogs", s.EnableLogs, ReadBool);
    Set(j, "RateUs_Google", s.RateUs_Google, ReadText);
    Set(j, "RateUs_Amazon", s.RateUs_Amazon, ReadText);
    Set(j, "RateUs_Apple", s.RateUs_Apple, ReadText);
    Set(j, "MoreGames_Google", s.MoreGames_Google, ReadText);
    Set(j, "MoreGames_Amazon", s.MoreGames_Amazon, ReadText);
    Set(j, "MoreGames_Apple", s.MoreGames_Apple, ReadText);
    Set(j, "SocialMedia_Facebook", s.SocialMedia_Facebook, ReadText);
    Set(j, "SocialMedia_Instagram", s.SocialMedia_Instagram, ReadText);
    Set(j, "SocialMedia_Youtube", s.SocialMedia_Youtube, ReadText);
    Set(j, "PromoText_1", s.PromoText_1, ReadText);
    Set(j, "PromoText_2", s.PromoText_2, ReadText);
    Set(j, "PromoText_3", s.PromoText_3, ReadText);
    // Paths that resolve to no picture are left out, so this list can be shorter than the asset's
    // and positions in the two need not match.
    if (const json* v = Member(j, "InterstitialAds")) {
      for (auto& pic : ReadList<std::shared_ptr<const engine::Picture>>(*v, "InterstitialAds", ReadPicture))
        if (pic) s.InterstitialAds.push_back(std::move(pic));
    }
    if (const json* v = Member(j, "InterstitialVideoAds"))
      s.InterstitialVideoAds = ReadList<std::string>(*v, "InterstitialVideoAds", ReadText);
    if (const json* v = Member(j, "VideoAds")) s.VideoAds = ReadList<std::string>(*v, "VideoAds", ReadText);
    Set(j, "EnableGameStore", s.EnableGameStore, ReadBool);
    Set(j, "FadeTransition", s.FadeTransition, ReadBool);
    SetRate(j, "FadeSpeed", s.FadeSpeed);
    SetRate(j, "DefaultTimeScale", s.DefaultTimeScale);
    SetRate(j, "PauseTimeScale", s.PauseTimeScale);
    Set(j, "LockLevels", s.LockLevels, ReadBool);
    Set(j, "PlayableLevels", s.PlayableLevels, ReadInt);
    Set(j, "LockPlayers", s.LockPlayers, ReadBool);
    Set(j, "TotalPlayers", s.TotalPlayers, ReadInt);
    if (const json* v = Member(j, "AdPlacement")) s.AdPlacement = ReadList<AdPlacements>(*v, "AdPlacement", ReadPlacement);
    Set(j, "ProjectStage", s.ProjectStage, ReadEnum<Stage>);
    Set(j, "BackendURL", s.BackendURL, ReadText);
    Set(j, "ReachabilityProbeURL", s.ReachabilityProbeURL, ReadText);
    Set(j, "ConsentLookupURL", s.ConsentLookupURL, ReadText);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return s;
}

// With no current engine at the first call, the defaults are kept and the asset is not tried again
// until ResetInstance. A missing asset is an ordinary case and gives no warning; other load
// failures do.
LMRSettings& LMRSettings::Instance() {
  if (instance_) return *instance_;
  std::optional<LMRSettings> loaded;
  if (engine::Engine::HasCurrent()) {
    engine::Result<std::string> text = engine::Resources::LoadSettingsText(kAssetPath);
    if (text)
      loaded = FromAssetText(*text);
    else if (text.error().code != std::errc::no_such_file_or_directory)
      engine::Log::Warning("Lumora: the project settings are not used: " + text.error().message);
  }
  instance_ = std::make_unique<LMRSettings>(loaded ? std::move(*loaded) : LMRSettings{});
  return *instance_;
}

// References obtained from Instance dangle after this. The next access reads the asset again, so
// values set by the Override functions are lost.
void LMRSettings::ResetInstance() { instance_.reset(); }

// [SECTION] Accessors keyed by the platform

std::optional<ProjectInfo> LMRSettings::GetProjectInfoExplicit(Platforms platform) {
  // The caller gets a copy. A known platform without a record yields nothing, while a value
  // outside the enumeration yields an empty record.
  if (auto* record = RecordFor(Instance(), platform)) return *record;
  return ProjectInfo{};
}

// There are two separate fallbacks: a platform outside the enumeration gives Fernhollow, a known
// platform without a record gives the default brand of ProjectInfo.
Brands LMRSettings::GetBrand() {
  auto* record = RecordFor(Instance(), GetPlatform());
  if (!record) return Brands::Fernhollow;
  return record->has_value() ? (*record)->Brand : ProjectInfo{}.Brand;
}

std::optional<std::string> LMRSettings::GetRateUsURL() {
  const LMRSettings& s = Instance();
  switch (s.Platform) {
    case Platforms::Google: return s.RateUs_Google;
    case Platforms::Apple: return s.RateUs_Apple;
    case Platforms::Amazon: return s.RateUs_Amazon;
    case Platforms::UDP: return std::string("UPD RateUs");
  }
  return std::nullopt;
}

std::optional<std::string> LMRSettings::GetMoreGamesURL() {
  const LMRSettings& s = Instance();
  switch (s.Platform) {
    case Platforms::Google: return s.MoreGames_Google;
    case Platforms::Apple: return s.MoreGames_Apple;
    case Platforms::Amazon: return s.MoreGames_Amazon;
    // UDP has no address of its own here and shares the empty result with values outside the
    // enumeration.
    case Platforms::UDP: break;
  }
  return std::nullopt;
}

std::shared_ptr<const engine::Picture> LMRSettings::GetBrandLogo() {
  // For the brand Ambergate the path becomes "VantorInteractive/BrandLogo/Ambergate", so renaming
  // a brand in its name table also requires renaming its picture.
  std::string path(kBrandLogoFolder);
  path.append(EnumName(GetBrand()));
  return engine::Resources::LoadPicture(path);
}

// The first matching row wins if a name occurs twice. Rows with Use set to false are returned too,
// so the caller has to look at that flag.
std::optional<AdPlacements> LMRSettings::GetPlacementByName(PlacementNames placementName) {
  for (const AdPlacements& row : Instance().AdPlacement)
    if (row.PlacementName == placementName) return row;
  return std::nullopt;
}

// [SECTION] Overrides

void LMRSettings::OverrideProjectSettings(bool enableTestAds, bool enableAdvertismenets, bool enableCrosspromo,
                                          bool enableLogs, ::CampaignType campaignType,
                                          ::CampaignType campaignOverride) {
  LMRSettings& s = Instance();
  s.EnableTestAds = enableTestAds;
  s.EnableAdvertisements = enableAdvertismenets;
  s.EnableCrossPromo = enableCrosspromo;
  s.EnableLogs = enableLogs;
  s.CampaignType = campaignType;
  s.ReceiveUniversalAds = campaignOverride;
}

// The list is replaced, not merged: a placement absent from the new rows is no longer found by
// GetPlacementByName.
void LMRSettings::OverridePlacements(std::vector<AdPlacements> placements) { Instance().AdPlacement = std::move(placements); }

void LMRSettings::OverrideSharedData() {
  const LMRSettings& s = Instance();
  // A platform without a record counts as an empty record (brand and category 0), so
  // a settings asset that lacks one refreshes to the defaults instead of failing.
  ProjectInfo info = GetProjectInfo().value_or(ProjectInfo{});
  SharedUtils::ProjectID = s.ProjectID;
  SharedUtils::Signature = s.UserSignature;
  SharedUtils::EnableLogs = s.EnableLogs;
  SharedUtils::TestAds = s.EnableTestAds;
  SharedUtils::Brand = info.Brand;
  SharedUtils::GameOrientation = s.ProjectOrientation;
  // SharedUtils sees UDP as Google, while QNSettings below receives the platform unchanged. A UDP
  // build therefore reports two different platforms, depending on which of them is asked.
  SharedUtils::Platform = s.Platform == Platforms::UDP ? Platforms::Google : s.Platform;
  SharedUtils::Category = info.Category;
  QNSettings::SetPlatform(s.Platform);
  QNSettings::SetLogs(s.EnableLogs);
  QNSettings::SetBrand(info.Brand);
}

// Only this object's hold on the pictures is released; one that is still shared elsewhere stays
// alive. Clearing a vector keeps its capacity, so shrink_to_fit follows to ask for that memory
// back.
void LMRSettings::ResetAdvertisementsData() {
  LMRSettings& s = Instance();
  s.Icon.reset();
  s.InterstitialAds.clear();
  s.InterstitialAds.shrink_to_fit();
  s.InterstitialVideoAds.clear();
  s.InterstitialVideoAds.shrink_to_fit();
  s.VideoAds.clear();
  s.VideoAds.shrink_to_fit();
}

// [SECTION] Editing helpers

void LMRSettings::CopyGoogleSettingstoOthers() {
  if (!ProjectData_Google) return;
  // Only these three can be a target, which excludes copying Google onto itself and guarantees
  // that RecordFor below does not return null. The target's record is replaced as a whole, so its
  // former Version and BuildCode are not kept.
  if (Platform != Platforms::Apple && Platform != Platforms::Amazon && Platform != Platforms::UDP) return;
  const ProjectInfo& g = *ProjectData_Google;
  *RecordFor(*this, Platform) = ProjectInfo(g.ProjectName, g.Brand, g.Category, g.BundleIdentifier);
}

// The records become present but empty, not absent, so lookups for these platforms still return a
// record. Apart from AppleID, the other settings keep their values.
void LMRSettings::ResetAllSettings() {
  ProjectData_Google = ProjectInfo{};
  ProjectData_Apple = ProjectInfo{};
  ProjectData_Amazon = ProjectInfo{};
  ProjectData_UDP = ProjectInfo{};
  AppleID.clear();
}

// Only the length decides, and errorMessage is left untouched on success.
bool LMRSettings::ValidateSignature(const std::optional<std::string>& signature, std::string& errorMessage) {
  if (!signature || signature->empty()) {
    errorMessage = "Please provide your user signature !";
    return false;
  }
  // Characters, not bytes: UTF-8 continuation bytes do not count.
  std::size_t length = 0;
  // A two-byte letter such as C3 A9 counts once: C3 masked with C0 gives C0 and is counted, A9
  // gives 80 and is skipped. Thus 35 such letters pass although they take 70 bytes.
  for (unsigned char c : *signature)
    if ((c & 0xC0) != 0x80) ++length;
  if (length >= 35 && length <= 55) return true;
  errorMessage = "Please provide a valid user signature !";
  return false;
}
