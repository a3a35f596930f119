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
#include "engine/core/Result.h"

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
  // The text of "<path>.json"; fails with std::errc::no_such_file_or_directory when no
  // folder has it, or with the reason the file was refused.
  static Result<std::string> LoadSettingsText(std::string_view path);
  // A registered picture, or "<path>.png"/".jpg" decoded; null when absent or unreadable.
  static std::shared_ptr<const Picture> LoadPicture(std::string_view path);
  static void RegisterPicture(std::string path, std::shared_ptr<const Picture> picture);
  // A picture made by `make` when it is loaded and kept only while something holds it: the
  // next load after the last holder let go makes it again (for a large picture drawn in code
  // that is shown once, such as a splash's). Replaces what was registered under the path,
  // as RegisterPicture replaces a maker.
  static void RegisterPictureMaker(std::string path, std::function<std::shared_ptr<const Picture>()> make);
  // Where a resource file would be read from, if any folder has it.
  static std::optional<std::filesystem::path> FindFile(std::string_view relativePath);
};

// Builds the template and places its root: parent (or none), then world position and rotation.
GameObject* Instantiate(const Template& tmpl, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
GameObject* Instantiate(const Template& tmpl, Transform* parent = nullptr);

// The largest picture the engine decodes or uploads: pictures come from servers too, and
// a small file can claim a size that would take gigabytes once decoded.
inline constexpr int kMaxPictureSide = 8192;
inline constexpr long long kMaxPicturePixels = 4096LL * 4096;  // 64 MiB of RGBA
bool IsPictureSizeAllowed(long long width, long long height);

// Decodes a PNG or JPEG in memory; fails when it is not a picture or is larger than the
// caps above (read from the header before anything is decoded).
[[nodiscard]] Result<std::shared_ptr<Picture>> DecodePicture(const void* data, std::size_t size);
// Reads a PNG or JPEG file (a picture file's size cap, regular files only) and decodes it
// at its own size; the error names the file.
[[nodiscard]] Result<std::shared_ptr<Picture>> LoadPictureFile(const std::filesystem::path& file);

}  // namespace engine
