#include "game/core/SaveData.h"

#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "game/core/SharedUtils.h"

namespace {

constexpr const char* kFileName = "SavedGame.json";
constexpr const char* kModifiedWarning = "Save file modification detected, Resetting your progress !";
// A save file that cannot be read is renamed "SavedGame.json.unreadable" beside the new one.
constexpr const char* kUnreadableSuffix = "unreadable";

// [SECTION] Writer: members in field order, 4-space indent. The file and the canonical
// text both come from here, so a file the game wrote always matches its own digest.

nlohmann::ordered_json ToJson(const SaveData& r) {
  nlohmann::ordered_json j;
  j["MusicVolume"] = r.MusicVolume;
  j["SFXVolume"] = r.SFXVolume;
  j["Level"] = r.Level;
  j["SubLevel"] = r.SubLevel;
  j["Coins"] = r.Coins;
  nlohmann::ordered_json players = nlohmann::ordered_json::array();
  for (const PlayerData& p : r.PlayersData) {
    nlohmann::ordered_json entry;
    entry["isUnlocked"] = p.isUnlocked;
    players.push_back(std::move(entry));
  }
  j["PlayersData"] = std::move(players);
  j["VantorAdsCounter"] = r.VantorAdsCounter;
  j["VantorAdsConditionalCounter"] = r.VantorAdsConditionalCounter;
  j["hashOfSaveData"] = r.hashOfSaveData;
  return j;
}

// [SECTION] Reader: a member present replaces the field, an absent one leaves it, an
// unknown one is ignored; a member of the wrong type makes the whole file unusable.

struct WrongType : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::int32_t ReadInt(const nlohmann::json& v, const char* name) {
  bool fits = false;
  if (v.is_number_unsigned())
    fits = v.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int32_t>::max());
  else if (v.is_number_integer())
    fits = v.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
           v.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
  if (!fits) throw WrongType(std::string("\"") + name + "\" is not a 32-bit integer");
  return std::int32_t(v.get<std::int64_t>());
}

double ReadNumber(const nlohmann::json& v, const char* name) {
  if (!v.is_number()) throw WrongType(std::string("\"") + name + "\" is not a number");
  return v.get<double>();
}

void ReadInto(const nlohmann::json& j, SaveData& r) {
  if (!j.is_object()) throw WrongType("the text is not a JSON object");
  auto member = [&](const char* name) -> const nlohmann::json* {
    auto it = j.find(name);
    return it == j.end() ? nullptr : &*it;
  };
  if (auto* v = member("MusicVolume")) r.MusicVolume = ReadNumber(*v, "MusicVolume");
  if (auto* v = member("SFXVolume")) r.SFXVolume = ReadNumber(*v, "SFXVolume");
  if (auto* v = member("Level")) r.Level = ReadInt(*v, "Level");
  if (auto* v = member("SubLevel")) r.SubLevel = ReadInt(*v, "SubLevel");
  if (auto* v = member("Coins")) r.Coins = ReadInt(*v, "Coins");
  if (auto* v = member("PlayersData")) {
    if (!v->is_array()) throw WrongType("\"PlayersData\" is not a list");
    std::vector<PlayerData> players;
    players.reserve(v->size());
    for (const auto& entry : *v) {
      if (!entry.is_object()) throw WrongType("a \"PlayersData\" entry is not an object");
      PlayerData p;
      if (auto it = entry.find("isUnlocked"); it != entry.end()) {
        if (!it->is_boolean()) throw WrongType("\"isUnlocked\" is not true or false");
        p.isUnlocked = it->get<bool>();
      }
      players.push_back(p);
    }
    r.PlayersData = std::move(players);
  }
  if (auto* v = member("VantorAdsCounter")) r.VantorAdsCounter = ReadInt(*v, "VantorAdsCounter");
  if (auto* v = member("VantorAdsConditionalCounter"))
    r.VantorAdsConditionalCounter = ReadInt(*v, "VantorAdsConditionalCounter");
  if (auto* v = member("hashOfSaveData")) {
    if (!v->is_string()) throw WrongType("\"hashOfSaveData\" is not a text");
    r.hashOfSaveData = v->get<std::string>();
  }
}

