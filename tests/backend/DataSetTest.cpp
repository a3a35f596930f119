/*
 * Checks how the backend's data is read, refused and seeded. The demo document compiled into the
 * backend is the common starting point: it is compared with the committed file, matched against
 * the game's shipped settings, damaged one member at a time, and written to disk as seed data.
 * ReadDataSet works on parsed JSON with a folder given beside it, while LoadDataSet starts from
 * projects.json in a folder, so the fault table needs no files and the loading tests do.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "backend/DataSet.h"
#include "engine/core/Platform.h"

namespace {

namespace fs = std::filesystem;
using backend::Json;

// A folder that exists and is empty from construction on, and is removed with its content when the
// object goes out of scope, also when an assertion ends the test early.
class TempFolder {
 public:
  TempFolder() {
    // The process id separates test programs running side by side, and the counter separates
    // folders within one program.
    path_ = fs::temp_directory_path() / ("backend-data-" + std::to_string(::getpid()) + "-" + std::to_string(next_++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  static inline int next_ = 0;
};

// Replaces what the file held. The stream is a temporary and closes at the end of the statement,
// so the text is on disk before the caller reads it back.
void WriteText(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// Parses anew on each call, so a caller may change its document without affecting the others.
Json Demo() { return Json::parse(backend::DemoProjectsJson()); }

TEST(DataSet, TheCommittedDemoIsTheOneCompiledIn) {
  engine::Result<std::string> file =
      engine::ReadFile(fs::path(BACKEND_DEMO_DIR) / "projects.json", engine::FileKind::SettingsAsset);
  ASSERT_TRUE(file) << file.error().message;
  // A comparison of the raw text, not of the parsed content: even a changed space in one copy
  // fails until the other follows.
  EXPECT_EQ(*file, backend::DemoProjectsJson());
}

// The project id, signature and platform are taken from the game's settings instead of being
// repeated here. Changing them there without the demo fails this test.
TEST(DataSet, TheDemoServesTheShippedGameWithEveryPlacementAndFourPromotedApps) {
  engine::Result<backend::DataSet> data = backend::ReadDataSet(Demo(), "/demo");
  ASSERT_TRUE(data) << data.error().message;

  // The game's shipped settings name its project, signature and platform.
  const Json shipped = Json::parse(
      *engine::ReadFile(fs::path(BACKEND_DEMO_DIR) / "../../content/resources/VantorInteractive/Lumora/LMRSettings.json",
                        engine::FileKind::SettingsAsset));
  const int id = shipped["ProjectID"].get<int>();
  // Stops the test when the project is absent, as at() on the next line would throw.
  ASSERT_TRUE(data->projects.count(id));
  const backend::Project& project = data->projects.at(id);
  EXPECT_EQ(project.signature, shipped["UserSignature"].get<std::string>());
  const std::string platform = shipped["Platform"].get<std::string>();
  ASSERT_TRUE(project.platforms.count(platform));
  const backend::PlatformRecord& record = project.platforms.at(platform);

  std::set<std::string> names, types;
  for (const Json& row : record.placements) {
    names.insert(row["Placement"].get<std::string>());
    types.insert(row["PlacementType"].get<std::string>());
  }
  // Compares sets: a placement listed twice passes, but a missing or an additional name does not.
  EXPECT_EQ(names, (std::set<std::string>{"MainMenu", "PlayerSelection", "LoadingScreen", "PauseScreen",
                                          "LevelComplete", "LevelFailed"}));
  EXPECT_EQ(types, (std::set<std::string>{"Network", "CrossPromo", "Both"}));
  bool hasKey = false;
  // One matching row among the ad ids is enough, and the key has to belong to the build's
  // platform.
  for (const Json& row : record.adIds) hasKey |= row["Platform"] == platform && row["Network"] == "ISKey";
  EXPECT_TRUE(hasKey) << "the ad network needs a key for the build's platform";

  ASSERT_EQ(record.crossPromo.size(), 4u);
  for (std::int32_t app : record.crossPromo) {
    const backend::PromotedApp& promoted = data->promotedApps.at(app);
    EXPECT_TRUE(promoted.art) << app;
    EXPECT_FALSE(promoted.promoMessages.empty()) << app;
    // A multiset, because the checks below need to know how often a kind occurs and not just
    // whether it does.
    std::multiset<std::int32_t> kinds;
    bool landscape = false, portrait = false;
    for (const backend::Creative& c : promoted.creatives) {
      kinds.insert(c.adType);
      // The conditional picks which flag to set: a creative wider than high sets landscape, any
      // other sets portrait, a square one included.
      if (c.adType == 2) (c.width > c.height ? landscape : portrait) = true;
    }
    EXPECT_EQ(kinds.count(1), 1u) << app;
    EXPECT_TRUE(landscape && portrait) << app;
    // Kinds 4 and 7 count together, so one creative of either kind is enough.
    EXPECT_GE(kinds.count(4) + kinds.count(7), 1u) << app;
  }
}

// Each edit spoils one thing in an otherwise valid demo, so the message can only come from that
// fault. The index in "CrossPromo[4]" follows from the demo's four promoted apps: the one pushed
// behind them has index 4. Adding an app to the demo changes that text.
TEST(DataSet, AFormatFaultNamesTheFileTheMemberAndTheReason) {
  using Edit = void (*)(Json&);
  const struct {
    Edit edit;
    const char* expected;
  } cases[] = {
      {[](Json& d) { d.erase("Projects"); }, "the document: the member \"Projects\" is missing"},
      {[](Json& d) { d["Projects"]["abc"] = d["Projects"]["1001"]; }, "Projects.abc: the key is not a project id"},
      {[](Json& d) { d["Projects"]["1001"]["Signature"] = 5; }, "Projects.1001.Signature: not a text"},
      {[](Json& d) { d["Projects"]["1001"]["Platforms"]["Windows"] = Json::object(); },
       "Projects.1001.Platforms.Windows: not a platform"},
      {[](Json& d) { d["Projects"]["1001"]["Platforms"]["Google"]["Placements"][2]["Use"] = "yes"; },
       "Projects.1001.Platforms.Google.Placements[2].Use: not an integer"},
      {[](Json& d) { d["Projects"]["1001"]["Platforms"]["Google"]["Switches"]["ShowAds"] = 1; },
       "Projects.1001.Platforms.Google.Switches.ShowAds: not true or false"},
      {[](Json& d) { d["Projects"]["1001"]["Platforms"]["Google"]["CrossPromo"].push_back(9999); },
       "CrossPromo[4]: no promoted app 9999"},
      {[](Json& d) { d["PromotedApps"]["2001"]["Creatives"][0]["FileLink"] = "2001/../../etc/passwd"; },
       "PromotedApps.2001.Creatives[0].FileLink: must be \"2001/<file>\""},
      {[](Json& d) { d["PromotedApps"]["2001"]["Creatives"][0]["FileLink"] = "2002/icon.png"; },
       "PromotedApps.2001.Creatives[0].FileLink"},
      {[](Json& d) { d["PromotedApps"]["2001"]["Creatives"][0]["FileLink"] = "/etc/passwd"; },
       "PromotedApps.2001.Creatives[0].FileLink"},
      {[](Json& d) { d["PromotedApps"]["2001"]["Art"]["Sea"] = "blue"; },
       "PromotedApps.2001.Art.Sea: not a colour"},
      {[](Json& d) { d["PromotedApps"]["2001"]["Creatives"][1]["Size"] = Json::array({961, 540}); },
       "Creatives[1].Size: each side must be even"},
      {[](Json& d) { d["PromotedApps"]["2001"]["Colour"] = "red"; }, "PromotedApps.2001.Colour: not a member"},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case; otherwise the first edit, which removes all projects, would
    // spoil the cases after it.
    Json doc = Demo();
    c.edit(doc);
    engine::Result<backend::DataSet> data = backend::ReadDataSet(doc, "/data");
    // Must stop the test, because the error is read right after it.
    ASSERT_FALSE(data) << c.expected;
    EXPECT_NE(data.error().message.find("/data/projects.json: "), std::string::npos) << data.error().message;
    // Searched for and not compared whole, as several expected texts leave out the start of the
    // member's path or the end of the reason.
    EXPECT_NE(data.error().message.find(c.expected), std::string::npos) << data.error().message;
  }
}

// Both faults have to name the full path of projects.json: first in an empty folder, then with a
// file that is there but cannot be parsed.
TEST(DataSet, AFolderWithBrokenOrMissingJsonDoesNotLoad) {
  TempFolder folder;
  engine::Result<backend::DataSet> missing = backend::LoadDataSet(folder.path());
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find((folder.path() / "projects.json").string()), std::string::npos);

  std::string text(backend::DemoProjectsJson());
  // Half of the document leaves its outer object unclosed, so it cannot be valid JSON.
  WriteText(folder.path() / "projects.json", text.substr(0, text.size() / 2));
  engine::Result<backend::DataSet> cut = backend::LoadDataSet(folder.path());
  ASSERT_FALSE(cut);
  EXPECT_NE(cut.error().message.find((folder.path() / "projects.json").string() + ": not JSON: "), std::string::npos)
      << cut.error().message;
}

TEST(DataSet, TheDemoIsSeededOnlyIntoAFolderWithoutData) {
  TempFolder folder;
  // Neither "new" nor "data" exists yet, so seeding has to create both levels.
  const fs::path data = folder.path() / "new" / "data";
  engine::Result<bool> first = backend::SeedDemoData(data);
  ASSERT_TRUE(first && *first) << first.error().message;
  engine::Result<backend::DataSet> loaded = backend::LoadDataSet(data);
  ASSERT_TRUE(loaded) << loaded.error().message;

  // Stands for data a user has edited. It differs from the demo, so seeding over it would show in
  // the text read back at the end.
  WriteText(data / "projects.json", R"({"Projects": {}})");
  engine::Result<bool> second = backend::SeedDemoData(data);
  ASSERT_TRUE(second);
  // Finding data already there is a success with the value false, not an error.
  EXPECT_FALSE(*second);
  EXPECT_EQ(*engine::ReadFile(data / "projects.json", engine::FileKind::SettingsAsset), R"({"Projects": {}})");
}

}  // namespace
