#include "game/mediation/ConsentDialogue.h"

#include <array>
#include <string>

#include "engine/core/Platform.h"
#include "engine/core/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiBuild.h"
#include "game/core/QNSettings.h"
#include "game/mediation/QN_PrivacyConsent.h"

using engine::Rgb;
using engine::ui::ButtonLook;
using engine::ui::RectDef;

namespace {

// [SECTION] The brands' pages, one row per Brands value in order

struct BrandPages {
  Brands brand;
  std::string_view privacy;
  std::string_view terms;
};
constexpr std::array<BrandPages, 4> kBrandPages{{
    {Brands::Duskmere, "https://www.duskmere.games/privacy-policy", "https://www.duskmere.games/terms-of-service"},
    {Brands::Glintfield, "https://www.glintfield.games/privacy-policy", "https://www.glintfield.games/terms-of-service"},
    {Brands::Ambergate, "https://www.ambergate.games/privacy-policy", "https://www.ambergate.games/terms-of-service"},
    {Brands::Fernhollow, "https://www.fernhollow.games/privacy-policy",
     "https://www.fernhollow.games/terms-of-service"},
}};

const BrandPages* PagesOf(Brands brand) {
  for (const BrandPages& row : kBrandPages)
    if (row.brand == brand) return &row;
  return nullptr;
}

void Open(std::optional<std::string_view> url) {
  if (url) engine::Application::OpenURL(*url);
}

// [SECTION] The dialog templates

constexpr int kDialogSortingOrder = 900;  // above every screen, below the fader
const engine::Color kInk = Rgb(34, 44, 66);
const engine::Color kLink = Rgb(30, 105, 210);

ButtonLook Sized(ButtonLook look, float labelSize) {
  look.labelSize = labelSize;
  return look;
}

ButtonLook Decline() {
  return {Rgb(214, 221, 233), Rgb(160, 172, 194), Rgb(88, 100, 124), 4, 26, true, engine::Color::White(), 44,
          Rgb(50, 60, 84, 230)};
}

// A flat text link: no plate, a blue label with no outline.
engine::Button* CreateLink(engine::Transform* parent, const char* name, const RectDef& rect, const char* label) {
  ButtonLook look{engine::Color{1, 1, 1, 0}, engine::Color{1, 1, 1, 0}, engine::Color{1, 1, 1, 0}, 0, 0, false, kLink,
                  36, engine::Color{0, 0, 0, 0}};
  return engine::ui::CreateButton(parent, name, rect, label, look);
}

void Bind(engine::Button* button, ConsentDialogue* dialog, void (ConsentDialogue::*action)()) {
  engine::Ref<ConsentDialogue> target(dialog);
  button->onClick.AddListener([target, action] {
    if (ConsentDialogue* d = target.Get()) (d->*action)();
  });
}

// A dimmed screen with one card: title, a short explanation, the two page links, and
// Decline / Accept side by side (stacked on a portrait screen, Accept on top).
engine::GameObject* BuildDialog(bool portrait) {
  engine::GameObject* root = engine::ui::CreateCanvas(
      portrait ? "Consent-Dialogue (Portrait)" : "Consent-Dialogue (Landscape)", kDialogSortingOrder);
  root->GetComponent<engine::Canvas>()->referenceResolution =
      portrait ? engine::Vector2{1080, 1920} : engine::Vector2{1920, 1080};
  auto* dialog = root->AddComponent<ConsentDialogue>();

  engine::Image* dim = engine::ui::CreateModalPanel(root->transform(), "Dim", Rgb(8, 16, 32, 170));
  const engine::Vector2 cardSize = portrait ? engine::Vector2{940, 1240} : engine::Vector2{1240, 800};
  engine::Image* card = engine::ui::CreatePanel(dim->transform(), "Card", RectDef::At({0.5f, 0.5f}, cardSize),
                                                Rgb(250, 251, 254), 40);
  engine::Transform* t = card->transform();
  const float width = cardSize.x - 120;

  engine::Image* badge =
      engine::ui::CreateImage(t, "Badge", RectDef::At({0.5f, 1}, {120, 120}, {0, portrait ? -60.0f : -50.0f}),
                              Rgb(60, 140, 235), 60);
  engine::Text* mark = engine::ui::CreateText(badge->transform(), "Mark", RectDef::Fill(), "i", 80);
  mark->outlineWidth = 0;
  mark->shadow = false;

  engine::Text* title = engine::ui::CreateText(
      t, "Title", RectDef::At({0.5f, 1}, {width, 90}, {0, portrait ? -240.0f : -215.0f}), "Your privacy", 64, kInk);
  title->outlineWidth = 0;
  title->shadow = false;

  engine::Text* body = engine::ui::CreateText(
      t, "Message",
      RectDef::At({0.5f, 1}, {width, portrait ? 460.0f : 250.0f}, {0, portrait ? -300.0f : -270.0f}),
      "We and our advertising partners use your device's advertising identifier to show you ads that "
      "suit you and to measure how they perform. Accept to allow personalised ads, or decline to see "
      "ads that are not personalised. You can change your choice at any time with Privacy in the main menu.",
      portrait ? 40.0f : 36.0f, Rgb(70, 80, 100));
  body->alignment = engine::TextAnchor::UpperCenter;
  body->outlineWidth = 0;
  body->shadow = false;

  const float linksY = portrait ? -800.0f : -545.0f;
  Bind(CreateLink(t, "OpenPrivacyURL", RectDef::At({0.5f, 1}, {360, 70}, {-200, linksY}), "Privacy Policy"), dialog,
       &ConsentDialogue::OpenPrivacyURL);
  Bind(CreateLink(t, "OpenTermsofServiceURL", RectDef::At({0.5f, 1}, {360, 70}, {200, linksY}), "Terms of Service"),
       dialog, &ConsentDialogue::OpenTermsofServiceURL);

  RectDef accept, decline;
  if (portrait) {
    accept = RectDef::At({0.5f, 0}, {width, 130}, {0, 230});
    decline = RectDef::At({0.5f, 0}, {width, 110}, {0, 80});
  } else {
    accept = RectDef::At({0.5f, 0}, {500, 130}, {280, 80});
    decline = RectDef::At({0.5f, 0}, {500, 130}, {-280, 80});
  }
  Bind(engine::ui::CreateButton(t, "CloseConsentDialogue", decline, "Decline", Decline()), dialog,
       &ConsentDialogue::CloseConsentDialogue);
  Bind(engine::ui::CreateButton(t, "AcceptConsentStatus", accept, "Accept", Sized(ButtonLook::Green(), 50)), dialog,
       &ConsentDialogue::AcceptConsentStatus);

  // Hidden until the consent flow decides to show it.
  root->SetActive(false);
  return root;
}

}  // namespace

