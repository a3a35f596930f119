#pragma once
// The mediation settings asset ("VantorInteractive/Quillon/QNSettings"): the ad
// network's application keys per store platform, the partner SDKs' application ids, the
// network banner's size and position, the interstitial pacing timer, one switch per
// house-ad kind and the log and validation switches. One instance per process, loaded
// on first use. The ad-ID sync (QN_MediationSync) overwrites keys, ids, banner values
// and the pacing interval in memory at every start; nothing is written back.
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/Enums.h"
#include "sdks/adnetwork/AdNetwork.h"

// [SECTION] Records of the ad-ID reply (plain data; also the reply's JSON shapes)

// The ids the backend holds for one platform, one member per network name.
struct AdIds {
  std::string ISKey;
  std::string AdmobAppId;
  std::string FBAppId;
  std::string GAGameKey;
  std::string GASecretKey;
  std::string FPGameId;
  std::string FPAPIKey;

  AdIds() = default;
  AdIds(std::string isKey, std::string admobAppId, std::string fbAppId, std::string gaGameKey,
        std::string gaSecretKey, std::string fpGameId, std::string fpApiKey)
      : ISKey(std::move(isKey)),
        AdmobAppId(std::move(admobAppId)),
        FBAppId(std::move(fbAppId)),
        GAGameKey(std::move(gaGameKey)),
        GASecretKey(std::move(gaSecretKey)),
        FPGameId(std::move(fpGameId)),
        FPAPIKey(std::move(fpApiKey)) {}
  bool operator==(const AdIds&) const = default;
};

enum class BannerSizes : std::int32_t { LARGE = 1, RECTANGLE = 2, BANNER = 3, SMART = 4 };
template <>
struct EnumTable<BannerSizes> {
  static constexpr EnumEntries<BannerSizes, 4> entries{{{BannerSizes::LARGE, "LARGE"},
                                                        {BannerSizes::RECTANGLE, "RECTANGLE"},
                                                        {BannerSizes::BANNER, "BANNER"},
                                                        {BannerSizes::SMART, "SMART"}}};
};

// One banner row; an empty row (no platform, zeros) stands for "none received".
struct BannerData {
  std::string Platform;
  std::int32_t BannerSize = 0;      // a BannerSizes value
  std::int32_t BannerPosition = 0;  // an ad-network banner position (top 1, bottom 2)
  float AdTimer = 0;                // seconds
  bool operator==(const BannerData&) const = default;
};

// One id row: Network names the AdIds member that receives AdKey.
struct AdIdData {
  std::string Platform;
  std::string Network;
  std::string AdKey;
  bool operator==(const AdIdData&) const = default;
};

struct MediationData {
  std::string MediationKey;
  std::string Platform;
};

// Row readers for JsonHelper::FromJson: members by field name, an absent or null member
// leaves the field empty; a member of another type (or a number a field cannot hold)
// throws, so the whole reply is refused.
void from_json(const nlohmann::json& j, BannerData& row);
void from_json(const nlohmann::json& j, AdIdData& row);

class QNSettings {
 public:
  struct AdMobIDs {
    std::string AppID;
    explicit AdMobIDs(std::string appId) : AppID(std::move(appId)) {}
    bool operator==(const AdMobIDs&) const = default;
  };
  struct GameAnalyticsIDs {
    std::string GameKey;
    std::string SecretKey;
    GameAnalyticsIDs(std::string gameKey, std::string secretKey)
        : GameKey(std::move(gameKey)), SecretKey(std::move(secretKey)) {}
    bool operator==(const GameAnalyticsIDs&) const = default;
  };

  // [SECTION] Fields, in declaration order (values of a newly created object)
  bool EnablePlugin = false;
  std::string UserSignature;
  std::string BundleIdentifier;
  Brands Brand = Brands::Duskmere;
  Platforms Platform = Platforms::Google;
  bool EnableTimer = true;
  float TimerValue = 20.0f;  // seconds between interstitials
  std::string MEDKEY_Google;
  std::string MEDKEY_Amazon;
  std::string MEDKEY_Apple;
  std::optional<AdMobIDs> AdmobIDs_Google;
  std::optional<AdMobIDs> AdmobIDs_Amazon;
  std::optional<AdMobIDs> AdmobIDs_Apple;
  std::string Facebook_AppID;
  std::string FramePlay_GameID;
  std::string FramePlay_APIKey;
  std::optional<GameAnalyticsIDs> GameAnalyticsIDs_Google;
  std::optional<GameAnalyticsIDs> GameAnalyticsIDs_Amazon;
  std::optional<GameAnalyticsIDs> GameAnalyticsIDs_Apple;
  BannerSizes BannerSize = BannerSizes::SMART;
  adnetwork::BannerPosition BannerPosition = adnetwork::BannerPosition::Bottom;
  bool enableIconAd = false;
  bool enableBannerAd = false;
  bool enableInterstitialAd = true;
  bool enableIntersitialVideoAd = true;
  bool enableVideoAd = true;
  bool enableNativeAd = true;
  bool enableNativeVideoAd = true;
  bool Logs = false;  // kept equal to the project's log switch
  bool Validation = false;

  bool operator==(const QNSettings&) const = default;  // every field, the received ones too

  // [SECTION] The instance
  // Loaded from the resource on the first call; with the defaults above (and a warning)
  // when the resource is missing or unusable. Lives to the end of the process.
  static QNSettings& Instance();
  // Forgets the instance (a new process; used between test engines).
  static void ResetInstance();
  // Reads a settings asset: members absent from the text keep their defaults; a member
  // of a wrong type or an unknown value name makes the whole text unusable (nothing,
  // with the reason in `error`).
  static std::optional<QNSettings> FromAssetText(std::string_view text, std::string* error = nullptr);

