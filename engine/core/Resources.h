#pragma once
// The game's resources: templates (builders of object hierarchies registered under a
// resource path), settings assets (JSON files) and pictures (PNG/JPEG files or
// images registered in code). Files are looked up first in the overlay folder given
// by --resources, then in the shipped content/resources folder.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class GameObject;
class Transform;

// A builder of an object hierarchy; returns the root it created.
struct Template {
  std::string path;
  std::function<GameObject*()> build;
  explicit operator bool() const { return bool(build); }
};

// An RGBA8 image, rows top to bottom.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

struct Resources {
  static void RegisterTemplate(std::string path, std::function<GameObject*()> build);
  // Null when nothing is registered under the path.
  static const Template* LoadTemplate(std::string_view path);
  // The text of "<path>.json", or nothing when no folder has it.
  static std::optional<std::string> LoadSettingsText(std::string_view path);
  // A registered picture, or "<path>.png"/".jpg" decoded; null when absent or unreadable.
  static std::shared_ptr<const Picture> LoadPicture(std::string_view path);
  static void RegisterPicture(std::string path, std::shared_ptr<const Picture> picture);
  // Where a resource file would be read from, if any folder has it.
  static std::optional<std::filesystem::path> FindFile(std::string_view relativePath);
};

// Builds the template and places its root: parent (or none), then world position and rotation.
GameObject* Instantiate(const Template& tmpl, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
GameObject* Instantiate(const Template& tmpl, Transform* parent = nullptr);

// Decodes a PNG or JPEG in memory; nothing when it is not a picture.
std::shared_ptr<Picture> DecodePicture(const void* data, std::size_t size);

}  // namespace engine
