// The house-ad creative list: any bytes read as entries or are refused with a reason, and
// every file link the cache accepts names a file inside a project folder of the cache,
// whatever the server wrote ("../", absolute paths, empty names, NULs, the save file, ...).
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz/FuzzEngine.h"
#include "game/houseads/VantorAds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::Input input;  // the cache folder is the engine's data folder
  std::string why;
  auto list = VantorAds::ReadCreativeList(std::string_view(reinterpret_cast<const char*>(data), size), why);
  if (!list) {
    if (why.empty()) __builtin_trap();
    return 0;
  }
  const std::filesystem::path root = VantorAds::CacheRoot().lexically_normal();
  for (const CrossPromoURL& entry : *list) {
    std::string refused;
    auto path = VantorAds::CachePath(entry.FileLink, refused);
    if (!path) continue;
    const std::filesystem::path relative = path->lexically_normal().lexically_relative(root);
    if (relative.empty() || *relative.begin() == ".." || relative == ".") __builtin_trap();
    // A project folder (a decimal id) and a file in it.
    const std::string folder = relative.begin()->string();
    if (std::distance(relative.begin(), relative.end()) < 2 || folder.empty() ||
        folder.find_first_not_of("-0123456789") != std::string::npos)
      __builtin_trap();
  }
  return 0;
}
