#include "engine/core/Platform.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

extern char** environ;

namespace engine {

// [SECTION] Application

namespace {
struct AppState {
  std::string productName;
  std::string version;
  std::filesystem::path dataPath;
  bool quit = false;
};
AppState& App() {
  static AppState state;
  return state;
}
}  // namespace

void ResetApplicationState(const EngineDef& def, const std::filesystem::path& dataFolder) {
  App() = AppState{def.productName, def.version, dataFolder, false};
  Application::targetFrameRate = -1;
}

const std::string& Application::productName() { return App().productName; }
const std::string& Application::version() { return App().version; }
const std::filesystem::path& Application::persistentDataPath() { return App().dataPath; }
void Application::Quit() { App().quit = true; }
bool Application::IsQuitRequested() { return App().quit; }

bool Application::OpenURL(std::string_view url) {
  // The address goes to the opener as one argument, never through a shell; a leading
  // scheme keeps it from being read as an option.
  size_t colon = url.find(':');
  bool ok = colon != std::string_view::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(url[0]));
  for (size_t i = 0; ok && i < colon; ++i) {
    char c = url[i];
    ok = std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  }
  for (char c : url) ok = ok && static_cast<unsigned char>(c) > 0x20 && c != 0x7f;
  if (!ok) {
    Log::Warning("OpenURL refused an address that is not a plain URL");
    return false;
  }
  std::string arg(url);
  std::string program = urlOpener;
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    Log::Warning("OpenURL: cannot start " + program + ": " + std::strerror(rc));
    return false;
  }
  // Reap the opener when it ends, without holding up the frame.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

std::filesystem::path DefaultDataFolder(std::string_view product) {
  std::string name(product);
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::filesystem::path(xdg) / name;
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / name;
  return std::filesystem::temp_directory_path() / name;
}

// [SECTION] Files

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(ss).str();
}

std::optional<std::string> WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path dir = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  // Built by appending: g++ 12 reports a false -Wrestrict on chained string + here.
  std::string tmpName = ".";
  tmpName.append(path.filename().string()).append(".tmp").append(std::to_string(getpid()));
  tmpName.append("_").append(std::to_string(counter++));
  std::filesystem::path tmp = dir / tmpName;
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return "cannot create " + tmp.string() + ": " + std::strerror(errno);
  auto fail = [&](const std::string& what) {
    std::string err = what + " " + tmp.string() + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(tmp.c_str());
    return err;
  };
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write");
    }
    p += n;
    left -= size_t(n);
  }
  if (::fsync(fd) != 0) return fail("cannot flush");
  if (::close(fd) != 0) {
    std::string err = "cannot close " + tmp.string() + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return err;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    std::string err = "cannot replace " + path.string() + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return err;
  }
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return std::nullopt;
}

// [SECTION] Preferences

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) {
  auto text = ReadFile(file_);
  if (!text) return;
  try {
    auto j = nlohmann::json::parse(*text);
    for (auto& [key, v] : j.items()) {
      if (v.is_number_integer())
        values_[key] = Value{Value::Kind::Int, v.get<long long>(), 0, {}};
      else if (v.is_number_float())
        values_[key] = Value{Value::Kind::Float, 0, v.get<double>(), {}};
      else if (v.is_string())
        values_[key] = Value{Value::Kind::String, 0, 0, v.get<std::string>()};
    }
  } catch (const std::exception& e) {
    Log::Warning("Preferences in " + file_.string() + " are unreadable and start empty: " + e.what());
  }
}

