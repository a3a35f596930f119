#include "engine/core/Resources.h"

#include <utility>

#include <stb_image.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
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

std::optional<std::string> Resources::LoadSettingsText(std::string_view path) {
  auto file = FindFile(std::string(path) + ".json");
  if (!file) return std::nullopt;
  return ReadFile(*file);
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
    auto bytes = ReadFile(*file);
    if (!bytes) continue;
    auto pic = DecodePicture(bytes->data(), bytes->size());
    if (!pic) {
      Log::Warning("Picture " + file->string() + " could not be decoded");
      return nullptr;
    }
    m[std::string(path)] = pic;
    return pic;
  }
  return nullptr;
}

std::shared_ptr<Picture> DecodePicture(const void* data, std::size_t size) {
  if (!data || size == 0 || size > std::size_t(1) << 30) return nullptr;
  int w = 0, h = 0, n = 0;
  stbi_uc* px = stbi_load_from_memory(static_cast<const stbi_uc*>(data), int(size), &w, &h, &n, 4);
  if (!px) return nullptr;
  auto pic = std::make_shared<Picture>();
  pic->width = w;
  pic->height = h;
  pic->rgba.assign(px, px + std::size_t(w) * h * 4);
  stbi_image_free(px);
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
