/*
 * Writes the player's progress to a real file, changes that file in various ways, and checks what
 * the next load makes of it. The record lives in the static SaveData::Instance, which
 * LMR_SaveSystem reads when saving and fills when loading, so the fixture replaces it before each
 * test. A typical test saves through SaveSomeProgress, edits the bytes on disk, calls
 * LoadAsNextStart, and then compares the record, the log and the file. Together the tests fix what
 * the stored digest covers, what it leaves out, and how an edited file is treated differently from
 * one that cannot be read.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "engine/core/Platform.h"
#include "FrameworkFixture.h"
#include "game/core/SaveData.h"
#include "game/core/SharedUtils.h"

namespace {

// Tests assert both the presence and the absence of this text. If it drifted from the wording the
// game logs, the absence checks would still pass but would prove nothing.
constexpr const char* kModified = "Save file modification detected, Resetting your progress !";

class SaveSystemTest : public FrameworkTest {
 protected:
  // The log switch has to be on because the "Lumora: " messages asserted below are dropped while
  // it is off. The new record keeps progress from an earlier test from leaking in through the
  // static pointer.
  void SetUp() override {
    FrameworkTest::SetUp();
    SharedUtils::EnableLogs = true;
    SaveData::Instance = std::make_unique<SaveData>();
  }
  std::filesystem::path SavePath() const { return LMR_SaveSystem::GetSavePath(); }
  // A saved record with some progress, as a player would have it.
  void SaveSomeProgress() {
    // These values differ from the ones ExpectDefaultProgress looks for, so a reset cannot be
    // mistaken for a successful load. Some edits below search the file for the literal texts
    // "Level": 4 and "Coins": 350, so changing the numbers here means changing those edits too.
    SaveData& r = *SaveData::Instance;
    r.Level = 4;
    r.SubLevel = 2;
    r.Coins = 350;
    r.PlayersData = {PlayerData(true), PlayerData(false)};
    r.VantorAdsCounter = 3;
    r.VantorAdsConditionalCounter = 5;
    r.MusicVolume = 0.5;
    LMR_SaveSystem::SaveProgress();
  }
  // Loads into a new record, as the next start of the game does.
  void LoadAsNextStart() {
    // With a fresh record, what is found after the load comes from the file and not from memory.
    // The log is cleared just before loading, so later assertions see only the lines of this load.
    SaveData::Instance = std::make_unique<SaveData>();
    log().Clear();
    LMR_SaveSystem::LoadProgress();
  }
  void ExpectDefaultProgress() {
    const SaveData& r = *SaveData::Instance;
    EXPECT_EQ(r.Level, 1);
    EXPECT_EQ(r.SubLevel, 0);
    EXPECT_EQ(r.Coins, 0);
    EXPECT_TRUE(r.PlayersData.empty());
    EXPECT_EQ(r.VantorAdsConditionalCounter, 0);
    EXPECT_DOUBLE_EQ(r.MusicVolume, 1.0);
  }
};

TEST_F(SaveSystemTest, CanonicalTextAndDigestOfADefaultRecordIgnoreTheVolumes) {
  // The canonical text writes both volumes as 1.0 and the digest as an empty string, whatever the
  // record holds. The digest is the SHA-256 of exactly these bytes, so a change in member order,
  // indentation or number format changes it too.
  const std::string expected =
      "{\n"
      "    \"MusicVolume\": 1.0,\n"
      "    \"SFXVolume\": 1.0,\n"
      "    \"Level\": 1,\n"
      "    \"SubLevel\": 0,\n"
      "    \"Coins\": 0,\n"
      "    \"PlayersData\": [],\n"
      "    \"VantorAdsCounter\": 0,\n"
      "    \"VantorAdsConditionalCounter\": 0,\n"
      "    \"hashOfSaveData\": \"\"\n"
      "}";
  // For 0.3 the record holds volumes of 0.3 and 0.7 and the digest "anything", yet the text still
  // shows 1.0, 1.0 and "".
  for (double volume : {1.0, 0.0, 0.3, 0.75}) {
    SaveData::Instance->MusicVolume = volume;
    SaveData::Instance->SFXVolume = 1.0 - volume;
    SaveData::Instance->hashOfSaveData = "anything";
    EXPECT_EQ(LMR_SaveSystem::SaveObjectJSON(), expected);
    EXPECT_EQ(LMR_SaveSystem::HashGenerator(LMR_SaveSystem::SaveObjectJSON()), engine::Sha256Hex(expected));
  }
  // SHA-256 gives 256 bits, which is 64 hex digits of 4 bits each; the letters must be lower case.
  EXPECT_TRUE(std::regex_match(LMR_SaveSystem::HashGenerator(expected), std::regex("[0-9a-f]{64}")));
}

TEST_F(SaveSystemTest, FirstLoadCreatesTheFileWithMembersInOrder) {
  LMR_SaveSystem::LoadProgress();
  EXPECT_TRUE(log().Contains("Lumora: Game save file successfully created at: " + SavePath().string()));
  const std::string text = ReadText(SavePath());
  // ordered_json keeps members in file order. The plain json type sorts its keys, which would make
  // the order check below meaningless.
  auto file = nlohmann::ordered_json::parse(text);
  std::vector<std::string> members;
  for (const auto& [key, value] : file.items()) members.push_back(key);
  EXPECT_EQ(members, (std::vector<std::string>{"MusicVolume", "SFXVolume", "Level", "SubLevel", "Coins",
                                               "PlayersData", "VantorAdsCounter", "VantorAdsConditionalCounter",
                                               "hashOfSaveData"}));
  // After this first load the record in memory is the default one that was just written, so
  // recomputing its digest must give the stored value.
  EXPECT_EQ(file["hashOfSaveData"], LMR_SaveSystem::HashGenerator(LMR_SaveSystem::SaveObjectJSON()));
  EXPECT_NE(text.find("\n    \"Level\": 1,\n"), std::string::npos);  // indented, one member a line
}

TEST_F(SaveSystemTest, RoundTripKeepsEveryField) {
  SaveSomeProgress();
  // SaveSomeProgress leaves this volume at its default, so it is set here and saved a second time
  // over the first file.
  SaveData::Instance->SFXVolume = 0.25;
  LMR_SaveSystem::SaveProgress();
  LoadAsNextStart();
  const SaveData& r = *SaveData::Instance;
  EXPECT_EQ(r.Level, 4);
  EXPECT_EQ(r.SubLevel, 2);
  EXPECT_EQ(r.Coins, 350);
  EXPECT_EQ(r.PlayersData, (std::vector<PlayerData>{PlayerData(true), PlayerData(false)}));
  EXPECT_EQ(r.VantorAdsCounter, 3);
  EXPECT_EQ(r.VantorAdsConditionalCounter, 5);
  EXPECT_DOUBLE_EQ(r.MusicVolume, 0.5);
  EXPECT_DOUBLE_EQ(r.SFXVolume, 0.25);
  EXPECT_FALSE(log().Contains(kModified));
  EXPECT_TRUE(log().Contains("Lumora: Game save file successfully loaded from: " + SavePath().string()));
}

// Every way a file on the device can stop being the game's own: each resets the progress,
// writes the warning and leaves a fresh default file that loads cleanly.
TEST_F(SaveSystemTest, EditedOrDamagedFilesReset) {
  // The edit function receives the full text of a valid save and returns the bytes that take its
  // place on disk.
  struct Case {
    const char* what;
    std::function<std::string(std::string)> edit;
  };
  auto replace = [](std::string from, std::string to) {
    // Both strings are captured by value because the returned function outlives the parameters. It
    // changes the first occurrence only, and a missing text is reported so that a case cannot
    // quietly test an unedited file.
    return [from, to](std::string text) {
      auto at = text.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      return text.replace(at, from.size(), to);
    };
  };
  // Several edits would slip through if values were converted before being checked. 4294967646 is
  // 2^32 + 350, so cutting it to 32 bits gives 350 again and a matching digest; likewise 4.5 would
  // shorten to 4 and the number 1 would turn into true. The "players not a list" edit moves the
  // old list under an unknown member "x", so the file stays valid JSON and only the type is wrong.
  const Case cases[] = {
      {"coins edited", replace("\"Coins\": 350", "\"Coins\": 99999")},
      {"digest removed", [](std::string text) {
         auto j = nlohmann::ordered_json::parse(text);
         j.erase("hashOfSaveData");
         return j.dump(4);
       }},
      {"digest emptied", [](std::string text) {
         auto j = nlohmann::ordered_json::parse(text);
         j["hashOfSaveData"] = "";
         return j.dump(4);
       }},
      {"truncated", [](std::string text) { return text.substr(0, text.size() / 2); }},
      {"not JSON", [](std::string) { return std::string("this is not a save file"); }},
      {"empty file", [](std::string) { return std::string(); }},
      {"an array", [](std::string) { return std::string("[1, 2]"); }},
      {"level as text", replace("\"Level\": 4", "\"Level\": \"4\"")},
      {"level as fraction", replace("\"Level\": 4", "\"Level\": 4.5")},
      {"coins beyond 32 bits", replace("\"Coins\": 350", "\"Coins\": 4294967646")},
      {"players not a list", replace("\"PlayersData\": [", "\"PlayersData\": 3, \"x\": [")},
      {"unlock flag as number", replace("\"isUnlocked\": true", "\"isUnlocked\": 1")},
      {"digest as number", [](std::string text) {
         auto j = nlohmann::ordered_json::parse(text);
         j["hashOfSaveData"] = 12;
         return j.dump(4);
       }},
      {"invalid UTF-8 in the digest", [](std::string text) {
         // 19 is the length of the searched text, so the two bytes land right after the opening
         // quote of the digest. Neither 0xff nor 0xfe can occur in valid UTF-8.
         auto at = text.find("\"hashOfSaveData\": \"") + 19;
         return text.insert(at, "\xff\xfe");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a valid save of its own, so one case's reset cannot influence the
    // next.
    SaveData::Instance = std::make_unique<SaveData>();
    SaveSomeProgress();
    WriteText(SavePath(), c.edit(ReadText(SavePath())));
    LoadAsNextStart();
    ExpectDefaultProgress();
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, kModified));
    // A reset still ends with the usual success message, because the default file that replaced
    // the bad one is what gets loaded.
    EXPECT_TRUE(log().Contains("Lumora: Game save file successfully loaded from: "));
    LoadAsNextStart();  // the rewritten file is the game's own again
    EXPECT_FALSE(log().Contains(kModified));
  }
}

TEST_F(SaveSystemTest, VolumeEditsStillLoad) {
  SaveSomeProgress();
  std::string text = ReadText(SavePath());
  auto at = text.find("\"MusicVolume\": 0.5");
  ASSERT_NE(at, std::string::npos);
  // 18 is the length of the text being replaced. The stored digest is left as it was and still
  // matches, since the canonical text holds 1.0 for the volumes in either case.
  WriteText(SavePath(), text.replace(at, 18, "\"MusicVolume\": 0.3"));
  LoadAsNextStart();
  EXPECT_FALSE(log().Contains(kModified));
  EXPECT_EQ(SaveData::Instance->Coins, 350);
  EXPECT_DOUBLE_EQ(SaveData::Instance->MusicVolume, 0.3);
}

TEST_F(SaveSystemTest, AbsentAndUnknownMembers) {
  // A file lacking a progress member keeps the record's value; unknown members are ignored.
  SaveSomeProgress();
  auto j = nlohmann::ordered_json::parse(ReadText(SavePath()));
  j.erase("SFXVolume");
  j["Extra"] = {1, 2, 3};
  // Writing with an indent of 2 instead of 4 changes nearly every line of the file. It still loads
  // without a warning because the digest is computed from the record's canonical text, not from
  // the file's bytes.
  WriteText(SavePath(), j.dump(2));
  LoadAsNextStart();
  EXPECT_FALSE(log().Contains(kModified));
  EXPECT_EQ(SaveData::Instance->Level, 4);
  EXPECT_DOUBLE_EQ(SaveData::Instance->SFXVolume, 1.0);
}

TEST_F(SaveSystemTest, LoadingTwiceLeavesTheFileAlone) {
  SaveSomeProgress();
  // The second load runs over a record that is already filled. It must neither rewrite the file
  // nor add to or lose what the first load read.
  const std::string before = ReadText(SavePath());
  LoadAsNextStart();
  LMR_SaveSystem::LoadProgress();
  EXPECT_EQ(ReadText(SavePath()), before);
  EXPECT_EQ(SaveData::Instance->Coins, 350);
}

TEST_F(SaveSystemTest, DeleteAndMenuReset) {
  SaveSomeProgress();
  LMR_SaveSystem::DeleteProgress();
  EXPECT_FALSE(std::filesystem::exists(SavePath()));
  LMR_SaveSystem::DeleteProgress();  // nothing there: nothing happens
  // The main menu's reset: clear, delete, new default record, load (writes a fresh file).
  SaveSomeProgress();
  // The record is gone before the file is deleted, so DeleteProgress has to work without one. A
  // new record must exist before LoadProgress is called.
  SaveData::Instance.reset();
  LMR_SaveSystem::DeleteProgress();
  SaveData::Instance = std::make_unique<SaveData>();
  log().Clear();
  LMR_SaveSystem::LoadProgress();
  EXPECT_TRUE(log().Contains("successfully created at"));
  LoadAsNextStart();
  ExpectDefaultProgress();
}

TEST_F(SaveSystemTest, AFailedWriteIsReportedAndLeavesNoTemporaryFile) {
  // A non-empty folder where the save file belongs makes the replacement fail.
  std::filesystem::create_directories(SavePath() / "occupied");
  LMR_SaveSystem::SaveProgress();
  EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "the save file could not be written"));
  // The failed save must leave whatever blocks the path untouched, contents included.
  EXPECT_TRUE(std::filesystem::is_directory(SavePath() / "occupied"));
  // Scans the folder around the save path for leftovers, since a write that fails halfway could
  // leave its ".tmp" file behind.
  for (const auto& entry : std::filesystem::directory_iterator(SavePath().parent_path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  // Unreadable: the folder is set aside (nothing is deleted) and a fresh file takes its place.
  LMR_SaveSystem::LoadProgress();
  EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "the save file could not be read"));
  EXPECT_TRUE(std::filesystem::is_directory(SavePath().string() + ".unreadable/occupied"));
  EXPECT_TRUE(std::filesystem::is_regular_file(SavePath()));
}

TEST_F(SaveSystemTest, AnUnreadableSaveFileIsKeptAsideBeforeAFreshOneReplacesIt) {
  struct Case {
    const char* label;
    std::function<void(const std::filesystem::path&)> make;  // puts the unreadable file in place
    std::string kept;                                        // its bytes once set aside, for plain files
  };
  // One byte over the cap is the smallest size that has to be refused.
  const std::string oversized(engine::MaxFileBytes(engine::FileKind::SaveFile) + 1, ' ');
  // A plain read would hang on two of these: opening a FIFO waits for a writer, and /dev/zero
  // never reaches an end. The loader has to turn them down without reading them through. Cases
  // that are not plain files leave the kept text empty, which skips the size comparison below.
  std::vector<Case> cases = {
      {"a folder", [](const auto& p) { std::filesystem::create_directories(p / "inside"); }, ""},
      {"a FIFO", [](const auto& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, ""},
      {"a link to an endless device", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); }, ""},
      {"more than the cap", [&](const auto& p) { WriteText(p, oversized); }, oversized},
  };
  if (geteuid() != 0)  // root reads whatever the permissions say
    cases.push_back({"no read permission", [](const auto& p) {
                       WriteText(p, "{\"Coins\": 350}");
                       std::filesystem::permissions(p, std::filesystem::perms::none);
                     },
                     "{\"Coins\": 350}"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Boot();
    // The path is asked for after Boot(), so it belongs to the engine of this case.
    const std::filesystem::path path = SavePath();
    const std::filesystem::path aside = path.string() + ".unreadable";
    c.make(path);
    LoadAsNextStart();
    ExpectDefaultProgress();
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "the save file could not be read"));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "it was kept as " + aside.string()));
    EXPECT_FALSE(log().Contains(kModified)) << "an unreadable file says nothing about its content";
    std::error_code ec;
    // symlink_status looks at the entry itself. For the link case this proves that the link was
    // moved, not merely that its target exists.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) << "kept beside the new file";
    if (!c.kept.empty()) {
      EXPECT_EQ(std::filesystem::file_size(aside), c.kept.size());
    }
    // The fresh file is a plain save that the next start loads.
    SaveData::Instance->Coins = 20;
    LMR_SaveSystem::SaveProgress();
    LoadAsNextStart();
    EXPECT_EQ(SaveData::Instance->Coins, 20);
    EXPECT_FALSE(log().Contains(engine::LogLevel::Warning, "could not be read"));
  }
}

TEST_F(SaveSystemTest, SavingWithoutARecordWritesNothing) {
  SaveSomeProgress();
  const std::string before = ReadText(SavePath());
  // Without a record, saving must stop before it opens the file, or good progress would be
  // overwritten with nothing.
  SaveData::Instance.reset();
  LMR_SaveSystem::SaveProgress();
  EXPECT_EQ(ReadText(SavePath()), before);
  EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "no progress record to save"));
}

}  // namespace
