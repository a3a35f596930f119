// The save file is read at every boot and may hold anything a crash, a full disk or a
// person left there. Whatever it holds, loading ends with a record and a file that the
// next boot loads to the same record: progress is either kept whole or reset, never
// half-read, and nothing but the save file and its set-aside copy is touched.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "engine/core/Platform.h"
#include "engine/headless/Harness.h"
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
  static engine::Harness harness;
  const std::filesystem::path dir = harness.dataDir();
  const std::filesystem::path file = LMR_SaveSystem::GetSavePath();
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().filename().string().rfind("SavedGame.json", 0) == 0) std::filesystem::remove_all(entry.path());
  if (!engine::WriteFileAtomically(file, std::string_view(reinterpret_cast<const char*>(data), size))) return 0;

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
