#pragma once
// Reading a data folder's save file the way the game's next start does.
#include <filesystem>
#include <optional>

#include "game/core/SaveData.h"

namespace faults {

// The record of `dataDir`'s SavedGame.json when the game would load it as it is; nothing
// when it would reset the progress or set the file aside (the folder is then left as the
// reset left it). Boots a headless engine on the folder for the time of the call.
std::optional<SaveData> LoadSavedGame(const std::filesystem::path& dataDir);

}  // namespace faults
