/*
 * Runs one chain from region lookup to the start of the ads. InitializePrivacy starts the lookup
 * routine, which sets Region and then calls InitializeConsent. That method either closes the flow
 * at once through HideConsent or shows the dialog, and then the flow rests until a button of
 * ConsentDialogue calls HideConsent. Mediation is started nowhere else, so every route must end
 * there. The stored preference is the state shared with ConsentDialogue.
 */
#include "game/mediation/QN_PrivacyConsent.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/net/WebRequest.h"
#include "game/core/LMRSettings.h"
#include "game/core/SharedUtils.h"
#include "game/mediation/ConsentDialogue.h"

using engine::PlayerPrefs;
using engine::WebRequest;

std::string_view EEARegionStatusName(EEARegionStatus status) {
  switch (status) {
    case EEARegionStatus::Unknown: return "Unknown";
    case EEARegionStatus::InEEA: return "InEEA";
    case EEARegionStatus::NotInEEA: return "NotInEEA";
  }
  // Reached only by a value outside the enum, for instance one cast from an integer.
  return "Unknown";
}

namespace {
constexpr std::string_view kLookupError = "Region Status : Validate EEA region status via Google service error: ";
}  // namespace

// [SECTION] Start and lookup

std::optional<QN_PrivacyConsent::GoogleServiceResponse> QN_PrivacyConsent::ReadResponse(const std::string& text,
                                                                                        std::string& error) {
  // A blank reply leaves `error` empty, so the caller takes it as an unknown region rather than a
  // failed lookup.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
  // With exceptions off, malformed text comes back as a discarded value, which the next check
  // turns into an error.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) {
    error = "the reply is not JSON";
    return std::nullopt;
  }
  if (j.is_null()) return std::nullopt;
  if (!j.is_object()) {
    error = "the reply is not a JSON object";
    return std::nullopt;
  }
  auto it = j.find("is_request_in_eea_or_unknown");
  if (it == j.end() || !it->is_boolean()) {
    error = "the reply has no true or false member \"is_request_in_eea_or_unknown\"";
    return std::nullopt;
  }
  return GoogleServiceResponse{it->get<bool>()};
}

void QN_PrivacyConsent::InitializePrivacy() {
  // Written only when the key is absent, so an answer from an earlier run survives.
  if (!PlayerPrefs::HasKey(kConsentKey)) PlayerPrefs::SetInt(kConsentKey, kNotAnswered);
  StartRoutine(DetectRegionViaGoogleService());
}

std::string QN_PrivacyConsent::LookupURL() {
  // The path brings its own leading slash, so all trailing ones are dropped: "host//" becomes
  // "host" before the path is added.
  std::string base = LMRSettings::GetConsentLookupURL();
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + kLookupPath;
}

engine::Routine QN_PrivacyConsent::DetectRegionViaGoogleService() {
  const engine::WebRequestDef def{.timeoutSeconds = kLookupTimeoutSeconds, .maxReplyBytes = kLookupMaxReplyBytes};
  std::shared_ptr<WebRequest> request = WebRequest::Get(LookupURL(), def);
  co_await *request;
  if (request->result() != WebRequest::Result::Success) {
    LookupFailed(request->error());
  } else {
    std::string error;
    std::optional<GoogleServiceResponse> response = ReadResponse(request->text(), error);
    // `error` is tested before `response`, since a blank reply and an unreadable one both return
    // no response.
    if (!error.empty()) {
      LookupFailed(error);
    } else {
      if (!response)
        Region = EEARegionStatus::Unknown;
      else if (response->IsFromEEA())
        Region = EEARegionStatus::InEEA;
      else
        Region = EEARegionStatus::NotInEEA;
      SharedUtils::ShowMessage_QN("Region Status : " + std::string(EEARegionStatusName(Region)));
    }
  }
  InitializeConsent();
}

void QN_PrivacyConsent::LookupFailed(std::string_view why) {
  Region = EEARegionStatus::Unknown;
  SharedUtils::ShowMessage_QN(std::string(kLookupError) + std::string(why));
}

// [SECTION] Decision

void QN_PrivacyConsent::InitializeConsent() {
  const bool portrait = SharedUtils::GameOrientation == Orientation::Portrait;
  const char* path = portrait ? kPortraitDialog : kLandscapeDialog;
  if (const engine::Template* tmpl = engine::Resources::LoadTemplate(path)) {
    engine::GameObject* dialog = engine::Instantiate(*tmpl, transform());
    ConsentDialogue_ = dialog;
    _consent = dialog->GetComponentInChildren<ConsentDialogue>(/*includeInactive=*/true);
    if (_consent) _consent->SetConsentComponent(this);
  } else {
    // Without its dialog the flow still ends: the ads start without a new answer.
    engine::Log::Error(std::string("Orvanta: the consent dialog \"") + path + "\" is missing");
  }
  // Must be set before the choice below, because HideConsent returns early while it is false.
  decided_ = true;
  // Called for its effect on the preference, not its result, so it must come before the read. On a
  // first start outside the EEA it turns 2 into 1 and no dialog appears; inside the EEA the 2
  // stays and the dialog is shown.
  isConsentRequired();
  if (PlayerPrefs::GetInt(kConsentKey) == kNotAnswered && _consent)
    ShowConsent();
  else
    HideConsent();
}

bool QN_PrivacyConsent::isConsentRequired() {
  switch (Region) {
    case EEARegionStatus::InEEA:
      return true;
    case EEARegionStatus::Unknown:
    case EEARegionStatus::NotInEEA:
      PlayerPrefs::SetInt(kConsentKey, kConsentGiven);
      return false;
  }
  return false;
}

// [SECTION] Showing and hiding

void QN_PrivacyConsent::ShowConsent() {
  // Before the lookup has answered there is no dialog yet: the game is not slowed for one.
  if (!ConsentDialogue_) return;
  ConsentDialogue_->SetActive(true);
  // At 0.001, one real second moves game time by a millisecond; HideConsent sets the scale back to
  // 1.
  engine::Time::timeScale = kDialogTimeScale;
}

void QN_PrivacyConsent::HideConsent() {
  // Closing before the decision would start the ads ahead of the lookup.
  if (!decided_) return;
  if (ConsentDialogue_) ConsentDialogue_->SetActive(false);
  engine::Time::timeScale = 1.0f;
  const bool initialized = host_.IsInitialized && host_.IsInitialized();
  if (!initialized && !mediationStarted_) {
    // Set before the call, so a HideConsent reached from within StartMediation cannot start it
    // twice.
    mediationStarted_ = true;
    if (host_.StartMediation) host_.StartMediation();
  }
  if (host_.SetGDPRConsent) host_.SetGDPRConsent();
}

// A missing key reads as 0, which counts as not given, just like kNotAnswered.
bool QN_PrivacyConsent::ConsentGiven() { return PlayerPrefs::GetInt(kConsentKey, 0) == kConsentGiven; }
