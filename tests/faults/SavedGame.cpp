/*
 * Runs the game's own loader on the folder and judges by its log whether the record was loaded.
 */
#include "tests/faults/SavedGame.h"

#include "engine/headless/Harness.h"

namespace faults {

std::optional<SaveData> LoadSavedGame(const std::filesystem::path& dataDir) {
  if (!std::filesystem::is_regular_file(dataDir / "SavedGame.json")) return std::nullopt;
  engine::Harness harness(engine::EngineDef{.dataDir = dataDir});
  SaveData::Instance.reset();
  LMR_SaveSystem::LoadProgress();
  const engine::LogCapture& log = harness.log();
  std::optional<SaveData> loaded;
  // A reset leaves a default record in Instance too, so a non-null Instance alone proves nothing.
  if (!log.Contains("Save file modification detected") && !log.Contains("could not be read") && SaveData::Instance)
    loaded = *SaveData::Instance;
  SaveData::Instance.reset();
  return loaded;
}

}  // namespace faults