  // [SECTION] Accessors
  static std::string GetSignature() { return Instance().UserSignature; }
  static Brands GetBrand() { return Instance().Brand; }
  static Platforms GetPlatform() { return Instance().Platform; }
  static bool GetLogs() { return Instance().Logs; }
  static bool GetValidation() { return Instance().Validation; }
  static bool IsAdTimerEnabled() { return Instance().EnableTimer; }
  static float GetAdTimer() { return Instance().TimerValue; }
  static std::string GetMediationKey_Google() { return Instance().MEDKEY_Google; }
  static std::string GetMediationKey_Apple() { return Instance().MEDKEY_Apple; }
  static std::string GetFacebookKey() { return Instance().Facebook_AppID; }
  static adnetwork::BannerPosition GetBannerPosition() { return Instance().BannerPosition; }
  static bool EnableIconAd() { return Instance().enableIconAd; }
  static bool EnableBannerAd() { return Instance().enableBannerAd; }
  static bool EnableInterstitialAd() { return Instance().enableInterstitialAd; }
  static bool EnableIntersitialVideoAd() { return Instance().enableIntersitialVideoAd; }
  static bool EnableVideoAd() { return Instance().enableVideoAd; }
  static bool EnableNativeAd() { return Instance().enableNativeAd; }
  static bool EnableNativeVideoAd() { return Instance().enableNativeVideoAd; }
  // Google and Amazon: AdmobIDs_Google's id; Apple: AdmobIDs_Apple's; UDP (and an id
  // that is none): empty.
  static std::string GetAdmobAppID();
  // The network's size for BannerSize; a stored value outside BannerSizes is a smart banner.
  static adnetwork::BannerSize GetBannerSize();

  // [SECTION] Setters
  static void SetBrand(Brands brand) { Instance().Brand = brand; }
  static void SetLogs(bool logs) { Instance().Logs = logs; }
  static void SetPlatform(Platforms platform) { Instance().Platform = platform; }
  // Pacing goes on in every case; the interval changes only for the build's own platform.
  static void SetAdTimer(float timer, Platforms platform);

  // [SECTION] Import of the ad-ID reply
  // Replaces the received banner rows and ids by the reply's, then SetMediationIDs().
  static void SetMediationDataFromServer(const std::vector<BannerData>& bannerData,
                                         const std::vector<AdIdData>& adIdData);
  // Copies the received ids (trimmed) into the keys and partner ids, hands the analytics
  // and social-network SDKs their keys, then SetBannerValues().
  static void SetMediationIDs();
  // Hands the analytics SDK its Google and Apple keys and the social-network SDK the app
  // label, Facebook_AppID and the keystore path, as the settings hold them now. The import
  // does it with the received values; the wrapper does it with the shipped ones when no
  // usable reply came, so the partner SDKs start either way.
  static void HandPartnerKeys();
  // The build's platform's banner row gives BannerSize and BannerPosition (UDP: unchanged).
  static void SetBannerValues();
  // Rows for "Google", "Amazon", "Apple" set that platform's key; later rows win.
  static void OverrideMediationKeys(const std::vector<MediationData>& data);
  // "testing" turns Logs and Validation on, "production" off, any other stage leaves them.
  static void SetBuildTimeParameters(std::string signature, Brands brand, Platforms platform,
                                     std::string_view buildStage);

  // [SECTION] Received values (read by tests and tools)
  const AdIds& ReceivedIds(Platforms platform) const;
  const BannerData& ReceivedBanner(Platforms platform) const;  // UDP: an empty row
  const std::vector<std::string>& GetSKAdNetworkIDs() const { return SKAdNetworkIDs; }

  // [SECTION] Received texts
  // White space and the other control characters (a key pasted with a line break or a
  // tab); Trimmed drops them at both ends.
  static bool IsBlankChar(char c);
  static std::string Trimmed(std::string_view text);

  // [SECTION] Checks for build tooling (judge UserSignature and Brand; the first arguments are not read)
  bool ValidateSignature(const std::string& signature, std::string& errorMessage) const;
  bool ValidateBrand(Brands brand, std::string& errorMessage) const;
  bool CanGetIDs();  // the brand's message goes to `error`
  bool CanSyncMediationKey() const;
  const std::string& LastError() const { return error; }

  // [SECTION] Build tooling (no effect at run time beyond EnablePlugin)
  static void DisablePlugin() { Instance().EnablePlugin = false; }
  static void TogglePluginState() {}
  static void SetScriptDefineSymbols(const std::string& /*Symbol*/, bool /*isActive*/) {}
  static void FetchMediationDataFromServer(bool /*automated*/) {}

 private:
  // Where build tooling keeps the asset.
  static constexpr std::string_view QNSettingsAssetName = "QNSettings";
  static constexpr std::string_view QNSettingsPath = "Resources/VantorInteractive/Quillon";
  static constexpr std::string_view QNSettingsAssetExtension = ".asset";

  AdIds Google_IDs;
  AdIds Amazon_IDs;
  AdIds Apple_IDs;
  BannerData banner_Google;
  BannerData banner_Apple;
  BannerData banner_Amazon;
  std::string error;
  std::vector<std::string> SKAdNetworkIDs;

  static inline std::unique_ptr<QNSettings> instance_;
};
