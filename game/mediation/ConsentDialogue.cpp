/*
 * Builds the two consent dialogs in code and carries out what their buttons ask for.
 * RegisterTemplates ties each orientation's path to BuildDialog, which lays out the card and uses
 * Bind to connect its buttons to member functions. QN_PrivacyConsent instantiates the dialog and
 * introduces itself through SetConsentComponent. From then on, both Accept and Decline end in its
 * HideConsent, which hides the dialog and lets the ads start. The answer itself travels through
 * the stored preference, not through a call.
 */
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

// Rows are matched by their `brand` field, not by index, so a value without a row yields null
// instead of a read past the table.
const BrandPages* PagesOf(Brands brand) {
  for (const BrandPages& row : kBrandPages)
    if (row.brand == brand) return &row;
  return nullptr;
}

// An empty `url` opens nothing, which is how a link press ends for a value without pages.
void Open(std::optional<std::string_view> url) {
  if (url) engine::Application::OpenURL(*url);
}

// [SECTION] The dialog templates

constexpr int kDialogSortingOrder = 900;  // above every screen, below the fader
const engine::Color kInk = Rgb(34, 44, 66);
const engine::Color kLink = Rgb(30, 105, 210);

ButtonLook Decline() {
  return {Rgb(214, 221, 233), Rgb(160, 172, 194), Rgb(88, 100, 124), 4, 26, true, engine::Color::White(), 44,
          Rgb(50, 60, 84, 230)};
}

// Hanging from the card's top centre, `top` units down and `x` units to the side.
RectDef Below(float top, engine::Vector2 size, float x = 0) {
  // Positive y points up, so the distance down is negated: a `top` of 50 becomes an offset of -50
  // from the card's top edge.
  return {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {x, -top}, size};
}
// Standing on the card's bottom centre, `bottom` units up and `x` units to the side.
RectDef Above(float bottom, engine::Vector2 size, float x = 0) {
  return {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {x, bottom}, size};
}

// Dark text on the card, without the outline and shadow of the screens' labels.
engine::Text* CardText(engine::Transform* parent, const char* name, const RectDef& rect, const char* text, float size,
                       engine::Color color, engine::FontStyle style) {
  engine::Text* label = engine::ui::CreateText(parent, name, rect, text, size, color);
  label->outlineWidth = 0;
  label->shadow = false;
  label->fontStyle = style;
  return label;
}

// A flat text link: no plate, a blue label.
engine::Button* CreateLink(engine::Transform* parent, const char* name, const RectDef& rect, const char* label) {
  // Every plate colour gets zero alpha, so only the label shows while the whole rectangle still
  // takes the press.
  const engine::Color clear{1, 1, 1, 0};
  engine::Button* link = engine::ui::CreateButton(parent, name, rect, label,
                                                  {clear, clear, clear, 0, 0, false, kLink, 36, clear});
  if (engine::Text* text = link->gameObject()->GetComponentInChildren<engine::Text>()) {
    text->outlineWidth = 0;
    text->shadow = false;
  }
  return link;
}

void Bind(engine::Button* button, ConsentDialogue* dialog, void (ConsentDialogue::*action)()) {
  // The listener keeps a Ref instead of the raw pointer and asks it on each press, so a press
  // after the dialog is gone does nothing.
  engine::Ref<ConsentDialogue> target(dialog);
  button->onClick.AddListener([target, action] {
    if (ConsentDialogue* d = target.Get()) (d->*action)();
  });
}

// Where the card's parts go, in canvas units from the card's top (buttons from its bottom).
struct CardLayout {
  engine::Vector2 card;
  float titleTop, messageTop, messageHeight, messageSize, linksTop;
};
// The rows must not overlap when a number changes. In landscape the message spans 270 to 550, the
// links 570 to 634, and the buttons begin at 840 - 55 - 125 = 660. In portrait the message ends at
// 740, the links span 770 to 834, and Accept begins at 1200 - 200 - 130 = 870.
constexpr CardLayout kLandscape{{1240, 840}, 175, 270, 280, 36, 570};
constexpr CardLayout kPortrait{{940, 1200}, 200, 310, 430, 40, 770};