// [SECTION] Operations

void ConsentDialogue::AcceptConsentStatus() {
  engine::PlayerPrefs::SetInt(QN_PrivacyConsent::kConsentKey, QN_PrivacyConsent::kConsentGiven);
  if (QN_PrivacyConsent* privacy = _Privacy.Get()) privacy->HideConsent();
}

void ConsentDialogue::CloseConsentDialogue() {
  if (QN_PrivacyConsent* privacy = _Privacy.Get()) privacy->HideConsent();
}

void ConsentDialogue::OpenPrivacyURL() { Open(PrivacyPolicyURL(QNSettings::GetBrand())); }

void ConsentDialogue::OpenTermsofServiceURL() { Open(TermsOfServiceURL(QNSettings::GetBrand())); }

std::optional<std::string_view> ConsentDialogue::PrivacyPolicyURL(Brands brand) {
  const BrandPages* pages = PagesOf(brand);
  if (!pages) return std::nullopt;
  return pages->privacy;
}

std::optional<std::string_view> ConsentDialogue::TermsOfServiceURL(Brands brand) {
  const BrandPages* pages = PagesOf(brand);
  if (!pages) return std::nullopt;
  return pages->terms;
}

void ConsentDialogue::RegisterTemplates() {
  engine::Resources::RegisterTemplate(QN_PrivacyConsent::kLandscapeDialog, [] { return BuildDialog(false); });
  engine::Resources::RegisterTemplate(QN_PrivacyConsent::kPortraitDialog, [] { return BuildDialog(true); });
}
