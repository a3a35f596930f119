/*
 * Checks the game's configuration: the tables that map enum values to names, the JSON settings
 * asset, the accessors that choose a value by platform, and a few shared helpers. SettingsTest
 * writes an asset into a temporary folder and boots an engine on it; the first
 * LMRSettings::Instance() call then reads it and keeps the result until ResetInstance().
 * OverrideSharedData copies the settings on to SharedUtils and QNSettings, which hold their own
 * values. Order therefore matters: boot before the first access, reset before the next asset, and
 * refresh after changing a field.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/headless/Harness.h"
#include "FrameworkFixture.h"
#include "game/core/Enums.h"
#include "game/core/JsonHelper.h"
#include "game/core/LMRSettings.h"
#include "game/core/SharedUtils.h"
#include "game/core/Singleton.h"
#include "game/core/QNSettings.h"

namespace {

// [SECTION] Enumeration names

template <class E>
void ExpectRoundTrip(std::vector<std::pair<E, std::string>> expected) {
  // Checks value to name and name back to value. The size comparison at the end catches an entry
  // that was added to the table but not to the test's list.
  for (const auto& [value, name] : expected) {
    EXPECT_EQ(EnumName(value), name);
    EXPECT_EQ(EnumFromName<E>(name), value) << name;
  }
  EXPECT_EQ(EnumTable<E>::entries.size(), expected.size());
}

TEST(EnumNames, EveryValueHasItsNameBothWays) {
  // The enum type is spelled out in these calls because it cannot be deduced from a braced list.
  ExpectRoundTrip<Scenes>({{Scenes::SplashScreen, "SplashScreen"}, {Scenes::MainMenu, "MainMenu"},
                           {Scenes::LoadingScreen, "LoadingScreen"}, {Scenes::PlayerSelection, "PlayerSelection"},
                           {Scenes::GamePlay, "GamePlay"}});
  ExpectRoundTrip<PlacementNames>({{PlacementNames::MainMenu, "MainMenu"},
                                   {PlacementNames::LevelSelection, "LevelSelection"},
                                   {PlacementNames::PlayerSelection, "PlayerSelection"},
                                   {PlacementNames::LoadingScreen, "LoadingScreen"},
                                   {PlacementNames::PauseScreen, "PauseScreen"},
                                   {PlacementNames::LevelComplete, "LevelComplete"},
                                   {PlacementNames::LevelFailed, "LevelFailed"}});
  ExpectRoundTrip<PlacementTypes>(
      {{PlacementTypes::Network, "Network"}, {PlacementTypes::CrossPromo, "CrossPromo"}, {PlacementTypes::Both, "Both"}});
  ExpectRoundTrip<Platforms>(
      {{Platforms::Google, "Google"}, {Platforms::Apple, "Apple"}, {Platforms::Amazon, "Amazon"}, {Platforms::UDP, "UDP"}});
  ExpectRoundTrip<AdTypes>({{AdTypes::ICON, "ICON"}, {AdTypes::INTERSTITIAL, "INTERSTITIAL"},
                            {AdTypes::NATIVE, "NATIVE"}, {AdTypes::VIDEO, "VIDEO"}, {AdTypes::BANNER, "BANNER"},
                            {AdTypes::REWARDED, "REWARDED"}, {AdTypes::INTERSTITIALVIDEO, "INTERSTITIALVIDEO"},
                            {AdTypes::NATIVEVIDEO, "NATIVEVIDEO"}});
  ExpectRoundTrip<Stage>({{Stage::TESTING, "TESTING"}, {Stage::PRODUCTION, "PRODUCTION"}});
  // The round trips would still pass if the values were renumbered, so a few numbers are fixed
  // here. AdTypes::ICON, for example, has to stay 1 and not 0.
  EXPECT_EQ(static_cast<int>(Scenes::GamePlay), 4);
  EXPECT_EQ(static_cast<int>(ProjectCategory::Word), 16);
  EXPECT_EQ(EnumName(ProjectCategory::RolePlaying), "RolePlaying");
  EXPECT_EQ(static_cast<int>(AdTypes::ICON), 1);
}

TEST(EnumNames, OnlyExactNamesParseAndUnnamedValuesPrintAsNumbers) {
  // Parsing is exact: a different case, a trailing space, an empty text and a digit are all
  // refused with an empty optional.
  for (std::string text : {"levelfailed", "LevelFailed ", "", "6", "Levelfailed"})
    EXPECT_FALSE(EnumFromName<PlacementNames>(text).has_value()) << text;
  // A value without a name prints as its number. Such a text does not parse back, so the
  // conversion is two-way only for named values.
  EXPECT_EQ(EnumName(static_cast<ItemPurchaseTypes>(3)), "3");
  EXPECT_EQ(EnumName(static_cast<Platforms>(7)), "7");
}

// [SECTION] The settings asset

class SettingsTest : public FrameworkTest {
 protected:
  // Boots an engine whose only resource folder holds `assetText` as the settings asset
  // (no asset at all when it is empty).
  void BootWithAsset(const std::string& assetText) {
    auto folder = engine::MakeTempFolder("lmr-res-");
    folders.push_back(folder);
    // The asset is written before booting, at the path below the resource root where the settings
    // look for it.
    if (!assetText.empty()) WriteText(folder / "VantorInteractive/Lumora/LMRSettings.json", assetText);
    Boot(engine::EngineDef{.resourcesDir = folder});
  }
  // Runs after the test body, so the folders stay available for as long as the test may read from
  // them.
  ~SettingsTest() override {
    for (auto& f : folders) std::filesystem::remove_all(f);
  }
  // A list, because a test that loops over cases boots once for each case and leaves a folder
  // every time.
  std::vector<std::filesystem::path> folders;
};

void ExpectDefaults(const LMRSettings& s) {
  EXPECT_FLOAT_EQ(s.PauseTimeScale, 0.01f);
  EXPECT_FLOAT_EQ(s.DefaultTimeScale, 1.0f);
  EXPECT_EQ(s.TotalPlayers, 3);
  EXPECT_TRUE(s.FadeTransition);
  EXPECT_EQ(s.ProjectID, 0);
  EXPECT_EQ(s.Platform, Platforms::Google);
  EXPECT_EQ(s.ReceiveUniversalAds, CampaignType::UniversalCampaign);
  EXPECT_FALSE(s.ProjectData_Google.has_value());
  EXPECT_TRUE(s.AdPlacement.empty());
  // "Not Fetched" is what an address holds until an asset supplies one. Looping over pointers
  // checks the nine strings without copying them.
  for (const std::string* address : {&s.RateUs_Google, &s.RateUs_Amazon, &s.RateUs_Apple, &s.MoreGames_Google,
                                     &s.MoreGames_Amazon, &s.MoreGames_Apple, &s.SocialMedia_Facebook,
                                     &s.SocialMedia_Instagram, &s.SocialMedia_Youtube})
    EXPECT_EQ(*address, "Not Fetched");
}

TEST_F(SettingsTest, MissingOrBrokenAssetGivesTheDefaultsSilently) {
  // One bad member discards the whole asset. The truncated text does contain "ProjectID": 5, yet
  // the ID must stay 0, so nothing may be written to the settings before the full text has been
  // accepted. The last case exceeds 2147483647, the largest signed 32-bit number.
  const char* cases[] = {
      "",                                      // no asset
      "{ \"ProjectID\": 5, ",                  // truncated
      "[1, 2, 3]",                             // not an object
      "{\"ProjectID\": \"5\"}",                // wrong type
      "{\"TotalPlayers\": 2.5}",               // a fraction where an integer belongs
      "{\"Platform\": \"Android\"}",           // unknown value name
      "{\"AdPlacement\": [{\"Use\": 1}]}",     // wrong type inside a row
      "{\"ProjectID\": 99999999999}",          // beyond 32 bits
  };
  for (const char* text : cases) {
    BootWithAsset(text);
    // Cleared after booting and before the first access, so the check for silence covers the
    // loading of the settings alone.
    log().Clear();
    ExpectDefaults(LMRSettings::Instance());
    EXPECT_TRUE(log().Lines().empty()) << text;
    // Drops the cached settings. Without this, later cases would look at the instance made for the
    // first one and never read their own asset.
    LMRSettings::ResetInstance();
  }
}

TEST_F(SettingsTest, TimeScalesAndSpeedsOutOfRangeKeepTheirDefaultsWithAWarning) {
  struct Case {
    const char* value;
    bool used;
  };
  // The accepted range is 0 to 100 with both ends included. 3.4e38 still fits in a float but lies
  // far outside the range, while 1e39 does not fit in a float at all.
  const Case cases[] = {
      {"3.4e38", false}, {"1e39", false}, {"-1", false}, {"-0.5", false}, {"100.5", false},
      {"0", true},       {"2.5", true},    {"100", true},
  };
  // Pointers to members let one loop run the same cases against three different fields.
  const std::pair<const char*, float LMRSettings::*> members[] = {{"DefaultTimeScale", &LMRSettings::DefaultTimeScale},
                                                                  {"PauseTimeScale", &LMRSettings::PauseTimeScale},
                                                                  {"FadeSpeed", &LMRSettings::FadeSpeed}};
  // A plain default object supplies the expected values, so this test does not repeat the defaults
  // as numbers.
  const LMRSettings defaults;
  for (const auto& [member, field] : members) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(member) + " " + c.value);
      BootWithAsset(std::string("{\"ProjectID\": 7, \"") + member + "\": " + c.value + "}");
      log().Clear();
      const LMRSettings& s = LMRSettings::Instance();
      // An out-of-range number costs only its own member, unlike a wrong type, which discards the
      // whole asset.
      EXPECT_EQ(s.ProjectID, 7) << "the rest of the asset still loads";
      // Only the chosen side of the conditional is evaluated. That matters for 1e39, where
      // std::stof would throw because the value is out of range.
      EXPECT_FLOAT_EQ(s.*field, c.used ? std::stof(c.value) : defaults.*field);
      // The warning has to appear exactly when the value was refused, and it must name the member
      // in quotes.
      EXPECT_EQ(log().Contains(engine::LogLevel::Warning, std::string("\"") + member + "\" is"), !c.used);
      LMRSettings::ResetInstance();
    }
  }
}

TEST_F(SettingsTest, AbsentMembersKeepTheirDefaults) {
  BootWithAsset(R"({"ProjectID": 42, "Platform": "Amazon", "Unknown": [1],
                    "ProjectData_Amazon": {"Brand": "Ambergate", "BundleIdentifier": "com.ambergate.x"}})");
  const LMRSettings& s = LMRSettings::Instance();
  EXPECT_EQ(s.ProjectID, 42);
  EXPECT_EQ(s.Platform, Platforms::Amazon);
  // An ASSERT rather than an EXPECT, because the lines below dereference the optional.
  ASSERT_TRUE(s.ProjectData_Amazon.has_value());
  EXPECT_EQ(s.ProjectData_Amazon->Brand, Brands::Ambergate);
  // Defaults apply inside nested records too: the asset gives a brand but no category, so the
  // category stays Action.
  EXPECT_EQ(s.ProjectData_Amazon->Category, ProjectCategory::Action);
  EXPECT_EQ(s.TotalPlayers, 3);
  EXPECT_EQ(s.RateUs_Amazon, "Not Fetched");
  EXPECT_EQ(&LMRSettings::Instance(), &s);  // one instance for the process
}

TEST_F(SettingsTest, ShippedAssetCoversEveryPlacementTheGameRaises) {
  const LMRSettings& s = LMRSettings::Instance();  // the shipped content/resources
  EXPECT_GT(s.ProjectID, 0);
  std::string error;
  EXPECT_TRUE(LMRSettings::ValidateSignature(s.UserSignature, error)) << error;
  // Lists every placement name except LevelSelection. A row missing from the shipped asset shows
  // up here under its name.
  for (PlacementNames p : {PlacementNames::MainMenu, PlacementNames::PlayerSelection, PlacementNames::LoadingScreen,
                           PlacementNames::PauseScreen, PlacementNames::LevelComplete, PlacementNames::LevelFailed})
    EXPECT_TRUE(LMRSettings::GetPlacementByName(p).has_value()) << EnumName(p);
  // Searching for "Not" catches an address still at "Not Fetched". The search is case-sensitive
  // and would also hit a real address containing those three letters.
  for (const std::string* address : {&s.RateUs_Google, &s.RateUs_Amazon, &s.RateUs_Apple, &s.MoreGames_Google,
                                     &s.MoreGames_Amazon, &s.MoreGames_Apple, &s.SocialMedia_Facebook,
                                     &s.SocialMedia_Instagram, &s.SocialMedia_Youtube})
    EXPECT_EQ(address->find("Not"), std::string::npos) << *address;
  ASSERT_TRUE(LMRSettings::GetProjectInfo().has_value());
}

// [SECTION] Accessors keyed by the platform

TEST_F(SettingsTest, PlatformRows) {
  // Every platform gets its own name, brand, category and addresses, so an accessor that picks the
  // wrong row cannot pass by coincidence.
  LMRSettings& s = LMRSettings::Instance();
  s.ProjectData_Google = ProjectInfo("G", Brands::Duskmere, ProjectCategory::Arcade, "g");
  s.ProjectData_Apple = ProjectInfo("A", Brands::Glintfield, ProjectCategory::Board, "a");
  s.ProjectData_Amazon = ProjectInfo("Z", Brands::Ambergate, ProjectCategory::Card, "z");
  s.ProjectData_UDP = ProjectInfo("U", Brands::Fernhollow, ProjectCategory::Casino, "u");
  s.RateUs_Google = "rate-g", s.RateUs_Apple = "rate-a", s.RateUs_Amazon = "rate-z";
  s.MoreGames_Google = "more-g", s.MoreGames_Apple = "more-a", s.MoreGames_Amazon = "more-z";
  struct Row {
    Platforms platform;
    std::string projectName;
    Brands brand;
    // An empty optional means that the platform has no such address at all, which is not the same
    // as an empty text.
    std::optional<std::string> rateUs, moreGames;
    Platforms sharedPlatform;
    ProjectCategory category;
  };
  // UDP is the odd row: its rating address is a fixed text, it has no address for more games, and
  // SharedUtils sees it as Google. The value 7 stands for an unknown platform: it gets an empty
  // record instead of none, its number is passed on unchanged, and GetBrand answers Fernhollow
  // although an empty record's brand is Duskmere.
  const Row rows[] = {
      {Platforms::Google, "G", Brands::Duskmere, "rate-g", "more-g", Platforms::Google, ProjectCategory::Arcade},
      {Platforms::Apple, "A", Brands::Glintfield, "rate-a", "more-a", Platforms::Apple, ProjectCategory::Board},
      {Platforms::Amazon, "Z", Brands::Ambergate, "rate-z", "more-z", Platforms::Amazon, ProjectCategory::Card},
      {Platforms::UDP, "U", Brands::Fernhollow, "UPD RateUs", std::nullopt, Platforms::Google, ProjectCategory::Casino},
      {static_cast<Platforms>(7), "", Brands::Fernhollow, std::nullopt, std::nullopt, static_cast<Platforms>(7),
       ProjectCategory::Action},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(EnumName(r.platform));
    s.Platform = r.platform;
    ASSERT_TRUE(LMRSettings::GetProjectInfo().has_value());
    EXPECT_EQ(LMRSettings::GetProjectInfo()->ProjectName, r.projectName);
    EXPECT_EQ(LMRSettings::GetBrand(), r.brand);
    EXPECT_EQ(LMRSettings::GetRateUsURL(), r.rateUs);
    EXPECT_EQ(LMRSettings::GetMoreGamesURL(), r.moreGames);
    // SharedUtils and QNSettings hold copies, so the refresh has to follow the change of platform
    // in every round.
    LMRSettings::OverrideSharedData();
    EXPECT_EQ(SharedUtils::Platform, r.sharedPlatform);
    EXPECT_EQ(QNSettings::GetPlatform(), r.platform);  // the mediation settings get UDP unchanged
    EXPECT_EQ(SharedUtils::Category, r.category);
  }
  // The current platform is still 7 from the last row, which shows that the explicit lookup goes
  // by its argument alone.
  EXPECT_EQ(LMRSettings::GetProjectInfoExplicit(Platforms::Apple)->ProjectName, "A");
}

TEST_F(SettingsTest, SharedValuesBeforeAndAfterTheFirstRefresh) {
  // These are the values before any refresh. They must be read before OverrideSharedData runs,
  // which replaces them.
  EXPECT_EQ(SharedUtils::ProjectID, -1);
  EXPECT_EQ(SharedUtils::Signature, "");
  LMRSettings& s = LMRSettings::Instance();
  s.ProjectID = 77;
  s.UserSignature = "sig";
  s.EnableLogs = true;
  s.EnableTestAds = true;
  s.ProjectOrientation = Orientation::Portrait;
  s.Platform = Platforms::Apple;
  s.ProjectData_Apple = ProjectInfo("A", Brands::Ambergate, ProjectCategory::Puzzle, "a");
  // Changing fields on the settings object does not reach the shared values by itself; this call
  // carries them over.
  LMRSettings::OverrideSharedData();
  EXPECT_EQ(SharedUtils::GetProjectId(), 77);
  EXPECT_EQ(SharedUtils::Signature, "sig");
  EXPECT_TRUE(SharedUtils::EnableLogs);
  EXPECT_TRUE(SharedUtils::TestAds);
  EXPECT_EQ(SharedUtils::Brand, Brands::Ambergate);
  EXPECT_EQ(SharedUtils::GameOrientation, Orientation::Portrait);
  EXPECT_EQ(QNSettings::GetBrand(), Brands::Ambergate);
  EXPECT_TRUE(QNSettings::GetLogs());
  // A platform without a record refreshes brand and category to those of an empty record.
  s.ProjectData_Apple.reset();
  LMRSettings::OverrideSharedData();
  EXPECT_EQ(SharedUtils::Brand, Brands::Duskmere);
  EXPECT_EQ(SharedUtils::Category, ProjectCategory::Action);
}

TEST_F(SettingsTest, BrandLogoIsThePictureNamedLikeTheBrand) {
  auto logo = std::make_shared<engine::Picture>();
  logo->width = logo->height = 1;
  // One pixel of four bytes, to agree with the width and height of 1.
  logo->rgba = {1, 2, 3, 255};
  // The resource name is a fixed folder followed by the brand's enum name, so renaming an enum
  // value also changes which picture is found.
  engine::Resources::RegisterPicture("VantorInteractive/BrandLogo/Ambergate", logo);
  LMRSettings& s = LMRSettings::Instance();
  s.Platform = Platforms::Google;
  s.ProjectData_Google = ProjectInfo("G", Brands::Ambergate, ProjectCategory::Action, "g");
  // Compares pointers: the registered picture itself comes back, not a copy with equal pixels.
  EXPECT_EQ(LMRSettings::GetBrandLogo(), logo);
  s.ProjectData_Google->Brand = Brands::Glintfield;  // no picture for that brand
  EXPECT_EQ(LMRSettings::GetBrandLogo(), nullptr);
}

TEST_F(SettingsTest, PlacementByNameFirstMatchOrNone) {
  // An empty list is valid and makes every lookup return nothing.
  LMRSettings::OverridePlacements({});
  EXPECT_FALSE(LMRSettings::GetPlacementByName(PlacementNames::LevelComplete).has_value());
  // Two rows share the name LevelComplete. The first one wins although its flag is false, so a row
  // that is switched off still hides a later one that is switched on.
  LMRSettings::OverridePlacements({{true, PlacementNames::MainMenu, PlacementTypes::Network},
                                   {false, PlacementNames::LevelComplete, PlacementTypes::Both},
                                   {true, PlacementNames::LevelComplete, PlacementTypes::CrossPromo}});
  auto row = LMRSettings::GetPlacementByName(PlacementNames::LevelComplete);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(*row, AdPlacements(false, PlacementNames::LevelComplete, PlacementTypes::Both));
  EXPECT_FALSE(LMRSettings::GetPlacementByName(PlacementNames::LevelFailed).has_value());
}

TEST_F(SettingsTest, OverridesWriteTheirFields) {
  // The single false is in second place and the two campaign types differ, so mixing up those
  // neighbouring arguments makes the test fail.
  LMRSettings::OverrideProjectSettings(true, false, true, true, CampaignType::BrandCampaign,
                                       CampaignType::CategoryCampaign);
  const LMRSettings& s = LMRSettings::Instance();
  EXPECT_TRUE(s.EnableTestAds);
  EXPECT_FALSE(s.EnableAdvertisements);
  EXPECT_TRUE(s.EnableCrossPromo);
  EXPECT_TRUE(s.EnableLogs);
  EXPECT_EQ(s.CampaignType, CampaignType::BrandCampaign);
  EXPECT_EQ(s.ReceiveUniversalAds, CampaignType::CategoryCampaign);
}

TEST_F(SettingsTest, CopyGoogleSettingsOnlyForOtherPlatforms) {
  LMRSettings& s = LMRSettings::Instance();
  ProjectInfo google("Game", Brands::Glintfield, ProjectCategory::Racing, "com.glintfield.game");
  // Version and build code are set on the Google record only. The expected Amazon record below is
  // built from name, brand, category and bundle identifier alone.
  google.Version = "2.0";
  google.BuildCode = 9;
  s.ProjectData_Google = google;
  s.ProjectData_Amazon.reset();
  s.Platform = Platforms::Amazon;
  s.CopyGoogleSettingstoOthers();
  ASSERT_TRUE(s.ProjectData_Amazon.has_value());
  EXPECT_EQ(*s.ProjectData_Amazon, ProjectInfo("Game", Brands::Glintfield, ProjectCategory::Racing, "com.glintfield.game"));
  s.ProjectData_Apple.reset();
  // With Google as the current platform the call must do nothing, so the Apple record stays empty.
  s.Platform = Platforms::Google;
  s.CopyGoogleSettingstoOthers();
  EXPECT_FALSE(s.ProjectData_Apple.has_value());
  s.ResetAllSettings();
  // A reset leaves the Google entry present but holding an empty record; it does not clear the
  // optional.
  EXPECT_EQ(*s.ProjectData_Google, ProjectInfo());
  EXPECT_EQ(s.AppleID, "");
}

TEST(SettingsValidation, SignatureLengths) {
  struct Case {
    std::optional<std::string> signature;
    bool ok;
    std::string message;
  };
  // Valid lengths run from 35 to 55, both included, so the cases sit on each side of both limits.
  // A missing signature and an empty one share a message, while a wrong length has its own.
  const Case cases[] = {
      {std::nullopt, false, "Please provide your user signature !"},
      {"", false, "Please provide your user signature !"},
      {std::string(34, 'a'), false, "Please provide a valid user signature !"},
      {std::string(35, 'a'), true, "untouched"},
      {std::string(55, 'a'), true, "untouched"},
      {std::string(56, 'a'), false, "Please provide a valid user signature !"},
  };
  for (const Case& c : cases) {
    // The starting text shows whether the function wrote to the message: it must still be there
    // when the signature is accepted.
    std::string message = "untouched";
    EXPECT_EQ(LMRSettings::ValidateSignature(c.signature, message), c.ok);
    EXPECT_EQ(message, c.message);
  }
}

// [SECTION] Shared helpers

TEST(ReplyCheck, Markers) {
  struct Case {
    const char* reply;
    bool lmr, lmrIgnoringFailed;
  };
  // The check is a plain text search that ignores case, so a marker inside well-formed JSON counts
  // as an error as well. The placement name "LevelFailed" contains "failed", so a good reply
  // listing it looks like an error unless that one marker is ignored; the second argument does
  // this. "Project FAILED to load" has no other marker and therefore passes once it is ignored.
  const Case cases[] = {
      {"Project FAILED to load", true, false},
      {"Sorry, no such project", true, true},
      {R"({"Data":[{"Note":"an invalid value"}]})", true, true},
      {"Signature MisMatch", true, true},
      {R"({"Data":[{"Placement":"LevelFailed","PlacementType":"Both","Use":1}]})", true, false},
      {R"({"ShowAds":true})", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SharedUtils::HasError_LMR(c.reply, false), c.lmr) << c.reply;
    EXPECT_EQ(SharedUtils::HasError_LMR(c.reply, true), c.lmrIgnoringFailed) << c.reply;
    // The QN check has no such option and agrees with the strict form of the other one.
    EXPECT_EQ(SharedUtils::HasError_QN(c.reply), c.lmr) << c.reply;
  }
}

TEST_F(FrameworkTest, LogHelpersFollowTheSwitch) {
  SharedUtils::EnableLogs = false;
  SharedUtils::ShowMessage_LMR("hidden");
  SharedUtils::ShowError_QN("hidden");
  EXPECT_EQ(log().Count("hidden"), 0);
  SharedUtils::EnableLogs = true;
  using Fn = void (*)(std::string_view);
  // The expected prefix tells the two families apart: LMR helpers write "Lumora: " and QN helpers
  // write "Orvanta: ".
  const std::pair<Fn, const char*> helpers[] = {
      {SharedUtils::ShowMessage_LMR, "Lumora: "}, {SharedUtils::ShowWarning_LMR, "Lumora: "},
      {SharedUtils::ShowError_LMR, "Lumora: "},   {SharedUtils::ShowMessage_QN, "Orvanta: "},
      {SharedUtils::ShowWarning_QN, "Orvanta: "}, {SharedUtils::ShowError_QN, "Orvanta: "},
  };
  for (const auto& [fn, prefix] : helpers) {
    log().Clear();
    fn("shown");
    ASSERT_EQ(log().Lines().size(), 1u);
    // Even the warning and error helpers write at Info level. A search of the log by Warning or
    // Error will not find their lines.
    EXPECT_EQ(log().Lines()[0].level, engine::LogLevel::Info);
    EXPECT_EQ(log().Lines()[0].text, std::string(prefix) + "shown");
  }
}

TEST(JsonHelperFromJson, ReadsDataRecordsOrNothing) {
  auto rows = JsonHelper::FromJson<AdPlacementsServer>(
      R"({"Data":[{"Placement":"MainMenu","PlacementType":"Network","Use":1},{"Placement":"LevelFailed","PlacementType":"Both","Use":0}]})");
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[1].Placement, "LevelFailed");
  EXPECT_EQ((*rows)[1].PlacementType, "Both");
  EXPECT_EQ((*rows)[0].Use, 1);
  // An empty list is a successful read with no rows, which callers can tell apart from a failed
  // read.
  EXPECT_TRUE(JsonHelper::FromJson<AdPlacementsServer>(R"({"Data":[]})")->empty());
  // The reader wants an object whose "Data" member, spelled in exactly that case, is an array of
  // objects with the right types. One bad row makes the whole read fail.
  for (const char* bad : {"", "{\"Data\":", "[]", "{\"data\":[]}", "{\"Data\":{}}", "{\"Data\":[{\"Use\":\"1\"}]}",
                          "{\"Data\":[5]}"}) {
    // Declared inside the loop so that a message left by an earlier case cannot satisfy the check.
    std::string error;
    EXPECT_FALSE(JsonHelper::FromJson<AdPlacementsServer>(bad, &error).has_value()) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

// A component type of its own keeps this test's cached instance apart from those of the game's
// classes.
class Probe : public engine::Component {};

TEST_F(FrameworkTest, SingletonCachesAndLooksAgainAfterDestruction) {
  // Finding nothing must not be remembered as an answer, because the call after the two objects
  // are created has to find one.
  EXPECT_EQ(Singleton<Probe>::Instance(), nullptr);
  auto* first = engine::GameObject::Create("a")->AddComponent<Probe>();
  auto* second = engine::GameObject::Create("b")->AddComponent<Probe>();
  EXPECT_EQ(Singleton<Probe>::Instance(), first);
  engine::Destroy(first->gameObject());
  // Destroy takes effect when the frame is processed, so the step is needed before the cached
  // component counts as gone.
  harness->Step();
  EXPECT_EQ(Singleton<Probe>::Instance(), second);
  // The cache is static and would otherwise carry a reference to this test's object into later
  // tests.
  Singleton<Probe>::instance.Reset();
}

}  // namespace
