#pragma once
// The privacy-consent flow the mediation wrapper runs before any ad starts. It asks the
// consent-lookup service whether the device's request comes from the European Economic
// Area, decides from the answer and the stored preference "ConsentGiven" whether the
// consent dialog is needed, and shows it with the game slowed to a near stop. When the
// dialog closes, or was not needed, it starts mediation through the wrapper once and has
// the wrapper refresh its consent flag; later reopenings only refresh the flag.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

class ConsentDialogue;

enum class EEARegionStatus : int { Unknown = 0, InEEA = 1, NotInEEA = 2 };

// The name of a region status ("Unknown", "InEEA", "NotInEEA").
std::string_view EEARegionStatusName(EEARegionStatus status);

// What the consent flow needs of the mediation wrapper, which sets it when it adds the
// component. Each member is called when set and skipped when empty.
struct QN_ConsentHost {
  std::function<bool()> IsInitialized;   // the ad network was started
  std::function<void()> StartMediation;  // fetches the ad ids and starts the ad network
  std::function<void()> SetGDPRConsent;  // refreshes the wrapper's consent flag from ConsentGiven()
};

class QN_PrivacyConsent final : public engine::Component {
 public:
  static constexpr const char* kConsentKey = "ConsentGiven";
  static constexpr int kConsentGiven = 1;
  static constexpr int kNotAnswered = 2;
  static constexpr float kDialogTimeScale = 0.001f;
  static constexpr const char* kLookupPath = "/getconfig/pubvendors";
  static constexpr const char* kLandscapeDialog =
      "VantorInteractive/Quillon/Privacy/Prefabs/Consent-Dialogue (Landscape)";
  static constexpr const char* kPortraitDialog =
      "VantorInteractive/Quillon/Privacy/Prefabs/Consent-Dialogue (Portrait)";
  // The lookup may not hold the start of the ads for long, and its answer is one small
  // JSON object.
  static constexpr double kLookupTimeoutSeconds = 10;
  static constexpr long long kLookupMaxReplyBytes = 16 * 1024;

  EEARegionStatus Region = EEARegionStatus::Unknown;

  // The wrapper's side of the flow; set by the wrapper before InitializePrivacy().
  void SetHost(QN_ConsentHost host) { host_ = std::move(host); }

  // Entry point: stores "not answered yet" on the first start, then starts the lookup.
  void InitializePrivacy();
  // The lookup routine; ends in InitializeConsent() on every path.
  engine::Routine DetectRegionViaGoogleService();
  // Builds the dialog for the game's orientation and decides whether to show it.
  void InitializeConsent();
  // True in the EEA. Unknown and outside the EEA store the consent as given.
  bool isConsentRequired();
  // Shows the dialog with the game slowed to kDialogTimeScale.
  void ShowConsent();
  // Hides the dialog, restores the time scale, starts mediation once and refreshes the
  // wrapper's consent flag.
  void HideConsent();

  // The stored answer, read as the wrapper passes it on: true exactly when it is 1.
  static bool ConsentGiven();
  // The lookup address: the setting ConsentLookupURL (without a trailing '/') + the path.
  static std::string LookupURL();

  // The lookup reply, read by member name.
  struct GoogleServiceResponse {
    bool is_request_in_eea_or_unknown = false;
    bool IsFromEEA() const { return is_request_in_eea_or_unknown; }
  };
  // The reply as a record; nothing and no error for an empty or null reply (no object);
  // nothing with the reason in `error` for a reply that cannot be read.
  static std::optional<GoogleServiceResponse> ReadResponse(const std::string& text, std::string& error);

  // The dialog and its component once built; null before the lookup has answered.
  engine::GameObject* Dialog() const { return ConsentDialogue_.Get(); }
  ConsentDialogue* DialogComponent() const { return _consent.Get(); }

 private:
  void LookupFailed(std::string_view why);

  engine::Ref<engine::GameObject> ConsentDialogue_;
  engine::Ref<ConsentDialogue> _consent;
  QN_ConsentHost host_;
  bool decided_ = false;            // InitializeConsent() has run
  bool mediationStarted_ = false;   // StartMediation was called
};
