#pragma once
// The resource tables of one engine (private to engine/core).
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Resources.h"

namespace engine {

struct Engine::ResourceStore {
  std::vector<std::filesystem::path> folders;  // overlay first
  std::map<std::string, Template, std::less<>> templates;
  std::map<std::string, std::shared_ptr<const Picture>, std::less<>> pictures;
  // Pictures made on demand and held only while something uses them.
  struct PictureMaker {
    std::function<std::shared_ptr<const Picture>()> make;
    std::weak_ptr<const Picture> made;
  };
  std::map<std::string, PictureMaker, std::less<>> pictureMakers;
};

}  // namespace engine