int Preferences::GetInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  return it != values_.end() && it->second.kind == Value::Kind::Int ? int(it->second.i) : fallback;
}
float Preferences::GetFloat(const std::string& key, float fallback) const {
  auto it = values_.find(key);
  return it != values_.end() && it->second.kind == Value::Kind::Float ? float(it->second.f) : fallback;
}
std::string Preferences::GetString(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  return it != values_.end() && it->second.kind == Value::Kind::String ? it->second.s : fallback;
}
void Preferences::Set(const std::string& key, Value v) {
  values_[key] = std::move(v);
  Save();
}
void Preferences::SetInt(const std::string& key, int value) { Set(key, Value{Value::Kind::Int, value, 0, {}}); }
void Preferences::SetFloat(const std::string& key, float value) { Set(key, Value{Value::Kind::Float, 0, value, {}}); }
void Preferences::SetString(const std::string& key, const std::string& value) {
  Set(key, Value{Value::Kind::String, 0, 0, value});
}
void Preferences::DeleteKey(const std::string& key) {
  if (values_.erase(key)) Save();
}
void Preferences::DeleteAll() {
  values_.clear();
  Save();
}

bool Preferences::Save() const {
  if (file_.empty()) return false;
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const auto& [key, v] : values_) {
    switch (v.kind) {
      case Value::Kind::Int: j[key] = v.i; break;
      case Value::Kind::Float: j[key] = v.f; break;
      case Value::Kind::String: j[key] = v.s; break;
    }
  }
  std::string text;
  try {
    text = j.dump(2);
  } catch (const std::exception& e) {  // a string that is not UTF-8
    Log::Error(std::string("Preferences could not be written: ") + e.what());
    return false;
  }
  if (auto err = WriteFileAtomically(file_, text)) {
    Log::Error("Preferences could not be written: " + *err);
    return false;
  }
  return true;
}

bool PlayerPrefs::HasKey(const std::string& key) { return Engine::Current().Prefs().HasKey(key); }
int PlayerPrefs::GetInt(const std::string& key, int fallback) { return Engine::Current().Prefs().GetInt(key, fallback); }
float PlayerPrefs::GetFloat(const std::string& key, float fallback) {
  return Engine::Current().Prefs().GetFloat(key, fallback);
}
std::string PlayerPrefs::GetString(const std::string& key, const std::string& fallback) {
  return Engine::Current().Prefs().GetString(key, fallback);
}
void PlayerPrefs::SetInt(const std::string& key, int value) { Engine::Current().Prefs().SetInt(key, value); }
void PlayerPrefs::SetFloat(const std::string& key, float value) { Engine::Current().Prefs().SetFloat(key, value); }
void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
  Engine::Current().Prefs().SetString(key, value);
}
void PlayerPrefs::DeleteKey(const std::string& key) { Engine::Current().Prefs().DeleteKey(key); }
void PlayerPrefs::DeleteAll() { Engine::Current().Prefs().DeleteAll(); }
void PlayerPrefs::Save() { Engine::Current().Prefs().Save(); }

// [SECTION] Random

int RandomGenerator::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(gen_);
}
float RandomGenerator::Range(float minInclusive, float maxInclusive) {
  if (maxInclusive <= minInclusive) return minInclusive;
  float v = std::uniform_real_distribution<float>(minInclusive, maxInclusive)(gen_);
  return std::min(v, maxInclusive);
}

namespace {
RandomGenerator& SharedGenerator() {
  static RandomGenerator gen(std::random_device{}());
  return gen;
}
}  // namespace

void SeedSharedRandom(std::uint32_t seed) { SharedGenerator() = RandomGenerator(seed ? seed : std::random_device{}()); }

int Random::Range(int minInclusive, int maxExclusive) { return SharedGenerator().Range(minInclusive, maxExclusive); }
float Random::Range(float minInclusive, float maxInclusive) {
  return SharedGenerator().Range(minInclusive, maxInclusive);
}
float Random::value() { return SharedGenerator().Value(); }
void Random::InitState(std::uint32_t seed) { SharedGenerator() = RandomGenerator(seed); }
RandomGenerator& Random::Shared() { return SharedGenerator(); }

// [SECTION] SHA-256

std::string Sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    out.push_back(hex[digest[i] >> 4]);
    out.push_back(hex[digest[i] & 15]);
  }
  return out;
}

}  // namespace engine
