/*
 * Checks how the mediation settings are loaded, read, changed and filled from a backend reply, and
 * which log lines each outcome leaves. The groups build on one another: loading the asset into a
 * QNSettings, then the accessors and setters on the shared instance, then the import called
 * directly with rows, and last the full request against a local HTTP server that ends in the same
 * import. QNSettings::Instance() is shared state that the code under test and the assertions both
 * use, so tests set the fields they depend on first. Log text is part of the contract: the request
 * tests tell success, refusal and unreadable replies apart by it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "FrameworkFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/net/WebRequest.h"
#include "game/core/LMRSettings.h"
#include "game/core/QNSettings.h"
#include "game/core/QN_MediationSync.h"
#include "game/core/SharedUtils.h"
#include "sdks/analytics/Analytics.h"
#include "sdks/social/Social.h"
#include "tests/support/HttpTestServer.h"

using adnetwork::BannerPosition;
using adnetwork::BannerSize;
using engine::LogLevel;
using testsupport::HttpReply;

namespace {

// Used both to register the canned reply and to look up the received requests, so the two cannot
// drift apart.
constexpr const char* kPath = "/qn/fetchServerAdIds.php";
constexpr const char* kFetching = "Orvanta: Fetching mediation data from server !";
constexpr const char* kFetched = "Orvanta: Mediation data fetched from server !";
constexpr const char* kNoData = "Orvanta: Mediation data is not available on the server for this project!";
// Ends at the opening bracket because the reason that follows differs from case to case. Compare
// it as a prefix, never as a whole line.
constexpr const char* kUnreadable = "Orvanta: the mediation data from the server could not be read (";

// [SECTION] The settings asset

class MediationAssetTest : public FrameworkTest {
 protected:
  // An engine whose resources hold `assetText` as the mediation settings (none when empty).
  void BootWithAsset(const std::string& assetText) {
    // The asset is on disk and the old state is reset before Boot, so an engine started on this
    // folder can find the text whenever it first reads its settings. An empty text writes no file
    // at all, which is how a missing asset is tested.
    folder = engine::MakeTempFolder("qn-res-");
    if (!assetText.empty()) WriteText(*folder / "VantorInteractive/Quillon/QNSettings.json", assetText);
    ResetFrameworkState();
    Boot(engine::EngineDef{.resourcesDir = *folder});
  }
  // A test that never calls BootWithAsset leaves the optional empty, and dereferencing it then
  // would be undefined behaviour; hence the check.
  ~MediationAssetTest() override {
    if (folder) std::filesystem::remove_all(*folder);
  }
  std::optional<std::filesystem::path> folder;
};

// Runs on the engine the fixture provides, without a folder of its own. The last check matters
// most: a shipped asset that failed to parse would fall back to defaults, and SMART and Bottom are
// defaults too, so those two values alone would not reveal it.
TEST_F(MediationAssetTest, TheShippedAssetIsLoaded) {
  const QNSettings& s = QNSettings::Instance();
  EXPECT_EQ(s.UserSignature, LMRSettings::GetSignature()) << "the backend knows one signature per project";
  EXPECT_FALSE(s.MEDKEY_Google.empty());
  EXPECT_EQ(s.BannerSize, BannerSizes::SMART);
  EXPECT_EQ(s.BannerPosition, BannerPosition::Bottom);
  EXPECT_FALSE(log().Contains("Orvanta: the mediation settings"));
}

// Nearly all members given here differ from the defaults, so a member the loader skipped shows up
// as a failed check. TimerValue is left out on purpose to show that a partial asset is accepted.
TEST_F(MediationAssetTest, AFolderGivenToTheEngineOverridesTheShippedAsset) {
  BootWithAsset(R"({"MEDKEY_Google": "own-key", "BannerSize": "RECTANGLE", "BannerPosition": "Top",
                    "AdmobIDs_Apple": {"AppID": "apple-app"}, "GameAnalyticsIDs_Google": {"GameKey": "g", "SecretKey": "s"},
                    "enableIconAd": true, "Validation": true, "SKAdNetworkIDs": ["a.skadnetwork"]})");
  const QNSettings& s = QNSettings::Instance();
  EXPECT_EQ(s.MEDKEY_Google, "own-key");
  EXPECT_EQ(s.BannerSize, BannerSizes::RECTANGLE);
  EXPECT_EQ(s.BannerPosition, BannerPosition::Top);
  EXPECT_EQ(s.AdmobIDs_Apple, QNSettings::AdMobIDs("apple-app"));
  EXPECT_EQ(s.GameAnalyticsIDs_Google, QNSettings::GameAnalyticsIDs("g", "s"));
  EXPECT_TRUE(s.enableIconAd);
  EXPECT_TRUE(QNSettings::GetValidation());
  EXPECT_EQ(s.GetSKAdNetworkIDs(), std::vector<std::string>{"a.skadnetwork"});
  EXPECT_FLOAT_EQ(s.TimerValue, 20.0f) << "absent members keep their defaults";
}

// Each text breaks one thing, and the loaded object must then equal a freshly constructed
// QNSettings. The last case is a valid JSON number that fits a double, but 1e40 exceeds the
// largest float, about 3.4e38, so it has to be refused and not turned into infinity.
TEST_F(MediationAssetTest, AMissingOrUnusableAssetGivesTheDefaultsWithAWarning) {
  const char* cases[] = {
      "",                                   // no asset
      "{\"MEDKEY_Google\": ",               // truncated
      "[\"MEDKEY_Google\"]",                // not an object
      "{\"EnableTimer\": 1}",               // wrong type
      "{\"BannerSize\": \"HUGE\"}",         // unknown value name
      "{\"BannerPosition\": 2}",            // positions are written by name
      "{\"AdmobIDs_Google\": \"app\"}",     // a text where a record belongs
      "{\"TimerValue\": 1e40}",             // beyond a float
  };
  for (const char* text : cases) {
    BootWithAsset(text);
    const QNSettings& s = QNSettings::Instance();
    EXPECT_TRUE(s == QNSettings{}) << text;
    EXPECT_TRUE(log().Contains(LogLevel::Warning,
                               "Orvanta: the mediation settings \"VantorInteractive/Quillon/QNSettings\" are not used ("))
        << text;
  }
}

// A plain TEST without the fixture, since a QNSettings built on its own does not go through the
// asset or the shared instance. The fallback tests compare against this same default object, so
// changing a default here changes what they accept.
TEST(MediationDefaults, ANewSettingsObjectHasTheDocumentedValues) {
  const QNSettings s;
  EXPECT_FALSE(s.EnablePlugin);
  EXPECT_EQ(s.Brand, Brands::Duskmere);
  EXPECT_EQ(s.Platform, Platforms::Google);
  EXPECT_TRUE(s.EnableTimer);
  EXPECT_FLOAT_EQ(s.TimerValue, 20.0f);
  EXPECT_FALSE(s.AdmobIDs_Google.has_value());
  EXPECT_FALSE(s.GameAnalyticsIDs_Apple.has_value());
  EXPECT_EQ(s.BannerSize, BannerSizes::SMART);
  EXPECT_EQ(s.BannerPosition, BannerPosition::Bottom);
  // Tying the flags compares them in one go; the expected tuple must keep the same order as the
  // tied members.
  EXPECT_EQ(std::tie(s.enableIconAd, s.enableBannerAd), std::make_tuple(false, false));
  EXPECT_EQ(std::tie(s.enableInterstitialAd, s.enableIntersitialVideoAd, s.enableVideoAd, s.enableNativeAd,
                     s.enableNativeVideoAd),
            std::make_tuple(true, true, true, true, true));
  EXPECT_FALSE(s.Logs);
  EXPECT_FALSE(s.Validation);
  // Asking for rows before a reply has arrived gives empty records, not an error.
  EXPECT_EQ(s.ReceivedBanner(Platforms::Google), BannerData{});
  EXPECT_EQ(s.ReceivedIds(Platforms::Apple), AdIds{});
}

// [SECTION] Accessors and setters (on the shipped asset)

using MediationAccessorsTest = FrameworkTest;

TEST_F(MediationAccessorsTest, BannerSizeNamesMapToTheNetworkSizesAndAnythingElseIsSmart) {
  // The stored numbers are cast straight to the enum, so values without a name can reach the
  // accessor. Zero is a real case: an import without a banner row for the build's platform stores
  // 0, and the game must still get a usable size.
  const std::pair<int, BannerSize> cases[] = {{1, BannerSize::Large},     {2, BannerSize::Rectangle},
                                              {3, BannerSize::Banner},    {4, BannerSize::Smart},
                                              {0, BannerSize::Smart},     {5, BannerSize::Smart},
                                              {-1, BannerSize::Smart}};
  for (auto [stored, size] : cases) {
    QNSettings::Instance().BannerSize = BannerSizes(stored);
    EXPECT_EQ(QNSettings::GetBannerSize(), size) << stored;
  }
  QNSettings::Instance().BannerPosition = BannerPosition::Top;
  EXPECT_EQ(QNSettings::GetBannerPosition(), BannerPosition::Top);
}

TEST_F(MediationAccessorsTest, AdmobAppIdAndMediationKeyFollowThePlatform) {
  QNSettings& s = QNSettings::Instance();
  // Every platform gets distinct texts, so a mix-up is visible. The two Amazon values act as
  // decoys: no case below may return them.
  s.AdmobIDs_Google = QNSettings::AdMobIDs("admob-google");
  s.AdmobIDs_Amazon = QNSettings::AdMobIDs("admob-amazon");
  s.AdmobIDs_Apple = QNSettings::AdMobIDs("admob-apple");
  s.MEDKEY_Google = "key-google";
  s.MEDKEY_Amazon = "key-amazon";
  s.MEDKEY_Apple = "key-apple";
  struct Case {
    Platforms platform;
    const char* admob;
    const char* key;
  };
  // UDP splits the two lookups: it has no AdMob id, yet it shares Google's mediation key.
  const Case cases[] = {{Platforms::Google, "admob-google", "key-google"},
                        {Platforms::Amazon, "admob-google", "key-google"},  // Amazon builds use Google's ids
                        {Platforms::Apple, "admob-apple", "key-apple"},
                        {Platforms::UDP, "", "key-google"}};
  for (const Case& c : cases) {
    QNSettings::SetPlatform(c.platform);
    EXPECT_EQ(QNSettings::GetAdmobAppID(), c.admob) << EnumName(c.platform);
    // Starts with a non-empty text to show that the function replaces the caller's string and does
    // not append to it or leave it alone.
    std::string MED_KEY = "previous";
    QN_MediationSync::SetMediationKey(MED_KEY);
    EXPECT_EQ(MED_KEY, c.key) << EnumName(c.platform);
  }
  // Removes the whole record, which differs from a record holding an empty id; the accessor must
  // cope with the absent optional and give an empty text.
  s.AdmobIDs_Google.reset();
  QNSettings::SetPlatform(Platforms::Google);
  EXPECT_EQ(QNSettings::GetAdmobAppID(), "") << "no id record";
}

TEST_F(MediationAccessorsTest, AMediationKeyIsTrimmedAndOneWithBlanksInsideIsRefused) {
  // The refusal is looked for as an Info line, and mediation Info lines are muted while this
  // switch is off, as the last request test shows.
  SharedUtils::EnableLogs = true;
  // Blanks at the ends are trimmed, while a blank or control character inside empties the key. The
  // literal with \x01 is split in two because a hex escape takes all hex digits that follow, so an
  // unsplit one would swallow the 4.
  const std::pair<const char*, const char*> cases[] = {
      {"  key-1\r\n", "key-1"}, {"\tkey-2", "key-2"}, {"key 3", ""}, {"key\x01" "4", ""}, {"key\n5", ""}, {"", ""}};
  for (auto [stored, expected] : cases) {
    // Without clearing, the refusal logged for one key would still be found when the next one is
    // checked.
    log().Clear();
    QNSettings::Instance().MEDKEY_Google = stored;
    std::string MED_KEY;
    QN_MediationSync::SetMediationKey(MED_KEY);
    EXPECT_EQ(MED_KEY, expected);
    // An empty result has two causes. "key 3" is refused and must be logged, whereas a key that
    // was empty to begin with gives an empty result silently.
    const bool refused = std::string(expected).empty() && *stored;
    EXPECT_EQ(log().Contains(LogLevel::Info, "Orvanta: The mediation key holds blanks or control characters"), refused)
        << expected;
  }
}

TEST_F(MediationAccessorsTest, SettersAndTheBuildTimeParameters) {
  QNSettings& s = QNSettings::Instance();
  // Switched off first, so that the next call has something to turn on. The build's platform is
  // Google here: 33 for Apple enables the timer but leaves 20, and 33 for Google then changes the
  // interval.
  s.EnableTimer = false;
  QNSettings::SetAdTimer(33, Platforms::Apple);
  EXPECT_TRUE(QNSettings::IsAdTimerEnabled()) << "any platform switches pacing on";
  EXPECT_FLOAT_EQ(QNSettings::GetAdTimer(), 20.0f) << "only the build's platform changes the interval";
  QNSettings::SetAdTimer(33, Platforms::Google);
  EXPECT_FLOAT_EQ(QNSettings::GetAdTimer(), 33.0f);

  // Entries are applied in order, so the second Google entry wins over "g1", and the UDP entry
  // changes none of the three keys.
  QNSettings::OverrideMediationKeys({{"g1", "Google"}, {"x", "UDP"}, {"a1", "Amazon"}, {"p1", "Apple"}, {"g2", "Google"}});
  EXPECT_EQ(std::tie(s.MEDKEY_Google, s.MEDKEY_Amazon, s.MEDKEY_Apple), std::make_tuple("g2", "a1", "p1"));

  struct Stage {
    const char* stage;
    bool logs, validation;
  };
  // Both flags go off for "production" and for an empty stage, and on for the other names, known
  // or not. "testing" comes again after the empty stage to show that flags switched off are
  // switched back on.
  const Stage stages[] = {{"testing", true, true}, {"Testing", true, true}, {"production", false, false},
                          {"", false, false},      {"testing", true, true}, {"staging", true, true}};
  for (const Stage& st : stages) {
    // The signature changes with the stage, so each pass proves that this call stored it and not
    // an earlier one.
    QNSettings::SetBuildTimeParameters(std::string("sig-") + st.stage, Brands::Ambergate, Platforms::Apple, st.stage);
    EXPECT_EQ(s.UserSignature, std::string("sig-") + st.stage);
    EXPECT_EQ(QNSettings::GetBrand(), Brands::Ambergate);
    EXPECT_EQ(QNSettings::GetPlatform(), Platforms::Apple);
    EXPECT_EQ(QNSettings::GetLogs(), st.logs) << st.stage;
    EXPECT_EQ(QNSettings::GetValidation(), st.validation) << st.stage;
  }
}

TEST_F(MediationAccessorsTest, ToolingChecksJudgeTheOwnSignatureAndBrand) {
  QNSettings s;
  // Fits the default brand, so in the loop below CanGetIDs depends on the signature alone.
  s.BundleIdentifier = "com.duskmere.boats";
  // The accepted length is 35 to 55 inclusive, tested on both sides of each bound. The text passed
  // in has 40 characters and would pass at any of these lengths if it were judged, so the failures
  // at 0, 34 and 56 show that the stored signature counts.
  for (auto [length, ok] : {std::pair{0, false}, {34, false}, {35, true}, {55, true}, {56, false}}) {
    s.UserSignature = std::string(std::size_t(length), 'x');
    std::string message = "untouched";
    EXPECT_EQ(s.ValidateSignature("ignored argument of 40 characters ......", message), ok) << length;
    // The message is written on failure only; on success the caller's text stays as it was.
    EXPECT_EQ(message, ok ? "untouched" : "Please provide a valid user signature !") << length;
    EXPECT_EQ(s.CanGetIDs(), ok) << length;
  }
  struct BrandCase {
    int brand;
    const char* identifier;
    bool ok;
  };
  // The argument to ValidateBrand stays the same throughout, so the stored brand has to decide:
  // "com.quarrybell.boats" passes with brand 0 and fails with brand 2.
  const BrandCase brands[] = {{0, "com.duskmere.boats", true},   {0, "com.quarrybell.boats", true},
                              {1, "com.saltmeadow.boats", true}, {1, "com.glintfield.boats", true},
                              {2, "com.quarrybell.boats", false}, {3, "com.Fernhollow.boats", false},
                              {0, "", false},                    {4, "com.duskmere.boats", false}};
  for (const BrandCase& b : brands) {
    s.Brand = Brands(b.brand);
    s.BundleIdentifier = b.identifier;
    std::string message;
    EXPECT_EQ(s.ValidateBrand(Brands::Duskmere, message), b.ok) << b.brand << " " << b.identifier;
    // A number beyond the last brand is refused too, but without a message, so callers must look
    // at the returned value and not at the text.
    const bool outside = b.brand > 3;
    EXPECT_EQ(message, b.ok || outside ? "" : "Please choose corret Brand for this project !") << b.identifier;
  }
  // A signature of 40 characters passes, which leaves the brand as the cause of the failure that
  // LastError reports.
  s.UserSignature = std::string(40, 'x');
  s.Brand = Brands::Ambergate;
  s.BundleIdentifier = "com.other.boats";
  EXPECT_FALSE(s.CanGetIDs());
  EXPECT_EQ(s.LastError(), "Please choose corret Brand for this project !");

  // One key among the three is enough to allow a sync, here Amazon's, even though the build's
  // platform is a different one.
  s.MEDKEY_Google = s.MEDKEY_Amazon = s.MEDKEY_Apple = "";
  EXPECT_FALSE(s.CanSyncMediationKey());
  s.MEDKEY_Amazon = "k";
  EXPECT_TRUE(s.CanSyncMediationKey());
}

// [SECTION] Import of the ad-ID reply

class MediationImportTest : public FrameworkTest {
 protected:
  // Plants recognisable values after the base set-up has made the engine ready. A test can then
  // tell a field that was kept ("shipped-fb") from one that was overwritten with an empty text.
  void SetUp() override {
    FrameworkTest::SetUp();
    QNSettings& s = QNSettings::Instance();
    s.MEDKEY_Google = "shipped-google";
    s.MEDKEY_Apple = "shipped-apple";
    s.Facebook_AppID = "shipped-fb";
    s.FramePlay_GameID = "shipped-fp";
    s.FramePlay_APIKey = "shipped-fp-key";
  }
  // The helpers fix the order of the members: platform, network, key for an id row, and platform,
  // size, position, interval for a banner row.
  static AdIdData Id(const char* platform, const char* network, const char* key) { return {platform, network, key}; }
  static BannerData Banner(const char* platform, int size, int position, float timer) {
    return {platform, size, position, timer};
  }
};

TEST_F(MediationImportTest, RowsGoToTheirPlatformAndUnknownOnesAreSkipped) {
  QNSettings& s = QNSettings::Instance();
  // Off beforehand, so the later check proves that the import itself enables the timer.
  s.EnableTimer = false;
  // The rows to be skipped carry telltale values, such as the intervals 99, 98 and 97, which would
  // surface if one were taken. Platform and network names match with exact case, and a repeated
  // row replaces the earlier one: "g-old" gives way to the second ISKey.
  QNSettings::SetMediationDataFromServer(
      {Banner("Google", 1, 1, 30), Banner("Apple", 2, 2, 45), Banner("UDP", 3, 1, 99), Banner("", 3, 1, 98),
       Banner("google", 3, 1, 97)},
      {Id("Google", "ISKey", "g-old"), Id("Google", "ISKey", "  g-key \n"), Id("Google", "FBAppId", "fb-g"),
       Id("Apple", "FBAppId", "fb-a"), Id("Apple", "AdmobAppId", "admob-a"), Id("Google", "GAGameKey", "ga-g"),
       Id("Google", "GASecretKey", "ga-g-s"), Id("Apple", "GAGameKey", "ga-a"), Id("UDP", "ISKey", "udp-key"),
       Id("Amazon", "GAGameKey", "ga-amazon"), Id("Google", "", "no-network"), Id("", "ISKey", "no-platform"),
       Id("Google", "iskey", "wrong-case"), Id("Google", "Other", "unknown"), Id("Windows", "ISKey", "unknown")});

  EXPECT_TRUE(s.EnableTimer);
  EXPECT_FLOAT_EQ(s.TimerValue, 30.0f) << "the Google build takes the Google row's interval";
  EXPECT_EQ(s.ReceivedBanner(Platforms::Apple), Banner("Apple", 2, 2, 45));
  EXPECT_EQ(s.BannerSize, BannerSizes::LARGE);
  EXPECT_EQ(s.BannerPosition, BannerPosition::Top);
  // Received rows keep the text as it came, blanks and line break included. Trimming happens on
  // the way into the public fields, so the same key reads "g-key" in MEDKEY_Google.
  EXPECT_EQ(s.ReceivedIds(Platforms::Google), AdIds("  g-key \n", "", "fb-g", "ga-g", "ga-g-s", "", ""));
  EXPECT_EQ(s.ReceivedIds(Platforms::Amazon), AdIds("udp-key", "", "", "ga-amazon", "", "", "")) << "UDP rows fill Amazon";
  EXPECT_EQ(s.MEDKEY_Google, "g-key");
  EXPECT_EQ(s.MEDKEY_Amazon, "udp-key");
  EXPECT_EQ(s.MEDKEY_Apple, "") << "a usable reply without the key replaces the shipped one";
  EXPECT_EQ(s.Facebook_AppID, "fb-a") << "the last platform with an id wins";
  // An import creates the record even when the reply has no id for it. The result is a present
  // record with an empty text, not an absent optional.
  EXPECT_EQ(s.AdmobIDs_Google, QNSettings::AdMobIDs(""));
  EXPECT_EQ(s.AdmobIDs_Apple, QNSettings::AdMobIDs("admob-a"));
  EXPECT_EQ(s.GameAnalyticsIDs_Google, QNSettings::GameAnalyticsIDs("ga-g", "ga-g-s"));
  EXPECT_EQ(s.GameAnalyticsIDs_Amazon, QNSettings::GameAnalyticsIDs("ga-amazon", ""));
  EXPECT_EQ(std::tie(s.FramePlay_GameID, s.FramePlay_APIKey), std::make_tuple("shipped-fp", "shipped-fp-key"))
      << "no platform has a second-partner game id";

  // The partner SDKs receive their keys: analytics Google's and Apple's, social the app id.
  EXPECT_EQ(analytics::Analytics::Keys(0).gameKey, "ga-g");
  EXPECT_EQ(analytics::Analytics::Keys(0).secretKey, "ga-g-s");
  EXPECT_EQ(analytics::Analytics::Keys(1).gameKey, "ga-a");
  EXPECT_EQ(social::Social::AppIds(), std::vector<std::string>{"fb-a"});
  EXPECT_EQ(social::Social::AppLabels().size(), 1u);
  // Only the two ends of the path are compared, so the part between them may differ between
  // machines.
  EXPECT_TRUE(social::Social::AndroidKeystorePath().starts_with("C:/Users/"));
  EXPECT_TRUE(social::Social::AndroidKeystorePath().ends_with("/.android/debug.keystore"));
}

TEST_F(MediationImportTest, EachPlatformTakesItsOwnBannerRowAndInterval) {
  struct Case {
    Platforms platform;
    float timer;
    BannerSizes size;
    BannerPosition position;
  };
  const Case cases[] = {{Platforms::Google, 30, BannerSizes::LARGE, BannerPosition::Top},
                        {Platforms::Apple, 45, BannerSizes::RECTANGLE, BannerPosition::Bottom},
                        {Platforms::Amazon, 60, BannerSizes::BANNER, BannerPosition::Top},
                        {Platforms::UDP, 20, BannerSizes::SMART, BannerPosition::Bottom}};  // UDP: unchanged
  for (const Case& c : cases) {
    // The UDP case expects default values, so state has to be reset between passes; otherwise it
    // would still see the interval of 60 and the size left by the Amazon pass.
    ResetFrameworkState();
    QNSettings::SetPlatform(c.platform);
    // Every pass gets the same four rows, and the build's platform alone decides which is used.
    // The UDP row is ignored even in a UDP build, unlike UDP id rows, which fill Amazon.
    QNSettings::SetMediationDataFromServer(
        {Banner("Google", 1, 1, 30), Banner("Apple", 2, 2, 45), Banner("Amazon", 3, 1, 60), Banner("UDP", 2, 1, 70)},
        {});
    const QNSettings& s = QNSettings::Instance();
    EXPECT_FLOAT_EQ(s.TimerValue, c.timer) << EnumName(c.platform);
    EXPECT_EQ(s.BannerSize, c.size) << EnumName(c.platform);
    EXPECT_EQ(s.BannerPosition, c.position) << EnumName(c.platform);
  }
}

TEST_F(MediationImportTest, PartnerIdsComeFromTheLastPlatformThatHasThem) {
  QNSettings& s = QNSettings::Instance();
  // Platforms are taken in the order Google, Amazon, Apple. Amazon has a key but no game id and is
  // passed over; Apple has a game id and therefore replaces both values, so its missing key clears
  // "fp-g-key". Keeping the old key would pair one platform's game with another's key.
  QNSettings::SetMediationDataFromServer({}, {Id("Google", "FPGameId", "fp-g"), Id("Google", "FPAPIKey", "fp-g-key"),
                                              Id("Amazon", "FPAPIKey", "key-without-game"),
                                              Id("Apple", "FPGameId", " fp-a "), Id("Google", "FBAppId", " fb-g ")});
  EXPECT_EQ(std::tie(s.FramePlay_GameID, s.FramePlay_APIKey), std::make_tuple("fp-a", ""))
      << "a platform with a game id brings its key along, even an empty one";
  EXPECT_EQ(s.Facebook_AppID, "fb-g");

  // An empty reply treats fields differently: partner ids survive, while mediation keys and the
  // banner values are overwritten with empty ones.
  QNSettings::SetMediationDataFromServer({}, {});
  EXPECT_EQ(s.Facebook_AppID, "fb-g") << "no platform with an id keeps the value";
  EXPECT_EQ(s.FramePlay_GameID, "fp-a");
  EXPECT_EQ(s.MEDKEY_Google, "");
  EXPECT_EQ(s.ReceivedBanner(Platforms::Google), BannerData{}) << "an earlier reply's rows are replaced";
  EXPECT_EQ(s.BannerSize, BannerSizes(0)) << "no Google row: the empty row's values";
  // The stored 0 names no size, and the accessor turns it into Smart, so read the size through it
  // and not from the field.
  EXPECT_EQ(QNSettings::GetBannerSize(), BannerSize::Smart);
}

// [SECTION] The ad-ID request

struct Runner : engine::Component {};

// Every public field, for comparing two settings objects apart from the received rows.
auto PublicFields(const QNSettings& s) {
  return std::tie(s.EnablePlugin, s.UserSignature, s.BundleIdentifier, s.Brand, s.Platform, s.EnableTimer,
                  s.TimerValue, s.MEDKEY_Google, s.MEDKEY_Amazon, s.MEDKEY_Apple, s.AdmobIDs_Google, s.AdmobIDs_Amazon,
                  s.AdmobIDs_Apple, s.Facebook_AppID, s.FramePlay_GameID, s.FramePlay_APIKey,
                  s.GameAnalyticsIDs_Google, s.GameAnalyticsIDs_Amazon, s.GameAnalyticsIDs_Apple, s.BannerSize,
                  s.BannerPosition, s.enableIconAd, s.enableBannerAd, s.enableInterstitialAd,
                  s.enableIntersitialVideoAd, s.enableVideoAd, s.enableNativeAd, s.enableNativeVideoAd, s.Logs,
                  s.Validation);
}

// A backend on 127.0.0.1 (declared first, so it outlives the engine's transfers) and a
// headless engine on the shipped settings, pointed at it, with the logs on.
class MediationSyncTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    LMRSettings::Instance().BackendURL = server.Url("/");
    LMRSettings::OverrideSharedData();
    SharedUtils::EnableLogs = true;
    // A copy, not a reference: the import modifies the shared instance, and the tests need the
    // values from before it.
    shipped = QNSettings::Instance();
  }
  // Runs the request to its end; the continuation's argument.
  std::optional<bool> Fetch() {
    std::optional<bool> fetched;
    auto* runner = engine::GameObject::Create("Quillon")->AddComponent<Runner>();
    runner->StartRoutine(QN_MediationSync::FetchMediationData([&fetched](bool ok) { fetched = ok; }));
    // The server answers in wall time, far slower than virtual frames run.
    EXPECT_TRUE(harness->StepUntil(
        [&] {
          if (fetched) return true;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return false;
        },
        20000));
    return fetched;
  }
  // The lines of the log that carry the mediation prefix, in order.
  std::vector<std::string> MediationLines() {
    std::vector<std::string> lines;
    for (const engine::LogLine& line : log().Lines())
      if (line.text.starts_with("Orvanta: ")) lines.push_back(line.text);
    return lines;
  }

  testsupport::HttpTestServer server;
  QNSettings shipped;
};

constexpr const char* kBannerLine =
    R"({"Data":[{"Platform":"Google","BannerSize":3,"BannerPosition":1,"AdTimer":25.5},)"
    R"({"Platform":"Apple","BannerSize":1,"BannerPosition":2,"AdTimer":40}]})";
// Second line: the id rows. The first key has blanks around it to be trimmed and the word "failed"
// inside, which must not be taken for a refusal.
constexpr const char* kIdLine =
    R"({"Data":[{"Platform":"Google","Network":"ISKey","AdKey":" server-key-failed-over "},)"
    R"({"Platform":"Google","Network":"AdmobAppId","AdKey":"server-admob"},)"
    R"({"Platform":"Google","Network":"FBAppId","AdKey":"server-fb"},)"
    R"({"Platform":"Google","Network":"GAGameKey","AdKey":"server-ga"},)"
    R"({"Platform":"Google","Network":"GASecretKey","AdKey":"server-ga-secret"},)"
    R"({"Platform":"Apple","Network":"ISKey","AdKey":"server-apple-key"}]})";

TEST_F(MediationSyncTest, AGoodReplyOverridesExactlyTheImportedValues) {
  // The two lines are joined with a carriage return and line feed here and with a bare line feed
  // in the refusal test; a line break at the end is accepted too.
  server.Reply("POST", kPath, {.body = std::string(kBannerLine) + "\r\n" + kIdLine + "\n"});
  EXPECT_EQ(Fetch(), true);

  // ASSERT, because the next check indexes the first request and must not run when there is none.
  ASSERT_EQ(server.Count(kPath), 1);
  const testsupport::Fields fields{{"Signature", shipped.UserSignature}, {"ProjectId", "1001"}, {"Platform", "Google"}};
  EXPECT_EQ(server.RequestsTo(kPath)[0].fields, fields);
  EXPECT_EQ(MediationLines(), (std::vector<std::string>{kFetching, kFetched}));

  // Starts from the values before the request and changes just what the reply should, so an
  // unintended change elsewhere fails the comparison. Amazon's key and the absent ids turn empty:
  // a usable reply replaces them even without rows for them.
  QNSettings expected = shipped;
  expected.MEDKEY_Google = "server-key-failed-over";  // a lower-case "failed" inside data is no refusal
  expected.MEDKEY_Amazon = "";
  expected.MEDKEY_Apple = "server-apple-key";
  expected.AdmobIDs_Google = QNSettings::AdMobIDs("server-admob");
  expected.AdmobIDs_Amazon = expected.AdmobIDs_Apple = QNSettings::AdMobIDs("");
  expected.Facebook_AppID = "server-fb";
  expected.GameAnalyticsIDs_Google = QNSettings::GameAnalyticsIDs("server-ga", "server-ga-secret");
  expected.GameAnalyticsIDs_Amazon = expected.GameAnalyticsIDs_Apple = QNSettings::GameAnalyticsIDs("", "");
  expected.EnableTimer = true;
  expected.TimerValue = 25.5f;
  expected.BannerSize = BannerSizes::BANNER;
  expected.BannerPosition = BannerPosition::Top;
  const QNSettings& s = QNSettings::Instance();
  EXPECT_TRUE(PublicFields(s) == PublicFields(expected)) << "only the imported values change";
  EXPECT_EQ(s.ReceivedBanner(Platforms::Apple), (BannerData{"Apple", 1, 2, 40}));
  EXPECT_EQ(s.ReceivedIds(Platforms::Apple).ISKey, "server-apple-key");
  EXPECT_EQ(analytics::Analytics::Keys(0).gameKey, "server-ga");
  EXPECT_EQ(social::Social::AppIds(), std::vector<std::string>{"server-fb"});
}

TEST_F(MediationSyncTest, RefusalsAndUnusableRepliesKeepEveryValue) {
  struct Case {
    std::string reply;
    std::string logged;  // the start of the mediation line after the fetching line
    LogLevel level;
  };
  const std::string good = std::string(kBannerLine) + "\n" + kIdLine;
  // A complete, importable reply followed by a refusal. The refusal must be found anywhere in the
  // text and win over the data, and the logged line repeats the whole reply.
  const std::string refusedAfterData = good + "\nInvalid signature";
  // Each unreadable reply breaks one rule of the format: two lines, an object on each, a Data list
  // in it, and members of the right type and range. 4294967297 is 2^32 + 1, which cut to 32 bits
  // would become 1, a valid size, so it must be refused and not truncated. 1e39 is beyond a float.
  const Case cases[] = {
      {"Failed to find the project", "Orvanta: Failed to find the project", LogLevel::Info},
      {"Invalid signature", "Orvanta: Invalid signature", LogLevel::Info},
      {refusedAfterData, "Orvanta: " + refusedAfterData, LogLevel::Info},
      {"No Data", kNoData, LogLevel::Info},
      {"", kUnreadable, LogLevel::Error},
      {kBannerLine, kUnreadable, LogLevel::Error},  // one line where two are expected
      {"not json\nnot json either", kUnreadable, LogLevel::Error},
      {"[1]\n[2]", kUnreadable, LogLevel::Error},
      {R"({"Data":{}})" "\n" R"({"Data":[]})", kUnreadable, LogLevel::Error},
      {R"({"Data":[]})" "\n" R"({"Rows":[]})", kUnreadable, LogLevel::Error},
      {R"({"Data":[{"Platform":"Google","BannerSize":"3"}]})" "\n" R"({"Data":[]})", kUnreadable, LogLevel::Error},
      {R"({"Data":[{"Platform":"Google","AdTimer":1e39}]})" "\n" R"({"Data":[]})", kUnreadable, LogLevel::Error},
      {R"({"Data":[{"Platform":"Google","BannerSize":4294967297}]})" "\n" R"({"Data":[]})", kUnreadable, LogLevel::Error},
      {R"({"Data":[]})" "\n" R"({"Data":[{"Platform":"Google","Network":"ISKey","AdKey":7}]})", kUnreadable,
       LogLevel::Error},
      {R"({"Data":[]})" "\n" R"({"Data":["ISKey"]})", kUnreadable, LogLevel::Error},
      {R"({"Data":[]})" "\n" R"({"Data":[{"Platform":1}]})", kUnreadable, LogLevel::Error},
  };
  // "Failed" and "Invalid" are matched as written: in lower case they are data (the good test).
  for (const Case& c : cases) {
    const std::string& logged = c.logged;
    log().Clear();
    server.Reply("POST", kPath, {.body = c.reply});
    EXPECT_EQ(Fetch(), false) << c.reply;
    const std::vector<std::string> lines = MediationLines();
    // The fetching line and one outcome line, no more. ASSERT protects the indexing that follows.
    ASSERT_EQ(lines.size(), 2u) << c.reply;
    EXPECT_EQ(lines[0], kFetching);
    EXPECT_TRUE(lines[1].starts_with(logged)) << lines[1];
    EXPECT_TRUE(log().Contains(c.level, logged)) << c.reply;
    // Compares the whole object and not just PublicFields, because a refused reply must not
    // replace the received rows either.
    EXPECT_TRUE(QNSettings::Instance() == shipped) << c.reply;
    EXPECT_TRUE(analytics::Analytics::Keys(0).gameKey.empty()) << "the SDKs were not touched: " << c.reply;
  }
}

TEST_F(MediationSyncTest, ATransportErrorIsLoggedAndKeepsEveryValue) {
  // The body has the usable two-line form, so the status alone must make the request fail and keep
  // the values.
  server.Reply("POST", kPath, {.status = 500, .body = R"({"Data":[]})" "\n" R"({"Data":[]})"});
  EXPECT_EQ(Fetch(), false);
  std::vector<std::string> lines = MediationLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], kFetching);
  EXPECT_NE(lines[1].find("500"), std::string::npos) << lines[1];
  EXPECT_TRUE(QNSettings::Instance() == shipped);

  // The second half aims at a port without a server, a failure without an HTTP reply. The log is
  // cleared so the line count covers this attempt alone.
  log().Clear();
  LMRSettings::Instance().BackendURL = "http://127.0.0.1:" + std::to_string(testsupport::UnusedPort());
  EXPECT_EQ(Fetch(), false);
  lines = MediationLines();
  ASSERT_EQ(lines.size(), 2u);
  // The wording of a connection error depends on the system, so it is enough that some text
  // follows the prefix.
  EXPECT_GT(lines[1].size(), std::string("Orvanta: ").size()) << "the request's error text";
  EXPECT_TRUE(QNSettings::Instance() == shipped);
}

TEST_F(MediationSyncTest, WithTheLogsOffNothingButUnreadableRepliesIsLogged) {
  // Undoes what SetUp switched on. "No Data" then leaves no trace, not even the fetching line,
  // while "{}" is a single line and unreadable, and that Error gets past the switch.
  SharedUtils::EnableLogs = false;
  server.Reply("POST", kPath, {.body = "No Data"});
  EXPECT_EQ(Fetch(), false);
  EXPECT_TRUE(MediationLines().empty());
  server.Reply("POST", kPath, {.body = "{}"});
  EXPECT_EQ(Fetch(), false);
  EXPECT_TRUE(log().Contains(LogLevel::Error, kUnreadable));
}

}  // namespace