SaveData& EnsureInstance() {
  if (!SaveData::Instance) SaveData::Instance = std::make_unique<SaveData>();
  return *SaveData::Instance;
}

}  // namespace

SaveData SaveObjectCreator() {
  const SaveData& r = *SaveData::Instance;
  return SaveData(r.Level, r.SubLevel, r.Coins, r.PlayersData, r.VantorAdsCounter, r.VantorAdsConditionalCounter);
}

std::string LMR_SaveSystem::Serialize(const SaveData& record) { return ToJson(record).dump(4); }

std::string LMR_SaveSystem::GetSavePath() { return (engine::Application::persistentDataPath() / kFileName).string(); }

std::string LMR_SaveSystem::SaveObjectJSON() { return Serialize(SaveObjectCreator()); }

std::string LMR_SaveSystem::HashGenerator(const std::string& saveContent) { return engine::Sha256Hex(saveContent); }

void LMR_SaveSystem::SaveProgress() {
  if (!SaveData::Instance) {
    // Writing a default record here would overwrite real progress that was never loaded.
    engine::Log::Error("Lumora: no progress record to save; the save file is left as it is");
    return;
  }
  SaveData& r = *SaveData::Instance;
  r.hashOfSaveData = HashGenerator(SaveObjectJSON());
  // Crash-safe: a crash or a full disk leaves the previous file whole.
  if (engine::Status written = engine::WriteFileAtomically(GetSavePath(), Serialize(r)); !written)
    engine::Log::Error("Lumora: the save file could not be written: " + written.error().message);
}

void LMR_SaveSystem::LoadProgress() {
  EnsureInstance();
  const std::string path = GetSavePath();
  engine::Result<std::string> text = engine::ReadFile(path, engine::FileKind::SaveFile);
  if (!text && text.error().code == std::errc::no_such_file_or_directory) {
    SaveProgress();
    SharedUtils::ShowMessage_LMR("Game save file successfully created at: " + path);
    return;
  }
  if (!text) {
    // Not a verdict on the progress (a permission or disk error, a file that is not a
    // plain save): the file is kept beside the new one, never deleted.
    engine::Result<std::filesystem::path> aside = engine::SetFileAside(path, kUnreadableSuffix);
    if (!aside) {
      engine::Log::Error("Lumora: the save file could not be read (" + text.error().message +
                         ") nor set aside (" + aside.error().message +
                         "); progress starts anew and the file is left as it is for now");
      SaveData::Instance = std::make_unique<SaveData>();
      return;
    }
    engine::Log::Warning("Lumora: the save file could not be read (" + text.error().message + "); it was kept as " +
                         aside->string() + " and progress starts anew");
    SaveData::Instance = std::make_unique<SaveData>();
    SaveProgress();
    SharedUtils::ShowMessage_LMR("Game save file successfully created at: " + path);
    return;
  }

  bool usable = false;
  nlohmann::json parsed = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) {
    engine::Log::Warning("Lumora: the save file is not valid JSON");
  } else {
    // Read into a copy: a file that fails half way must not leave a half-loaded record.
    SaveData loaded = *SaveData::Instance;
    loaded.hashOfSaveData.clear();  // a file without a digest must never match an old one
    try {
      ReadInto(parsed, loaded);
      *SaveData::Instance = std::move(loaded);
      usable = HashGenerator(SaveObjectJSON()) == SaveData::Instance->hashOfSaveData;
    } catch (const WrongType& e) {
      engine::Log::Warning(std::string("Lumora: the save file does not hold a progress record: ") + e.what());
    }
  }

  if (!usable) {
    SaveData::Instance = std::make_unique<SaveData>();
    DeleteProgress();
    SaveProgress();
    engine::Log::Warning(kModifiedWarning);
  }
  SharedUtils::ShowMessage_LMR("Game save file successfully loaded from: " + path);
}

void LMR_SaveSystem::DeleteProgress() {
  std::error_code ec;
  std::filesystem::path path = GetSavePath();
  if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
}
