#pragma once
// The analytics service: progression, ad and design events sent under the game's key.
// This is the local stand-in of the phone build's analytics SDK, with the same calls.
//
// Supports: game key and secret key per platform slot (slot 0 the Google and Amazon
// builds, slot 1 the Apple build), initialisation with the keys of the build's slot,
// progression events (start, complete, fail; one to three progression names), ad events
// (action, ad type, ad network name, placement), design events (an id, with or without
// a value). Every call is recorded in order (Analytics::Calls) and appended to
// "analytics.jsonl" in the data folder; a secret key is kept out of both (recorded as
// "<secret>"). Events before a successful Initialize, and events without a name, are
// not sent: they are recorded and logged.
// Does not support: sending anything over the network, business, resource or error
// events, custom dimensions, sessions.
#include <string>

#include "sdks/common/CallRecord.h"

namespace analytics {

enum class ProgressionStatus { Start, Complete, Fail };
enum class AdAction { Show, Clicked };
enum class AdType { Video, RewardedVideo, Interstitial, Banner, OfferWall };
const char* ProgressionStatusName(ProgressionStatus status);
const char* AdActionName(AdAction action);
const char* AdTypeName(AdType type);

struct PlatformKeys {
  std::string gameKey;
  std::string secretKey;
};

// How the stand-in runs (tests and tools).
struct AnalyticsSettings {
  int platformSlot = 0;  // the slot whose keys this build starts with
};

class Analytics {
 public:
  static constexpr int kPlatformSlots = 2;
  // The service's own object, which the game places in its scene before the start; it
  // ships in the game's resources as a template under this path.
  static constexpr const char* kTemplatePath = "GameAnalytics/GameAnalytics";
  // Registers that template (an object named "GameAnalytics"). The game calls it once at boot.
  static void RegisterTemplate();
  // Sets the keys of one platform slot (0 or 1; others are refused with a warning).
  static void SetPlatformKeys(int slot, std::string gameKey, std::string secretKey);
  // Starts the service with the keys of the build's slot; without both keys it stays
  // off with a warning. A second start is ignored.
  static void Initialize();

  static void AddProgressionEvent(ProgressionStatus status, std::string progression01);
  static void AddProgressionEvent(ProgressionStatus status, std::string progression01, std::string progression02);
  static void AddProgressionEvent(ProgressionStatus status, std::string progression01, std::string progression02,
                                  std::string progression03);
  static void AddAdEvent(AdAction action, AdType type, std::string adSdkName, std::string adPlacement);
  static void AddDesignEvent(std::string eventId);
  static void AddDesignEvent(std::string eventId, double value);

  // [SECTION] The stand-in's own surface (tests and tools)
  static AnalyticsSettings& Settings();
  static bool IsInitialized();
  static PlatformKeys Keys(int slot);  // empty for a slot never set
  // Events sent since the start (the calls the service accepted), in order.
  static const sdks::CallRecord& Sent();
  // Every call the game made, in order.
  static const sdks::CallRecord& Calls();
  // Back to the state of a fresh process (tests).
  static void Reset();
};

}  // namespace analytics
