#include "engine/core/Resources.h"

#include <utility>

#include <stb_image.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/ResourceStore.h"

namespace engine {

namespace {
Engine::ResourceStore& Store() { return Engine::Current().ResourceData(); }

bool IsSafeRelative(std::string_view p) {
  // Resource paths come from code and settings: keep them inside the resource folders.
  if (p.empty() || p.front() == '/' || p.find('\\') != std::string_view::npos) return false;
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    std::string_view part = p.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part == "..") return false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}
}  // namespace

void Resources::RegisterTemplate(std::string path, std::function<GameObject*()> build) {
  auto& t = Store().templates[path];
  t.path = std::move(path);
  t.build = std::move(build);
}

const Template* Resources::LoadTemplate(std::string_view path) {
  auto& m = Store().templates;
  auto it = m.find(path);
  return it == m.end() ? nullptr : &it->second;
}

std::optional<std::filesystem::path> Resources::FindFile(std::string_view relativePath) {
  if (!IsSafeRelative(relativePath)) return std::nullopt;
  for (const auto& folder : Store().folders) {
    std::filesystem::path p = folder / std::filesystem::path(relativePath);
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return std::nullopt;
}

Result<std::string> Resources::LoadSettingsText(std::string_view path) {
  auto file = FindFile(std::string(path) + ".json");
  if (!file)
    return Error{"no resource folder has " + std::string(path) + ".json",
                 std::make_error_code(std::errc::no_such_file_or_directory)};
  return ReadFile(*file, FileKind::SettingsAsset);
}

void Resources::RegisterPicture(std::string path, std::shared_ptr<const Picture> picture) {
  Store().pictures[std::move(path)] = std::move(picture);
}

std::shared_ptr<const Picture> Resources::LoadPicture(std::string_view path) {
  auto& m = Store().pictures;
  if (auto it = m.find(path); it != m.end()) return it->second;
  for (const char* ext : {".png", ".jpg", ".jpeg"}) {
    auto file = FindFile(std::string(path) + ext);
    if (!file) continue;
    Result<std::string> bytes = ReadFile(*file, FileKind::Picture);
    if (!bytes) {
      Log::Warning("Picture " + bytes.error().message);
      return nullptr;
    }
    Result<std::shared_ptr<Picture>> pic = DecodePicture(bytes->data(), bytes->size());
    if (!pic) {
      Log::Warning("Picture " + file->string() + " could not be decoded: " + pic.error().message);
      return nullptr;
    }
    m[std::string(path)] = *pic;
    return *pic;
  }
  return nullptr;
}

bool IsPictureSizeAllowed(long long width, long long height) {
  return width >= 0 && height >= 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

Result<std::shared_ptr<Picture>> DecodePicture(const void* data, std::size_t size) {
  auto refused = [](std::string why) { return Error{std::move(why), std::make_error_code(std::errc::invalid_argument)}; };
  if (!data || size == 0) return refused("no bytes");
  if (size > MaxFileBytes(FileKind::Picture))
    return refused(std::to_string(size) + " bytes is more than a picture file may have");
  const auto* bytes = static_cast<const stbi_uc*>(data);
  int w = 0, h = 0, n = 0;
  // The header first: a small file can claim a huge size (16000x16000 is 1 GiB of RGBA).
  if (!stbi_info_from_memory(bytes, int(size), &w, &h, &n)) return refused("not a PNG or JPEG picture");
  auto tooLarge = [&] {
    return refused(std::to_string(w) + "x" + std::to_string(h) + " pixels is more than the " +
                   std::to_string(kMaxPictureSide) + " a side and " + std::to_string(kMaxPicturePixels) +
                   " in all a picture may have");
  };
  if (!IsPictureSizeAllowed(w, h)) return tooLarge();
  stbi_uc* px = stbi_load_from_memory(bytes, int(size), &w, &h, &n, 4);
  if (!px) return refused(std::string("the picture is damaged: ") + stbi_failure_reason());
  // Checked again before the copy: the decoder's size is the one the buffer has.
  if (!IsPictureSizeAllowed(w, h)) {
    stbi_image_free(px);
    return tooLarge();
  }
  auto pic = std::make_shared<Picture>();
  pic->width = w;
  pic->height = h;
  pic->rgba.assign(px, px + std::size_t(w) * std::size_t(h) * 4);
  stbi_image_free(px);
  return pic;
}

Result<std::shared_ptr<Picture>> LoadPictureFile(const std::filesystem::path& file) {
  Result<std::string> bytes = ReadFile(file, FileKind::Picture);
  if (!bytes) return bytes.error();
  Result<std::shared_ptr<Picture>> pic = DecodePicture(bytes->data(), bytes->size());
  if (!pic) return Error{"cannot decode " + file.string() + ": " + pic.error().message, pic.error().code};
  return pic;
}

namespace {

// Builds a template's objects inside one build scope, so their hooks run only once the
// whole copy is in place (under `parent`, at `placement` when given).
GameObject* BuildCopy(const Template& tmpl, Transform* parent, const std::pair<Vector3, Quaternion>* placement) {
  if (!tmpl.build) {
    Log::Error("Instantiate: the template '" + tmpl.path + "' is empty");
    return nullptr;
  }
  Engine& engine = Engine::Current();
  engine.BeginBuild();
  GameObject* root = tmpl.build();
  if (root) {
    if (parent) root->transform()->SetParent(parent, false);
    if (placement) root->transform()->SetPositionAndRotation(placement->first, placement->second);
  }
  engine.EndBuild();
  return root;
}

}  // namespace

GameObject* Instantiate(const Template& tmpl, Vector3 position, Quaternion rotation, Transform* parent) {
  const std::pair<Vector3, Quaternion> placement{position, rotation};
  return BuildCopy(tmpl, parent, &placement);
}

GameObject* Instantiate(const Template& tmpl, Transform* parent) { return BuildCopy(tmpl, parent, nullptr); }

}  // namespace engine
