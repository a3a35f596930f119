#pragma once
// Process-wide shared values (refreshed from the project settings by
// LMRSettings::OverrideSharedData), the framework's and the mediation's log helpers and
// the shared check of backend reply texts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/core/Enums.h"

// Development-time project record read from "ProjectMeta.asset"; nothing at run time needs it.
struct ProjectMeta {};

struct SharedUtils {
  // [SECTION] Shared values (defaults until the first OverrideSharedData)
  static inline std::int32_t ProjectID = -1;
  static inline std::string Signature;
  static inline bool EnableLogs = false;
  static inline bool TestAds = false;
  static inline Brands Brand = Brands::Duskmere;
  static inline Platforms Platform = Platforms::Google;  // UDP builds store Google here
  static inline ProjectCategory Category = ProjectCategory::Action;
  static inline Orientation GameOrientation = Orientation::Landscape;

  static std::int32_t GetProjectId() { return ProjectID; }

  // Puts every shared value back to its default (a new process; used between test engines).
  static void ResetSharedValues();

  // [SECTION] Log helpers: information level, and only while EnableLogs is true.
  static void ShowMessage_LMR(std::string_view message);  // "Lumora: " + message
  static void ShowWarning_LMR(std::string_view message);
  static void ShowError_LMR(std::string_view message);
  static void ShowMessage_QN(std::string_view message);  // "Orvanta: " + message
  static void ShowWarning_QN(std::string_view message);
  static void ShowError_QN(std::string_view message);

  // [SECTION] Backend reply checks
  // True when the lower-cased reply contains "failed" (skipped when ignore is true),
  // "sorry", "invalid" or "mismatch" as plain substrings.
  static bool HasError_LMR(std::string_view query, bool ignore);
  static bool HasError_QN(std::string_view query);

  // [SECTION] Development-time helpers
  // "ProjectSettings/ProjectMeta.asset" beside the application's data folder.
  static std::string GetSavePath();
  // The parsed meta file, or nothing when it is absent or not a JSON object.
  static std::optional<ProjectMeta> GetMeta();
};
