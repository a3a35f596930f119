/*
 * Holds the reset of the process-wide settings, the gated log writers, the scan of backend replies
 * for error words and a development-time file probe. The log methods all pass through one helper,
 * so EnableLogs silences them together, and both reply checks share one word list.
 */
#include "game/core/SharedUtils.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"

// These values repeat the initialisers in the header. A default changed in only one of the two
// places makes a reset differ from a fresh process.
void SharedUtils::ResetSharedValues() {
  ProjectID = -1;
  Signature.clear();
  EnableLogs = false;
  TestAds = false;
  Brand = Brands::Duskmere;
  Platform = Platforms::Google;
  Category = ProjectCategory::Action;
  GameOrientation = Orientation::Landscape;
}

// [SECTION] Log helpers

namespace {
// The gate comes before the line is built, so a silenced call allocates nothing here.
void WriteIfEnabled(std::string_view prefix, std::string_view message) {
  if (!SharedUtils::EnableLogs) return;
  std::string line(prefix);
  line.append(message);
  engine::Log::Info(line);
}
}  // namespace

void SharedUtils::ShowMessage_LMR(std::string_view message) { WriteIfEnabled("Lumora: ", message); }
void SharedUtils::ShowWarning_LMR(std::string_view message) { WriteIfEnabled("Lumora: ", message); }
void SharedUtils::ShowError_LMR(std::string_view message) { WriteIfEnabled("Lumora: ", message); }
void SharedUtils::ShowMessage_QN(std::string_view message) { WriteIfEnabled("Orvanta: ", message); }
void SharedUtils::ShowWarning_QN(std::string_view message) { WriteIfEnabled("Orvanta: ", message); }
void SharedUtils::ShowError_QN(std::string_view message) { WriteIfEnabled("Orvanta: ", message); }

// [SECTION] Reply checks

bool SharedUtils::HasError_LMR(std::string_view query, bool ignore) {
  std::string lower(query);
  // Byte-wise ASCII lowering: the markers are ASCII, and multi-byte UTF-8 stays intact.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  // "Login FAILED" is an error unless ignore is true, while "Failed: invalid id" is one either
  // way. An empty reply is no error.
  auto has = [&](std::string_view marker) { return lower.find(marker) != std::string::npos; };
  if (!ignore && has("failed")) return true;
  return has("sorry") || has("invalid") || has("mismatch");
}

bool SharedUtils::HasError_QN(std::string_view query) { return HasError_LMR(query, false); }

// [SECTION] Development-time helpers

std::string SharedUtils::GetSavePath() {
  std::filesystem::path data = engine::Application::persistentDataPath();
  return (data.parent_path() / "ProjectSettings" / "ProjectMeta.asset").string();
}

std::optional<ProjectMeta> SharedUtils::GetMeta() {
  auto text = engine::ReadFile(GetSavePath(), engine::FileKind::SettingsAsset);
  if (!text) return std::nullopt;
  // With exceptions off, malformed text gives a discarded value, which is not an object either, so
  // bad syntax leaves by the same exit as a JSON array.
  auto parsed = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return std::nullopt;
  return ProjectMeta{};
}
