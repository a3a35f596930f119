#pragma once
// The backend's data folder: "projects.json" (the projects and the promoted apps, the
// format in README.md) and "ads/" (the creatives, at their FileLink). Loaded and checked
// whole at start: a file that does not read, is not JSON or breaks the format stops the
// backend with the file and the reason, so a project is never half served.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Result.h"

namespace backend {

using Json = nlohmann::ordered_json;

// The store platforms a project record may be kept for (the game's platform names).
inline constexpr const char* kPlatformNames[] = {"Google", "Apple", "Amazon", "UDP"};
bool IsPlatformName(std::string_view name);

// What one project answers for one platform.
struct PlatformRecord {
  Json switches = Json::object();        // the project-switch reply, members as stored
  Json placements = Json::array();       // placement rows: Placement, PlacementType, Use
  Json banners = Json::array();          // banner rows: Platform, BannerSize, BannerPosition, AdTimer
  Json adIds = Json::array();            // ad-id rows: Platform, Network, AdKey
  std::vector<std::int32_t> crossPromo;  // the promoted apps' ids, in catalogue order
};

struct Project {
  std::int32_t id = 0;
  std::string name;
  std::string signature;
  std::map<std::string, PlatformRecord> platforms;  // by platform name
};

struct Creative {
  std::int32_t adType = 0;    // 1 icon, 2 large image, 4 video, 7 interstitial video
  std::string fileLink;       // "<app id>/<file>", below ads/
  int width = 0, height = 0;  // the size a generated creative is drawn at; 0: the type's default
};

// How the demo creatives of an app are drawn when their files are missing (Art.h).
struct ArtStyle {
  std::string title;
  std::string scene;  // "speedboat", "island", "lighthouse" or "submarine"
  std::uint32_t skyTop = 0, skyHorizon = 0, sea = 0, sun = 0, accent = 0;  // 0xRRGGBB
};

struct PromotedApp {
  std::int32_t id = 0;
  std::string name;
  std::string downloadLink;
  std::vector<std::string> promoMessages;
  std::vector<Creative> creatives;
  std::optional<ArtStyle> art;
};

struct DataSet {
  std::filesystem::path folder;
  std::map<std::int32_t, Project> projects;
  std::map<std::int32_t, PromotedApp> promotedApps;

  std::filesystem::path ProjectsFile() const { return folder / "projects.json"; }
  std::filesystem::path AdsFolder() const { return folder / "ads"; }
  // The account signatures of every project.
  bool IsKnownSignature(std::string_view signature) const;
};

// Reads and checks `folder`/projects.json. The error names the file and, for a format
// fault, the member ("Projects.1001.Platforms.Google.Placements[2].Use: not an integer").
engine::Result<DataSet> LoadDataSet(const std::filesystem::path& folder);

// Checks a parsed projects.json; `file` names it in errors.
engine::Result<DataSet> ReadDataSet(const Json& document, const std::filesystem::path& folder);

// The demo data set committed with the backend (backend/demo/projects.json), as text.
std::string_view DemoProjectsJson();

// Writes the demo projects.json into `folder` (created when missing) unless the folder
// already has one. Returns whether it wrote.
engine::Result<bool> SeedDemoData(const std::filesystem::path& folder);

// Compares two texts in time that depends only on their lengths.
bool SameText(std::string_view a, std::string_view b);

}  // namespace backend
