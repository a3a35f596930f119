#pragma once
// The mediation settings: one instance per process. This is the start of it: the
// brand, platform and log switch that the project settings push into it at every
// refresh. The ad keys, ids, banner and pacing values join it with the mediation wrapper.
#include <memory>

#include "game/core/Enums.h"

class QNSettings {
 public:
  Brands Brand = Brands::Duskmere;
  Platforms Platform = Platforms::Google;
  bool Logs = false;  // kept equal to the project's log switch

  // The process-wide settings object, created on first use.
  static QNSettings& Instance();
  // Forgets the instance (a new process; used between test engines).
  static void ResetInstance();

  static Brands GetBrand() { return Instance().Brand; }
  static Platforms GetPlatform() { return Instance().Platform; }
  static bool GetLogs() { return Instance().Logs; }
  static void SetBrand(Brands brand) { Instance().Brand = brand; }
  static void SetLogs(bool logs) { Instance().Logs = logs; }
  static void SetPlatform(Platforms platform) { Instance().Platform = platform; }

 private:
  static inline std::unique_ptr<QNSettings> instance_;
};
