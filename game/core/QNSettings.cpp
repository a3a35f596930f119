/*
 * Holds the process's one settings object and moves values into it from two sources. The first
 * Instance() call fills it from the asset text, or with defaults. Later the ad-ID import stores
 * the reply's rows per platform, and SetMediationIDs() copies them into the fields that the
 * accessors read, before the partner SDKs and the banner fields get theirs. The asset is read all
 * or nothing: a reader that meets a wrong value throws, and FromAssetText turns that into an empty
 * result with a reason. The static methods work on the shared instance, while the checks for build
 * tooling judge the object they are called on.
 */
#include "game/core/QNSettings.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Resources.h"
#include "game/core/JsonRead.h"
#include "sdks/analytics/Analytics.h"
#include "sdks/social/Social.h"

using nlohmann::json;
using namespace json_read;

namespace {
constexpr std::string_view kAssetPath = "VantorInteractive/Quillon/QNSettings";

// [SECTION] Readers (game/core/JsonRead.h; a wrong type throws, an absent member leaves the
// field), and those only the mediation settings need.

// Seconds: any number a float holds (a larger one would overflow the conversion).
float ReadSeconds(const json& v, std::string_view name) {
  // The comparison is written as a negated "<=" so that a NaN, which compares false with
  // everything, is refused as well. The test runs in double before narrowing: 1e39 is a valid JSON
  // number but lies above the float limit of about 3.4e38, so it ends in Wrong. Negative seconds
  // pass.
  if (!v.is_number() || !(std::abs(v.get<double>()) <= double(std::numeric_limits<float>::max())))
    Wrong(name, "a number of seconds");
  return float(v.get<double>());
}
adnetwork::BannerPosition ReadPosition(const json& v, std::string_view name) {
  // Compares with the SDK's own names, so the accepted spellings follow BannerPositionName. Wrong
  // does not return, which is why no value follows it.
  for (auto position : {adnetwork::BannerPosition::Top, adnetwork::BannerPosition::Bottom})
    if (v.is_string() && v.get<std::string>() == adnetwork::BannerPositionName(position)) return position;
  Wrong(name, "\"Top\" or \"Bottom\"");
}

// Reply rows: a null member counts as absent, as a record field left unset.
template <class T, class F>
void SetUnlessNull(const json& j, std::string_view name, T& field, F read) {
  // Testing for null here keeps it from the typed readers; ReadSeconds, for one, would refuse it
  // as not a number. The field then keeps what the caller put there.
  if (const json* v = Member(j, name); v && !v->is_null()) field = read(*v, name);
}

std::optional<QNSettings::AdMobIDs> ReadAdMobIDs(const json& v, std::string_view name) {
  // A null record and an empty one differ: null gives no value, while {} gives a present record
  // whose AppID is empty. GetAdmobAppID returns an empty text for both, but operator== tells them
  // apart.
  if (v.is_null()) return std::nullopt;
  if (!v.is_object()) Wrong(name, "an id record");
  QNSettings::AdMobIDs ids{""};
  Set(v, "AppID", ids.AppID, ReadText);
  return ids;
}
std::optional<QNSettings::GameAnalyticsIDs> ReadAnalyticsIDs(const json& v, std::string_view name) {
  // Same rule as for the AdMob record: null is no value, and a key absent from an object stays
  // empty inside a present record.
  if (v.is_null()) return std::nullopt;
  if (!v.is_object()) Wrong(name, "a key record");
  QNSettings::GameAnalyticsIDs ids{"", ""};
  Set(v, "GameKey", ids.GameKey, ReadText);
  Set(v, "SecretKey", ids.SecretKey, ReadText);
  return ids;
}
std::vector<std::string> ReadTextList(const json& v, std::string_view name) {
  if (!v.is_array()) Wrong(name, "a list of texts");
  std::vector<std::string> out;
  // One item that ReadText refuses throws out of the loop, so a partly read list is never
  // returned.
  for (const json& item : v) out.push_back(ReadText(item, name));
  return out;
}

// The operating-system user, for the social-network SDK's debug keystore path.
std::string UserName() {
  // The first variable that is set and not empty wins, so an empty USERNAME still lets USER
  // answer. With neither, the result is empty and the caller's path simply has no name in it.
  for (const char* variable : {"USERNAME", "USER"})
    if (const char* value = std::getenv(variable); value && *value) return value;
  return "";
}
}  // namespace

