#pragma once
// The player's progress record (one per process, in SaveData::Instance) and its save
// file "SavedGame.json", guarded by a SHA-256 digest of the record's canonical text.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct PlayerData {
  bool isUnlocked = false;

  PlayerData() = default;
  explicit PlayerData(bool isUnlocked) : isUnlocked(isUnlocked) {}
  bool operator==(const PlayerData&) const = default;
};

struct SaveData {
  // The record in use. A reset replaces it: read it again instead of keeping a pointer.
  static inline std::unique_ptr<SaveData> Instance;

  // Fields in declaration order, which is also the order of the members in the file.
  // The volumes are doubles so that the file holds exactly the value given (0.3, not
  // 0.30000001192092896).
  double MusicVolume = 1.0;
  double SFXVolume = 1.0;
  std::int32_t Level = 1;
  std::int32_t SubLevel = 0;
  std::int32_t Coins = 0;
  std::vector<PlayerData> PlayersData;
  std::int32_t VantorAdsCounter = 0;
  std::int32_t VantorAdsConditionalCounter = 0;
  std::string hashOfSaveData;

  SaveData() = default;
  // From the defaults (volumes 1.0, empty digest), then the six given fields.
  SaveData(std::int32_t level, std::int32_t sublevel, std::int32_t coins, std::vector<PlayerData> playersData,
           std::int32_t vantorAdsCounter, std::int32_t vantorAdsConditionalCounter)
      : Level(level),
        SubLevel(sublevel),
        Coins(coins),
        PlayersData(std::move(playersData)),
        VantorAdsCounter(vantorAdsCounter),
        VantorAdsConditionalCounter(vantorAdsConditionalCounter) {}
};

// Writes, reads and deletes the save file. Every operation expects SaveData::Instance
// to exist (the game manager creates it); see the README for what happens otherwise.
struct LMR_SaveSystem {
  // "SavedGame.json" in the application's persistent data folder.
  static std::string GetSavePath();
  // The record as the file would hold it (the same writer), with both volumes at 1.0 and
  // the digest empty: the text the digest covers.
  static std::string SaveObjectJSON();
  // SHA-256 of the UTF-8 bytes, 64 lower-case hex digits.
  static std::string HashGenerator(const std::string& saveContent);
  // Stores the digest in the record, then replaces the file crash-safely.
  static void SaveProgress();
  // Reads the file into the record (or creates the file); a file that does not match
  // its digest, is not JSON, or holds members of the wrong type resets the progress.
  static void LoadProgress();
  // Deletes the file when it exists.
  static void DeleteProgress();

  // The indented JSON text of a record (the file's content).
  static std::string Serialize(const SaveData& record);
};

// A new record with every field of SaveData::Instance except the volumes and the digest.
SaveData SaveObjectCreator();
