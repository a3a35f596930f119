// layer_check ROOT [DIR...]: reads the #include lines of every source file under the given
// folders of ROOT (by default every folder that holds code) and reports each include that
// runs against the layers, as "file:line: ...". Exits 1 when it reported anything.
//
// The layers, bottom to top: the engine (its own folders in their order), the SDK
// stand-ins, game/core, then game/gameplay beside game/houseads < game/mediation <
// game/screens, then content, then app. A layer includes itself and what it sits on,
// directly or through the layers below. Tests of a layer (tests/<layer>/...) include that
// layer and below, the tests of those layers, and tests/support. Only the engine and its
// tests include the headers of the libraries the engine wraps.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Layer {
  std::string_view name;  // also the folder, relative to the root, unless `group`
  std::vector<std::string_view> sitsOn;
  bool group = false;  // a name for several layers, not a folder: files belong to its members
};

// The one table of allowed directions. A folder below a layer's folder belongs to it
// unless it is a layer of its own; a file in no layer's folder is reported, so a new
// folder gets its row here.
const std::vector<Layer> kLayers = {
    {"engine/core", {}},
    {"engine/net", {"engine/core"}},
    {"engine/headless", {"engine/core"}},
    {"engine/input", {"engine/core"}},
    {"engine/render", {"engine/core"}},
    {"engine/audio", {"engine/core"}},
    {"engine/audio/sdl", {"engine/audio"}},
    {"engine/animation", {"engine/core"}},
    {"engine/physics", {"engine/render"}},
    {"engine/ui", {"engine/render", "engine/input"}},
    {"engine/tween", {"engine/ui"}},
    {"engine/video", {"engine/render"}},
    {"engine/backends/sdl", {"engine/ui", "engine/audio/sdl"}},
    {"engine",
     {"engine/net", "engine/headless", "engine/physics", "engine/animation", "engine/tween",
      "engine/video", "engine/backends/sdl"},
     true},
    {"sdks", {"engine"}},
    {"game/core", {"engine", "sdks"}},
    {"game/gameplay", {"game/core"}},
    {"game/houseads", {"game/core"}},
    {"game/mediation", {"game/houseads"}},
    {"game/screens", {"game/mediation"}},
    {"content", {"game/gameplay", "game/screens"}},
    {"app", {"content"}},
    {"backend", {"engine"}},
    {"tests/support", {"engine", "sdks"}},
    {"tests/layers", {}},  // this checker: the standard library only
    {"tests/faults", {"app", "tests/support"}},  // runs boatgame; reaches into the game below it
    {"bench", {"app", "tests/support"}},
    {"fuzz", {"app", "backend"}},  // the backend's form parser has a target of its own
};

const std::vector<std::string_view> kDefaultDirs = {"engine",  "sdks",  "game",  "content", "app",
                                                    "backend", "tests", "bench", "fuzz"};

// Headers of the libraries the engine wraps: SDL, GL/epoxy/EGL, Bullet, FFmpeg, libcurl, OpenSSL.
const std::vector<std::string_view> kLibraryHeaders = {"SDL.h",
                                                       "SDL_",
                                                       "SDL2/",
                                                       "GL/",
                                                       "GLES",
                                                       "EGL/",
                                                       "epoxy/",
                                                       "bullet/",
                                                       "btBullet",
                                                       "LinearMath/",
                                                       "BulletCollision/",
                                                       "BulletDynamics/",
                                                       "libavformat/",
                                                       "libavcodec/",
                                                       "libavutil/",
                                                       "libswscale/",
                                                       "libswresample/",
                                                       "curl/",
                                                       "openssl/"};

bool IsUnder(std::string_view path, std::string_view folder) {
  return path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/';
}

const Layer* FindLayer(std::string_view name) {
  for (const Layer& l : kLayers)
    if (l.name == name) return &l;
  return nullptr;
}

// Test folders that are layers of their own rather than the tests of a layer.
bool IsOwnTestLayer(std::string_view path) {
  return std::any_of(kLayers.begin(), kLayers.end(),
                     [&](const Layer& l) { return l.name.rfind("tests/", 0) == 0 && IsUnder(path, l.name); });
}