// [SECTION] Received texts

bool QNSettings::IsBlankChar(char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7f'; }

// Only the view shrinks until the final copy, so the caller's text is untouched. Blanks inside
// stay: "\tab c\n" becomes "ab c", and a text of blanks alone becomes empty. IsBlankChar compares
// unsigned values, so the high bytes of UTF-8 letters are not taken for blanks.
std::string QNSettings::Trimmed(std::string_view text) {
  while (!text.empty() && IsBlankChar(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankChar(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// [SECTION] Reply rows

void from_json(const json& j, BannerData& row) {
  if (!j.is_object()) Wrong("Data", "a list of banner rows");
  // Start from an empty row, since a member that is absent or null is not written below and would
  // otherwise keep the value of a row object used before.
  row = BannerData{};
  SetUnlessNull(j, "Platform", row.Platform, ReadText);
  // Size and position are kept as plain numbers without a range check; they become enum values
  // only in SetBannerValues().
  SetUnlessNull(j, "BannerSize", row.BannerSize, ReadInt);
  SetUnlessNull(j, "BannerPosition", row.BannerPosition, ReadInt);
  SetUnlessNull(j, "AdTimer", row.AdTimer, ReadSeconds);
}

void from_json(const json& j, AdIdData& row) {
  if (!j.is_object()) Wrong("Data", "a list of id rows");
  // Reset for the same reason as a banner row: absent members must read as empty.
  row = AdIdData{};
  SetUnlessNull(j, "Platform", row.Platform, ReadText);
  SetUnlessNull(j, "Network", row.Network, ReadText);
  SetUnlessNull(j, "AdKey", row.AdKey, ReadText);
}

// [SECTION] The instance

std::optional<QNSettings> QNSettings::FromAssetText(std::string_view text, std::string* error) {
  // With exceptions off, bad JSON comes back as a discarded value, which has to be tested before
  // anything else is asked of it.
  json j = json::parse(text, nullptr, /*allow_exceptions=*/false);
  auto fail = [&](std::string why) -> std::optional<QNSettings> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (j.is_discarded()) return fail("the text is not JSON");
  if (!j.is_object()) return fail("the JSON text is not an object");
  // Members are read into a local object, so when a late one is refused the earlier ones are
  // dropped with it and no half-read settings get out.
  QNSettings s;
  try {
    Set(j, "EnablePlugin", s.EnablePlugin, ReadBool);
    Set(j, "UserSignature", s.UserSignature, ReadText);
    Set(j, "BundleIdentifier", s.BundleIdentifier, ReadText);
    Set(j, "Brand", s.Brand, ReadEnum<Brands>);
    Set(j, "Platform", s.Platform, ReadEnum<Platforms>);
    Set(j, "EnableTimer", s.EnableTimer, ReadBool);
    Set(j, "TimerValue", s.TimerValue, ReadSeconds);
    Set(j, "MEDKEY_Google", s.MEDKEY_Google, ReadText);
    Set(j, "MEDKEY_Amazon", s.MEDKEY_Amazon, ReadText);
    Set(j, "MEDKEY_Apple", s.MEDKEY_Apple, ReadText);
    Set(j, "AdmobIDs_Google", s.AdmobIDs_Google, ReadAdMobIDs);
    Set(j, "AdmobIDs_Amazon", s.AdmobIDs_Amazon, ReadAdMobIDs);
    Set(j, "AdmobIDs_Apple", s.AdmobIDs_Apple, ReadAdMobIDs);
    Set(j, "Facebook_AppID", s.Facebook_AppID, ReadText);
    Set(j, "FramePlay_GameID", s.FramePlay_GameID, ReadText);
    Set(j, "FramePlay_APIKey", s.FramePlay_APIKey, ReadText);
    Set(j, "GameAnalyticsIDs_Google", s.GameAnalyticsIDs_Google, ReadAnalyticsIDs);
    Set(j, "GameAnalyticsIDs_Amazon", s.GameAnalyticsIDs_Amazon, ReadAnalyticsIDs);
    Set(j, "GameAnalyticsIDs_Apple", s.GameAnalyticsIDs_Apple, ReadAnalyticsIDs);
    Set(j, "SKAdNetworkIDs", s.SKAdNetworkIDs, ReadTextList);
    Set(j, "BannerSize", s.BannerSize, ReadEnum<BannerSizes>);
    Set(j, "BannerPosition", s.BannerPosition, ReadPosition);
    Set(j, "enableIconAd", s.enableIconAd, ReadBool);
    Set(j, "enableBannerAd", s.enableBannerAd, ReadBool);
    Set(j, "enableInterstitialAd", s.enableInterstitialAd, ReadBool);
    Set(j, "enableIntersitialVideoAd", s.enableIntersitialVideoAd, ReadBool);
    Set(j, "enableVideoAd", s.enableVideoAd, ReadBool);
    Set(j, "enableNativeAd", s.enableNativeAd, ReadBool);
    Set(j, "enableNativeVideoAd", s.enableNativeVideoAd, ReadBool);
    Set(j, "Logs", s.Logs, ReadBool);
    Set(j, "Validation", s.Validation, ReadBool);
  } catch (const JsonReadError& e) {
    // The reader's message becomes the reason, and Instance() puts it into its warning.
    return fail(e.what());
  }
  return s;
}

QNSettings& QNSettings::Instance() {
  if (instance_) return *instance_;
  std::optional<QNSettings> loaded;
  // Resources are read only while an engine is current. A first call without one installs the
  // defaults silently, and they stay even if an engine starts later, until ResetInstance().
  if (engine::Engine::HasCurrent()) {
    std::string why;
    engine::Result<std::string> text = engine::Resources::LoadSettingsText(kAssetPath);
    if (!text)
      why = text.error().code == std::errc::no_such_file_or_directory ? "there is no such resource"
                                                                       : text.error().message;
    else
      loaded = FromAssetText(*text, &why);
    if (!loaded)
      engine::Log::Warning("Orvanta: the mediation settings \"" + std::string(kAssetPath) + "\" are not used (" + why +
                           "); the defaults hold");
  }
  // Stored whether or not loading worked, so the resource is tried and the warning given at most
  // once per instance.
  instance_ = std::make_unique<QNSettings>(loaded ? std::move(*loaded) : QNSettings{});
  return *instance_;
}

// References obtained from Instance(), ReceivedIds() or ReceivedBanner() dangle after this; the
// next Instance() call loads afresh.
void QNSettings::ResetInstance() { instance_.reset(); }

// [SECTION] Accessors

std::string QNSettings::GetAdmobAppID() {
  const QNSettings& s = Instance();
  const std::optional<AdMobIDs>* ids = nullptr;
  switch (s.Platform) {
    case Platforms::Google:
    case Platforms::Amazon: ids = &s.AdmobIDs_Google; break;
    case Platforms::Apple: ids = &s.AdmobIDs_Apple; break;
    case Platforms::UDP: break;
  }
  // Two cases end in an empty text: no record applies to the platform (ids is null), or the record
  // it points to holds no value.
  return ids && ids->has_value() ? (*ids)->AppID : std::string();
}

adnetwork::BannerSize QNSettings::GetBannerSize() {
  switch (Instance().BannerSize) {
    case BannerSizes::LARGE: return adnetwork::BannerSize::Large;
    case BannerSizes::RECTANGLE: return adnetwork::BannerSize::Rectangle;
    case BannerSizes::BANNER: return adnetwork::BannerSize::Banner;
    case BannerSizes::SMART: break;
  }
  // SMART leaves the switch to share this return with numbers outside the enum, such as the 0 that
  // an empty banner row puts into BannerSize.
  return adnetwork::BannerSize::Smart;
}

void QNSettings::SetAdTimer(float timer, Platforms platform) {
  QNSettings& s = Instance();
  s.EnableTimer = true;
  // With a Google build at 20 seconds, an Apple row of 45 leaves TimerValue at 20, while a Google
  // row of 30 sets it to 30. Platform must therefore be right before an import.
  if (platform == s.Platform) s.TimerValue = timer;
}

const AdIds& QNSettings::ReceivedIds(Platforms platform) const {
  switch (platform) {
    case Platforms::Google: return Google_IDs;
    case Platforms::Apple: return Apple_IDs;
    case Platforms::Amazon:
    case Platforms::UDP: break;
  }
  return Amazon_IDs;  // UDP ids arrive as Amazon's
}

const BannerData& QNSettings::ReceivedBanner(Platforms platform) const {
  // Static, so the reference returned for UDP stays valid after the call.
  static const BannerData none;
  switch (platform) {
    case Platforms::Google: return banner_Google;
    case Platforms::Apple: return banner_Apple;
    case Platforms::Amazon: return banner_Amazon;
    case Platforms::UDP: break;
  }
  return none;
}

// [SECTION] Import of the ad-ID reply

void QNSettings::SetMediationDataFromServer(const std::vector<BannerData>& bannerData,
                                            const std::vector<AdIdData>& adIdData) {
  QNSettings& s = Instance();
  // Cleared first, so a platform the new reply does not mention keeps no row from an earlier
  // import. When a platform has several rows, the last one replaces the whole row.
  s.banner_Google = s.banner_Apple = s.banner_Amazon = BannerData{};
  for (const BannerData& row : bannerData) {
    if (row.Platform == "Google") {
      s.banner_Google = row;
      SetAdTimer(row.AdTimer, Platforms::Google);
    } else if (row.Platform == "Apple") {
      s.banner_Apple = row;
      SetAdTimer(row.AdTimer, Platforms::Apple);
    } else if (row.Platform == "Amazon") {
      s.banner_Amazon = row;
      SetAdTimer(row.AdTimer, Platforms::Amazon);
    }  // no platform, "UDP" or any other: skipped
  }

  s.Google_IDs = s.Amazon_IDs = s.Apple_IDs = AdIds{};
  for (const AdIdData& row : adIdData) {
    AdIds* target = nullptr;
    if (row.Platform == "Google")
      target = &s.Google_IDs;
    else if (row.Platform == "Apple")
      target = &s.Apple_IDs;
    else if (row.Platform == "Amazon" || row.Platform == "UDP")
      target = &s.Amazon_IDs;
    // A row that names no known platform or no network has nowhere to go and is passed over; the
    // import carries on.
    if (!target || row.Network.empty()) continue;
    // The two arrays run in parallel: fields[i] is the member that names[i] selects, so a new
    // network needs an entry at the same place in both. A row "Apple", "FBAppId" matches at i = 2
    // and writes its AdKey to Apple_IDs.FBAppId. An unknown network matches nothing, and a
    // repeated one overwrites only its own member.
    std::string AdIds::*const fields[] = {&AdIds::ISKey,       &AdIds::AdmobAppId, &AdIds::FBAppId, &AdIds::GAGameKey,
                                          &AdIds::GASecretKey, &AdIds::FPGameId,   &AdIds::FPAPIKey};
    const char* const names[] = {"ISKey", "AdmobAppId", "FBAppId", "GAGameKey", "GASecretKey", "FPGameId", "FPAPIKey"};
    for (std::size_t i = 0; i < std::size(names); ++i)
      if (row.Network == names[i]) (*target).*fields[i] = row.AdKey;
  }
  // Must come after both loops, since it reads the ids and banner rows they have just stored.
  SetMediationIDs();
}

void QNSettings::SetMediationIDs() {
  QNSettings& s = Instance();
  // These keys follow the received ids exactly: an id that did not arrive becomes an empty text
  // here, and the AdMob and analytics records below become present but empty. Only the shared
  // partner ids in the loop keep their old value when nothing came.
  s.MEDKEY_Google = Trimmed(s.Google_IDs.ISKey);
  s.MEDKEY_Amazon = Trimmed(s.Amazon_IDs.ISKey);
  s.MEDKEY_Apple = Trimmed(s.Apple_IDs.ISKey);
  s.AdmobIDs_Google = AdMobIDs(Trimmed(s.Google_IDs.AdmobAppId));
  s.AdmobIDs_Amazon = AdMobIDs(Trimmed(s.Amazon_IDs.AdmobAppId));
  s.AdmobIDs_Apple = AdMobIDs(Trimmed(s.Apple_IDs.AdmobAppId));
  // Google, then Amazon, then Apple: the last platform with a value wins.
  for (const AdIds* ids : {&s.Google_IDs, &s.Amazon_IDs, &s.Apple_IDs}) {
    // There is one Facebook id for all platforms. With "1" from Google, none from Amazon and "3"
    // from Apple, the result is "3"; with none at all the former value stays.
    if (!ids->FBAppId.empty()) s.Facebook_AppID = Trimmed(ids->FBAppId);
    if (!ids->FPGameId.empty()) {
      // Game id and API key are taken as a pair, so they always come from the same platform.
      s.FramePlay_GameID = Trimmed(ids->FPGameId);
      s.FramePlay_APIKey = Trimmed(ids->FPAPIKey);
    }
  }
  s.GameAnalyticsIDs_Google = GameAnalyticsIDs(Trimmed(s.Google_IDs.GAGameKey), Trimmed(s.Google_IDs.GASecretKey));
  s.GameAnalyticsIDs_Amazon = GameAnalyticsIDs(Trimmed(s.Amazon_IDs.GAGameKey), Trimmed(s.Amazon_IDs.GASecretKey));
  s.GameAnalyticsIDs_Apple = GameAnalyticsIDs(Trimmed(s.Apple_IDs.GAGameKey), Trimmed(s.Apple_IDs.GASecretKey));

  // Called once the fields above are filled, because it reads the settings and not the received
  // ids; earlier, the SDKs would get the former values.
  HandPartnerKeys();
  SetBannerValues();
}

void QNSettings::HandPartnerKeys() {
  const QNSettings& s = Instance();
  // The analytics SDK knows two platform slots (Google, Apple); Amazon's keys stay here.
  auto keys = [](const std::optional<GameAnalyticsIDs>& ids) { return ids.value_or(GameAnalyticsIDs("", "")); };
  // A missing record is handed over as two empty texts, so both slots are set on each call and no
  // key from an earlier call remains. The temporaries live until the call ends.
  analytics::Analytics::SetPlatformKeys(0, keys(s.GameAnalyticsIDs_Google).GameKey, keys(s.GameAnalyticsIDs_Google).SecretKey);
  analytics::Analytics::SetPlatformKeys(1, keys(s.GameAnalyticsIDs_Apple).GameKey, keys(s.GameAnalyticsIDs_Apple).SecretKey);
  // Facebook_AppID is always a text (possibly empty), so the social SDK always receives it.
  social::Social::SetAppLabel(0, engine::Application::productName());
  social::Social::SetAppId(0, s.Facebook_AppID);
  social::Social::SetAndroidKeystorePath("C:/Users/" + UserName() + "/.android/debug.keystore");
}

void QNSettings::SetBannerValues() {
  QNSettings& s = Instance();
  const BannerData* row = nullptr;
  switch (s.Platform) {
    case Platforms::Google: row = &s.banner_Google; break;
    case Platforms::Amazon: row = &s.banner_Amazon; break;
    case Platforms::Apple: row = &s.banner_Apple; break;
    case Platforms::UDP: break;
  }
  if (!row) return;
  // The row's number is cast unchecked: 2 becomes RECTANGLE, and a number without a name is kept
  // as it is for GetBannerSize() to map to a smart banner.
  s.BannerSize = BannerSizes(row->BannerSize);
  s.BannerPosition = adnetwork::BannerPosition(row->BannerPosition);
}

void QNSettings::OverrideMediationKeys(const std::vector<MediationData>& data) {
  QNSettings& s = Instance();
  for (const MediationData& row : data) {
    // Keys are stored as given, without trimming; QN_MediationSync::SetMediationKey trims when it
    // reads one.
    if (row.Platform == "Google")
      s.MEDKEY_Google = row.MediationKey;
    else if (row.Platform == "Amazon")
      s.MEDKEY_Amazon = row.MediationKey;
    else if (row.Platform == "Apple")
      s.MEDKEY_Apple = row.MediationKey;
  }
}

void QNSettings::SetBuildTimeParameters(std::string signature, Brands brand, Platforms platform,
                                        std::string_view buildStage) {
  QNSettings& s = Instance();
  s.UserSignature = std::move(signature);
  s.Brand = brand;
  s.Platform = platform;
  // The stage must match exactly, including case; "Testing" changes neither switch.
  if (buildStage == "testing") s.Logs = s.Validation = true;
  if (buildStage == "production") s.Logs = s.Validation = false;
}

// [SECTION] Checks for build tooling

bool QNSettings::ValidateSignature(const std::string& /*signature*/, std::string& errorMessage) const {
  // An empty signature is a present one of the wrong length.
  if (UserSignature.size() >= 35 && UserSignature.size() <= 55) return true;
  // The length counts bytes, and both 35 and 55 are accepted. The message is written only on
  // refusal, so a caller's earlier text survives a success.
  errorMessage = "Please provide a valid user signature !";
  return false;
}

bool QNSettings::ValidateBrand(Brands /*brand*/, std::string& errorMessage) const {
  const auto value = static_cast<std::int32_t>(Brand);
  // Checked before the name is looked up, so EnumName sees only 0 to 3. This refusal leaves
  // errorMessage as it was.
  if (value < 0 || value > 3) return false;
  std::string name = EnumName(Brand);
  // Only the brand's name is lowered, not the bundle identifier: a brand named "Duskmere" is found
  // in "com.example.duskmere" but not in "com.example.Duskmere". Brands 0 and 1 also accept one
  // further word each.
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  const std::string& id = BundleIdentifier;
  const bool matches = !id.empty() && (id.find(name) != std::string::npos ||
                                       (value == 0 && id.find("quarrybell") != std::string::npos) ||
                                       (value == 1 && id.find("saltmeadow") != std::string::npos));
  if (!matches) errorMessage = "Please choose corret Brand for this project !";
  return matches;
}

bool QNSettings::CanGetIDs() {
  // Same length rule as ValidateSignature, but without a message: a refusal here leaves `error`
  // unchanged, and the brand is not judged at all.
  if (UserSignature.size() < 35 || UserSignature.size() > 55) return false;
  return ValidateBrand(Brand, error);
}

bool QNSettings::CanSyncMediationKey() const {
  // One platform's key is enough, whichever platform the build is for.
  return !MEDKEY_Google.empty() || !MEDKEY_Amazon.empty() || !MEDKEY_Apple.empty();
}
