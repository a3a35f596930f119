#pragma once
// The platform facilities the game uses: the application (name, version, data folder,
// quit, opening a web address), key-value preferences, random numbers, SHA-256, and
// files: bounded reads, crash-safe replacement, setting a bad file aside.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace engine {

struct Application {
  static const std::string& productName();
  static const std::string& version();
  // The per-application data folder (created at boot).
  static const std::filesystem::path& persistentDataPath();
  // Frames per second the window paces to; -1 lets the platform choose.
  static inline int targetFrameRate = -1;
  static void Quit();
  static bool IsQuitRequested();
  // Opens the address with the platform's opener (xdg-open), spawned without a shell.
  // Only web addresses (http: and https:) without spaces or control characters go out:
  // any other scheme (file:, a desktop handler, ...) is refused with a warning.
  static Status OpenURL(std::string_view url);
  // The program OpenURL spawns; found on PATH.
  static inline std::string urlOpener = "xdg-open";
};

// The data folder of a product when none is given: $XDG_DATA_HOME/<product>, else
// ~/.local/share/<product>.
std::filesystem::path DefaultDataFolder(std::string_view product);

// Key-value preferences, kept in "preferences.json" in the data folder. Every change
// is written at once, crash-safely. A file that is not a JSON object of numbers and
// texts (or cannot be read) is set aside with a warning and the preferences start empty.
class Preferences {
 public:
  Preferences() = default;
  explicit Preferences(std::filesystem::path file);

  bool HasKey(const std::string& key) const { return values_.count(key) > 0; }
  int GetInt(const std::string& key, int fallback = 0) const;
  float GetFloat(const std::string& key, float fallback = 0) const;
  std::string GetString(const std::string& key, const std::string& fallback = "") const;
  void SetInt(const std::string& key, int value);
  void SetFloat(const std::string& key, float value);
  void SetString(const std::string& key, const std::string& value);
  void DeleteKey(const std::string& key);
  void DeleteAll();
  Status Save() const;

 private:
  struct Value {
    enum class Kind { Int, Float, String } kind;
    long long i = 0;
    double f = 0;
    std::string s;
  };
  void Set(const std::string& key, Value v);
  std::filesystem::path file_;
  std::map<std::string, Value> values_;
};

// The preferences of the current engine.
struct PlayerPrefs {
  static bool HasKey(const std::string& key);
  static int GetInt(const std::string& key, int fallback = 0);
  static float GetFloat(const std::string& key, float fallback = 0);
  static std::string GetString(const std::string& key, const std::string& fallback = "");
  static void SetInt(const std::string& key, int value);
  static void SetFloat(const std::string& key, float value);
  static void SetString(const std::string& key, const std::string& value);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  static void Save();
};

// A seeded generator with the ranges games use.
class RandomGenerator {
 public:
  explicit RandomGenerator(std::uint32_t seed) : gen_(seed) {}
  int Range(int minInclusive, int maxExclusive);            // min when the range is empty
  float Range(float minInclusive, float maxInclusive);
  float Value() { return Range(0.0f, 1.0f); }
  std::mt19937& Engine() { return gen_; }

 private:
  std::mt19937 gen_;
};

// The shared random source, seeded at boot (from the device, or --seed).
struct Random {
  static int Range(int minInclusive, int maxExclusive);
  static float Range(float minInclusive, float maxInclusive);
  static float value();
  static void InitState(std::uint32_t seed);
  static RandomGenerator& Shared();
};

// SHA-256 of the bytes, as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);

// [SECTION] Files

// When the file was made: its birth time where the file system keeps one (statx's
// STATX_BTIME), else the time it was last modified. Follows links.
[[nodiscard]] Result<std::chrono::system_clock::time_point> FileCreationTime(const std::filesystem::path& path);
// Hours since FileCreationTime, by the system's wall clock (never the game's clock, which
// may be virtual or scaled). Negative for a file stamped in the future (the clock moved back).
[[nodiscard]] Result<double> FileAgeHours(const std::filesystem::path& path);

// What a file is read as; each kind has its own size cap (the table in Platform.cpp).
enum class FileKind { SaveFile, Preferences, InputScript, SettingsAsset, Picture, Font, Sound };
std::size_t MaxFileBytes(FileKind kind);

// The whole file. Only regular files are read (never a FIFO, a device or a directory,
// even through a link) and only up to the kind's cap; the error says which rule refused
// the file. A missing file fails with std::errc::no_such_file_or_directory.
[[nodiscard]] Result<std::string> ReadFile(const std::filesystem::path& path, FileKind kind);

// Replaces `path` with `bytes` so that a crash or a full disk leaves either the old
// file or the new one whole: a new temporary file of a unique name in the same folder
// (created exclusively, never through a link), flush, rename, flush the folder. On a
// failure the old file is untouched.
[[nodiscard]] Status WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Removes the temporary files WriteFileAtomically left in `folder` when its process was
// killed mid-write (only its own naming, only of processes no longer running). The
// engine calls it on the data folder at boot. Returns how many were removed.
int RemoveStaleTemporaryFiles(const std::filesystem::path& folder);

// Renames `path` to "<name>.<suffix>" beside it (or "<name>.<suffix>-2", -3, ... when
// taken; never over another file), so that a file the program cannot use is kept for
// the player instead of being replaced. Returns the new path.
[[nodiscard]] Result<std::filesystem::path> SetFileAside(const std::filesystem::path& path, std::string_view suffix);

}  // namespace engine