// The layer a file (path relative to the root) belongs to: the deepest layer folder
// holding it; for tests, "tests/" + the layer of the path below tests/.
std::optional<std::string> LayerOf(std::string_view path) {
  if (IsUnder(path, "tests") && !IsOwnTestLayer(path)) {
    std::optional<std::string> tested = LayerOf(path.substr(6));
    if (!tested) return std::nullopt;
    return "tests/" + *tested;
  }
  const Layer* best = nullptr;
  for (const Layer& l : kLayers)
    if (!l.group && IsUnder(path, l.name) && (!best || l.name.size() > best->name.size())) best = &l;
  if (!best) return std::nullopt;
  return std::string(best->name);
}

// The layer and every layer below it.
std::set<std::string> Reach(std::string_view name) {
  std::set<std::string> out;
  std::vector<std::string_view> todo = {name};
  while (!todo.empty()) {
    std::string_view n = todo.back();
    todo.pop_back();
    if (!out.insert(std::string(n)).second) continue;
    if (const Layer* l = FindLayer(n))
      for (std::string_view below : l->sitsOn) todo.push_back(below);
  }
  return out;
}

std::set<std::string> Allowed(const std::string& layer) {
  if (layer.rfind("tests/", 0) != 0 || FindLayer(layer)) return Reach(layer);
  std::set<std::string> out = Reach("tests/support");
  for (const std::string& l : Reach(layer.substr(6))) {
    out.insert(l);
    out.insert("tests/" + l);
  }
  return out;
}

bool WrapsLibraries(const std::string& layer) {
  return IsUnder(layer, "engine") || IsUnder(layer, "tests/engine");
}

bool IsLibraryHeader(std::string_view header) {
  return std::any_of(kLibraryHeaders.begin(), kLibraryHeaders.end(),
                     [&](std::string_view lib) { return header.substr(0, lib.size()) == lib; });
}

bool IsProjectPath(std::string_view include) {
  return std::any_of(kDefaultDirs.begin(), kDefaultDirs.end(),
                     [&](std::string_view d) { return IsUnder(include, d); });
}

bool IsSource(const fs::path& p) {
  static const std::set<std::string> ext = {".h", ".hpp", ".hh", ".inl", ".c", ".cc", ".cpp"};
  return ext.count(p.extension().string()) > 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: layer_check ROOT [DIR...]\n");
    return 2;
  }
  const fs::path root = argv[1];
  std::vector<std::string> dirs(argv + 2, argv + argc);
  if (dirs.empty()) dirs.assign(kDefaultDirs.begin(), kDefaultDirs.end());

  static const std::regex includeLine(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  int files = 0, faults = 0;
  auto report = [&faults](const std::string& where, const std::string& what) {
    std::printf("%s: %s\n", where.c_str(), what.c_str());
    ++faults;
  };
  for (const std::string& dir : dirs) {
    if (!fs::is_directory(root / dir)) continue;  // a layer that has not landed yet
    std::vector<fs::path> sources;
    for (const auto& entry : fs::recursive_directory_iterator(root / dir))
      if (entry.is_regular_file() && IsSource(entry.path())) sources.push_back(entry.path());
    std::sort(sources.begin(), sources.end());
    for (const fs::path& file : sources) {
      ++files;
      const std::string rel = fs::relative(file, root).generic_string();
      std::optional<std::string> layer = LayerOf(rel);
      if (!layer) {
        report(rel, "no layer covers this folder (add it to the table in tests/layers/LayerCheck.cpp)");
        continue;
      }
      const std::set<std::string> allowed = Allowed(*layer);
      std::ifstream in(file);
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        std::smatch m;
        if (!std::regex_search(line, m, includeLine)) continue;
        const std::string header = m[2].str();
        const std::string where = rel + ":" + std::to_string(number);
        if (m[1] == "<") {
          if (IsLibraryHeader(header) && !WrapsLibraries(*layer))
            report(where, "includes <" + header + ">: only the engine includes the libraries it wraps");
          continue;
        }
        // A path from the root, or one beside the including file.
        std::string target = IsProjectPath(header)
                                 ? header
                                 : (fs::path(rel).parent_path() / header).lexically_normal().generic_string();
        std::optional<std::string> targetLayer = LayerOf(target);
        if (!targetLayer) continue;  // not a header of the project (a system or library header)
        if (!allowed.count(*targetLayer))
          report(where, "includes \"" + header + "\": " + *layer + " may not reach " + *targetLayer);
      }
    }
  }
  if (faults) return 1;
  std::printf("layer_check: %d files, every include runs one way\n", files);
  return 0;
}
