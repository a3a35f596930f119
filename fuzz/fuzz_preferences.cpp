// The preferences file is read at every boot; whatever bytes it holds, the boot goes on.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "engine/core/Platform.h"
#include "fuzz/FuzzEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::Input input;
  static const std::filesystem::path dir = input.harness.dataDir() / "preferences";
  const auto file = dir / "preferences.json";
  // A file the preferences refuse is set aside; start every input from an empty folder.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  if (!engine::WriteFileAtomically(file, std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  engine::Preferences prefs(file);
  prefs.GetInt("ConsentGiven");
  prefs.GetString("Name");
  return 0;
}
