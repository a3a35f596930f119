#pragma once
// The consent dialog's component, on the root of both dialog templates: its buttons
// accept (stores the consent, then closes), decline (closes, the stored answer stays),
// and open the brand's privacy-policy and terms-of-service pages in the system browser.
#include <optional>
#include <string_view>

#include "engine/core/GameObject.h"
#include "game/core/Enums.h"

class QN_PrivacyConsent;

class ConsentDialogue final : public engine::Component {
 public:
  // The buttons of both templates are named after the operation they call.
  void AcceptConsentStatus();
  void CloseConsentDialogue();
  void OpenPrivacyURL();
  void OpenTermsofServiceURL();
  void SetConsentComponent(QN_PrivacyConsent* privacy);
  QN_PrivacyConsent* Privacy() const;  // the owner; null once it is gone

  // The brand's pages; nothing for a value that is not a brand.
  static std::optional<std::string_view> PrivacyPolicyURL(Brands brand);
  static std::optional<std::string_view> TermsOfServiceURL(Brands brand);

  // Registers the landscape and portrait dialogs at the paths QN_PrivacyConsent loads.
  // The game calls it once at boot.
  static void RegisterTemplates();

 private:
  engine::Ref<QN_PrivacyConsent> _Privacy;
};
