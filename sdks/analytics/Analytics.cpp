/*
 * Keeps a process-wide analytics state and turns event calls into text records. Event methods
 * build a call and pass it to Send, which logs it first and adds it to the sent record only once
 * the service has started and the event is well formed. Keys for the selected slot must therefore
 * be set before Initialize, and Initialize must succeed before events count as sent. The log of
 * calls lives in its own static object, apart from the rest of the state, so Reset has to clear
 * both.
 */
#include "sdks/analytics/Analytics.h"

#include <array>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "sdks/common/KitSupport.h"

namespace analytics {

namespace {

constexpr const char* kKit = "Analytics";

struct ServiceState {
  sdks::CallRecord sent;
  AnalyticsSettings settings;
  std::array<PlatformKeys, Analytics::kPlatformSlots> keys;
  bool initialized = false;
  bool warnedNotStarted = false;  // events before the start are dropped with one warning
};

ServiceState& State() {
  static ServiceState state;
  return state;
}

sdks::LoggedCalls& KitCalls() {
  static sdks::LoggedCalls calls(kKit, "analytics.jsonl");
  return calls;
}

void Record(sdks::Call call) { KitCalls().AddCall(std::move(call)); }

// Sends the recorded event when the service runs and the event is well formed.
void Send(sdks::Call call, bool wellFormed, const char* problem) {
  // Copies the call, because it is still needed below. Recording ahead of both checks keeps
  // dropped events visible in Calls().
  Record(call);
  ServiceState& s = State();
  // Tested before the form of the event, so a malformed event sent too early gets at most the
  // not-started warning.
  if (!s.initialized) {
    if (!s.warnedNotStarted) engine::Log::Warning("Analytics: events are dropped until Initialize succeeds");
    s.warnedNotStarted = true;
    return;
  }
  if (!wellFormed) {
    engine::Log::Warning(std::string("Analytics: ") + call.name + " dropped: " + problem);
    return;
  }
  s.sent.AddCall(std::move(call));
}

sdks::Call Progression(ProgressionStatus status, std::vector<std::string> names) {
  // The status name takes args[0] and the progression names follow, for example {"Start",
  // "world1", "level2"}.
  sdks::Call call{"AddProgressionEvent", {ProgressionStatusName(status)}};
  for (std::string& n : names) call.args.push_back(std::move(n));
  return call;
}

bool NamesGiven(const sdks::Call& call) {
  // Starts at 1 to skip the status name in args[0].
  for (std::size_t i = 1; i < call.args.size(); ++i)
    if (call.args[i].empty()) return false;
  return true;
}

}  // namespace

const char* ProgressionStatusName(ProgressionStatus status) {
  // Indexed by the enum's value, so the order must match the declaration of ProgressionStatus.
  static const char* const names[] = {"Start", "Complete", "Fail"};
  return names[int(status)];
}

const char* AdActionName(AdAction action) { return action == AdAction::Show ? "Show" : "Clicked"; }

const char* AdTypeName(AdType type) {
  // Same order as AdType; a new enumerator needs its name at the same position.
  static const char* const names[] = {"Video", "RewardedVideo", "Interstitial", "Banner", "OfferWall"};
  return names[int(type)];
}

void Analytics::SetPlatformKeys(int slot, std::string gameKey, std::string secretKey) {
  // The secret stays out of the record and its file: only whether one was given.
  Record({"SetPlatformKeys", {sdks::FormatArg(slot), gameKey, secretKey.empty() ? "" : "<secret>"}});
  // Checked after recording, so a refused slot still shows in Calls(). With two slots, 0 and 1
  // pass while -1 and 2 are refused.
  if (slot < 0 || slot >= kPlatformSlots) {
    engine::Log::Warning("Analytics: there is no platform slot " + std::to_string(slot));
    return;
  }
  State().keys[std::size_t(slot)] = {std::move(gameKey), std::move(secretKey)};
}

void Analytics::Initialize() {
  Record({"Initialize", {}});
  ServiceState& s = State();
  // Only a successful start sets the flag, so a call that failed for lack of keys can be repeated
  // once they are set.
  if (s.initialized) {
    engine::Log::Warning("Analytics: Initialize was called again; the service is already started");
    return;
  }
  const int slot = s.settings.platformSlot;
  // An out-of-range slot yields empty keys here, so it ends in the same warning as a slot never
  // set.
  const PlatformKeys keys = Keys(slot);
  if (keys.gameKey.empty() || keys.secretKey.empty()) {
    engine::Log::Warning("Analytics: no game key and secret key for platform slot " + std::to_string(slot) +
                         "; the service does not start");
    return;
  }
  s.initialized = true;
  engine::Log::Info("Analytics: started with game key " + keys.gameKey);
}

void Analytics::AddProgressionEvent(ProgressionStatus status, std::string progression01) {
  sdks::Call call = Progression(status, {std::move(progression01)});
  // Worked out in its own statement because the next line moves the call away, and the order in
  // which arguments are evaluated is not fixed.
  const bool ok = NamesGiven(call);
  Send(std::move(call), ok, "a progression name is empty");
}

void Analytics::AddProgressionEvent(ProgressionStatus status, std::string progression01, std::string progression02) {
  sdks::Call call = Progression(status, {std::move(progression01), std::move(progression02)});
  const bool ok = NamesGiven(call);
  Send(std::move(call), ok, "a progression name is empty");
}

void Analytics::AddProgressionEvent(ProgressionStatus status, std::string progression01, std::string progression02,
                                    std::string progression03) {
  sdks::Call call = Progression(status, {std::move(progression01), std::move(progression02), std::move(progression03)});
  const bool ok = NamesGiven(call);
  Send(std::move(call), ok, "a progression name is empty");
}

void Analytics::AddAdEvent(AdAction action, AdType type, std::string adSdkName, std::string adPlacement) {
  // Read before the name is moved into the call. Only the network name is required; an empty
  // placement is accepted.
  const bool ok = !adSdkName.empty();
  Send({"AddAdEvent", {AdActionName(action), AdTypeName(type), std::move(adSdkName), std::move(adPlacement)}}, ok,
       "the ad network name is empty");
}

void Analytics::AddDesignEvent(std::string eventId) {
  const bool ok = !eventId.empty();
  Send({"AddDesignEvent", {std::move(eventId)}}, ok, "the event id is empty");
}

void Analytics::AddDesignEvent(std::string eventId, double value) {
  const bool ok = !eventId.empty();
  Send({"AddDesignEvent", {std::move(eventId), sdks::FormatArg(value)}}, ok, "the event id is empty");
}

// Hands out the live settings; platformSlot is read when Initialize runs, so changing it after a
// successful start has no effect on that start.
AnalyticsSettings& Analytics::Settings() { return State().settings; }
bool Analytics::IsInitialized() { return State().initialized; }

PlatformKeys Analytics::Keys(int slot) {
  if (slot < 0 || slot >= kPlatformSlots) return {};
  return State().keys[std::size_t(slot)];
}

const sdks::CallRecord& Analytics::Sent() { return State().sent; }
const sdks::CallRecord& Analytics::Calls() { return KitCalls().Record(); }

void Analytics::Reset() {
  // Assigns into the existing object, so references from Settings() and Sent() stay valid but now
  // show the cleared state. The not-started warning can appear again.
  State() = ServiceState{};
  // Clears the calls in memory; lines already written to the log file stay.
  KitCalls().Reset();
}

void Analytics::RegisterTemplate() {
  engine::Resources::RegisterTemplate(kTemplatePath, [] { return engine::GameObject::Create("GameAnalytics"); });
}

}  // namespace analytics