// A dimmed screen with one card: a badge, the title, a short explanation, the two page
// links, and Decline / Accept side by side (stacked on a portrait screen, Accept on top).
engine::GameObject* BuildDialog(bool portrait) {
  const CardLayout& L = portrait ? kPortrait : kLandscape;
  engine::GameObject* root = engine::ui::CreateCanvas(
      portrait ? "Consent-Dialogue (Portrait)" : "Consent-Dialogue (Landscape)", kDialogSortingOrder);
  // The layout numbers are units of this reference size, so it has to match the orientation: the
  // 1240-wide landscape card would not fit a width of 1080.
  root->GetComponent<engine::Canvas>()->referenceResolution =
      portrait ? engine::Vector2{1080, 1920} : engine::Vector2{1920, 1080};
  auto* dialog = root->AddComponent<ConsentDialogue>();

  engine::Image* dim = engine::ui::CreateModalPanel(root->transform(), "Dim", Rgb(6, 12, 26, 200));
  engine::Image* card =
      engine::ui::CreatePanel(dim->transform(), "Card", RectDef::At({0.5f, 0.5f}, L.card), Rgb(250, 251, 254), 40);
  engine::Transform* t = card->transform();
  // Leaves 60 units free on each side: 1120 for the landscape card, 820 for the portrait one.
  const float width = L.card.x - 120;

  engine::Image* badge = engine::ui::CreateImage(t, "Badge", Below(50, {110, 110}), Rgb(60, 140, 235), 55);
  CardText(badge->transform(), "Mark", RectDef::Fill(), "i", 76, engine::Color::White(), engine::FontStyle::Bold);
  CardText(t, "Title", Below(L.titleTop, {width, 80}), "Your privacy", 62, kInk, engine::FontStyle::Bold);
  engine::Text* body = CardText(
      t, "Message", Below(L.messageTop, {width, L.messageHeight}),
      "We and our advertising partners use your device's advertising identifier to show you ads that "
      "suit you and to measure how they perform. Accept to allow personalised ads, or decline to see "
      "ads that are not personalised. You can change your choice at any time with Privacy in the main menu.",
      L.messageSize, Rgb(70, 80, 100), engine::FontStyle::Normal);
  body->alignment = engine::TextAnchor::UpperCenter;
  body->lineSpacing = 1.15f;

  // Each link is 360 wide and centred 200 from the middle, so the pair leaves a gap of 40 and
  // reaches 380 to either side, inside even the portrait card's half width of 470.
  Bind(CreateLink(t, "OpenPrivacyURL", Below(L.linksTop, {360, 64}, -200), "Privacy Policy"), dialog,
       &ConsentDialogue::OpenPrivacyURL);
  Bind(CreateLink(t, "OpenTermsofServiceURL", Below(L.linksTop, {360, 64}, 200), "Terms of Service"), dialog,
       &ConsentDialogue::OpenTermsofServiceURL);

  // In portrait, Decline covers 60 to 170 from the bottom and Accept starts at 200, 30 units above
  // it. In landscape, both are 500 wide and centred 280 to the side, which leaves 60 between them.
  const RectDef accept = portrait ? Above(200, {width, 130}) : Above(55, {500, 125}, 280);
  const RectDef decline = portrait ? Above(60, {width, 110}) : Above(55, {500, 125}, -280);
  Bind(engine::ui::CreateButton(t, "CloseConsentDialogue", decline, "Decline", Decline()), dialog,
       &ConsentDialogue::CloseConsentDialogue);
  ButtonLook acceptLook = ButtonLook::Green();
  acceptLook.labelSize = 50;
  Bind(engine::ui::CreateButton(t, "AcceptConsentStatus", accept, "Accept", acceptLook), dialog,
       &ConsentDialogue::AcceptConsentStatus);

  // Hidden until the consent flow decides to show it.
  root->SetActive(false);
  return root;
}

}  // namespace

// [SECTION] Operations

void ConsentDialogue::AcceptConsentStatus() {
  // The answer is stored before HideConsent, because that call has the host refresh its consent
  // flag from this preference; in the other order the flag would miss the new answer.
  engine::PlayerPrefs::SetInt(QN_PrivacyConsent::kConsentKey, QN_PrivacyConsent::kConsentGiven);
  if (QN_PrivacyConsent* privacy = _Privacy.Get()) privacy->HideConsent();
}

// Writes no preference. On a first run in the EEA the value stays kNotAnswered, so the next start
// asks again.
void ConsentDialogue::CloseConsentDialogue() {
  if (QN_PrivacyConsent* privacy = _Privacy.Get()) privacy->HideConsent();
}

// Until this has been called, the closing buttons have no owner to notify and leave the dialog
// open.
void ConsentDialogue::SetConsentComponent(QN_PrivacyConsent* privacy) { _Privacy = privacy; }

QN_PrivacyConsent* ConsentDialogue::Privacy() const { return _Privacy.Get(); }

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

// Has to run before InitializeConsent loads one of these paths; otherwise that method logs an
// error and carries on without a dialog.
void ConsentDialogue::RegisterTemplates() {
  engine::Resources::RegisterTemplate(QN_PrivacyConsent::kLandscapeDialog, [] { return BuildDialog(false); });
  engine::Resources::RegisterTemplate(QN_PrivacyConsent::kPortraitDialog, [] { return BuildDialog(true); });
}
