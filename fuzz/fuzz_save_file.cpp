// The save file is read at every boot and may hold anything a crash, a full disk or a
// person left there. Whatever it holds, loading ends with a record and a file that the
// next boot loads to the same record: progress is either kept whole or reset, never
// half-read, and nothing but the save file and its set-aside copy is touched.
#include <cstdint>
#include <filesystem>
#include <string>

#include <fstream>

#include "fuzz/FuzzEngine.h"
#include "game/core/SaveData.h"

namespace {
bool SameProgress(const SaveData& a, const SaveData& b) {
  return a.MusicVolume == b.MusicVolume && a.SFXVolume == b.SFXVolume && a.Level == b.Level &&
         a.SubLevel == b.SubLevel && a.Coins == b.Coins && a.PlayersData == b.PlayersData &&
         a.VantorAdsCounter == b.VantorAdsCounter && a.VantorAdsConditionalCounter == b.VantorAdsConditionalCounter &&
         a.hashOfSaveData == b.hashOfSaveData;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::Input input;
  const std::filesystem::path dir = input.harness.dataDir();
  const std::filesystem::path file = LMR_SaveSystem::GetSavePath();
  std::filesystem::remove_all(dir / "SavedGame.json.unreadable");
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));

  SaveData::Instance.reset();
  LMR_SaveSystem::LoadProgress();
  if (!SaveData::Instance) __builtin_trap();
  const SaveData first = *SaveData::Instance;
  SaveData::Instance.reset();
  LMR_SaveSystem::LoadProgress();
  if (!SaveData::Instance || !SameProgress(first, *SaveData::Instance)) __builtin_trap();
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name != "SavedGame.json" && name != "SavedGame.json.unreadable" && name != "preferences.json") __builtin_trap();
  }
  return 0;
}
