/*
 * Carries out the engine's process-wide services on Linux system calls, OpenSSL and
 * nlohmann::json. ResetApplicationState must run first: it fills the state the Application getters
 * read and clears leftover temporary files from the data folder. Preferences load through
 * ReadFile, and each change goes through Save to WriteFileAtomically; PlayerPrefs forwards to the
 * current engine's instance. File failures come back as an Error whose code callers can compare
 * with std::errc. The application state and the shared random generator are function-local statics
 * without a lock, while the generator of temporary file names has a mutex.
 */
#include "engine/core/Platform.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

// POSIX leaves this declaration to the program. OpenURL passes it on so that the opener runs with
// the same environment as the game.
extern char** environ;

namespace engine {

// [SECTION] Application

namespace {
struct AppState {
  std::string productName;
  std::string version;
  std::filesystem::path dataPath;
  // Quit only raises this flag; the program ends when whoever polls IsQuitRequested acts on it.
  // ResetApplicationState lowers it again.
  bool quit = false;
};
// The state is built on the first call, so it can be used whatever the order in which static
// objects of different files are initialised.
AppState& App() {
  static AppState state;
  return state;
}

// The error number is a parameter because posix_spawnp returns its code instead of setting errno.
// With the generic category an ENOENT compares equal to std::errc::no_such_file_or_directory, the
// test the Preferences constructor relies on.
Error SystemError(std::string what, int err) {
  return Error{std::move(what) + ": " + std::strerror(err), std::error_code(err, std::generic_category())};
}
}  // namespace

void ResetApplicationState(const EngineDef& def, const std::filesystem::path& dataFolder) {
  // The whole state is replaced, so a quit request from an earlier run in the same process does
  // not end the next one.
  App() = AppState{def.productName, def.version, dataFolder, false};
  Application::targetFrameRate = -1;
  if (int removed = RemoveStaleTemporaryFiles(dataFolder))
    Log::Info("Removed " + std::to_string(removed) + " temporary file(s) left by an interrupted write in " +
              dataFolder.string());
}

const std::string& Application::productName() { return App().productName; }
const std::string& Application::version() { return App().version; }
const std::filesystem::path& Application::persistentDataPath() { return App().dataPath; }
void Application::Quit() { App().quit = true; }
bool Application::IsQuitRequested() { return App().quit; }

// Success means only that the opener was started. Whether it could show the page is not known
// here, since its exit status is dropped.
Status Application::OpenURL(std::string_view url) {
  // Only web pages go to the opener: it would hand file:, a desktop handler or any other
  // scheme to whatever program claims it. The address goes as one argument, never
  // through a shell, and its scheme keeps it from being read as an option.
  auto hasScheme = [url](std::string_view scheme) {
    if (url.size() <= scheme.size() || url[scheme.size()] != ':') return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
  };
  bool ok = hasScheme("http") || hasScheme("https");
  // Everything up to and including the space is refused, and so is DEL. That covers a zero byte,
  // which would cut the C string argument short. Bytes above 0x7f pass, so UTF-8 text in an
  // address is accepted.
  for (char c : url) ok = ok && static_cast<unsigned char>(c) > 0x20 && c != 0x7f;
  if (!ok) {
    Log::Warning("OpenURL refused an address that is not a plain http or https URL");
    return Error{"not a plain http or https URL", std::make_error_code(std::errc::invalid_argument)};
  }
  // The spawn call needs writable, zero-terminated strings, and a string_view promises neither.
  // Both copies must live until posix_spawnp returns.
  std::string arg(url);
  std::string program = urlOpener;
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The opener gets an empty standard input, so it cannot take input from the terminal the game
  // was started in.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    Error err = SystemError("cannot start " + program, rc);
    Log::Warning("OpenURL: " + err.message);
    return err;
  }
  // Reap the opener when it ends, without holding up the frame.
  std::thread([pid] {
    int status = 0;
    // Without this wait the ended child would stay behind as a zombie. The pid is captured by
    // value because OpenURL has usually returned by the time the opener ends.
    waitpid(pid, &status, 0);
  }).detach();
  return {};
}

std::filesystem::path DefaultDataFolder(std::string_view product) {
  std::string name(product);
  // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask, and HOME is tried
  // next. With neither usable the folder goes under the system's temporary directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::filesystem::path(xdg) / name;
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / name;
  return std::filesystem::temp_directory_path() / name;
}

// [SECTION] Files

namespace {

struct FileKindInfo {
  FileKind kind;
  const char* name;  // in messages: "... allowed for <name>"
  // The cap is inclusive: a file of exactly this size is still read.
  std::size_t maxBytes;
};
constexpr std::size_t kMiB = std::size_t(1) << 20;
// Caps well above what each kind holds in practice, so that a wrong file (a disk image,
// a log grown without end) is refused before it is read into memory.
constexpr FileKindInfo kFileKinds[] = {
    {FileKind::SaveFile, "a save file", 1 * kMiB},             // a progress record: a few hundred bytes
    {FileKind::Preferences, "a preferences file", 1 * kMiB},   // a few dozen keys
    {FileKind::InputScript, "an input script", 16 * kMiB},     // one short line per step
    {FileKind::SettingsAsset, "a settings asset", 4 * kMiB},   // project and mediation settings
    {FileKind::Picture, "a picture file", 32 * kMiB},          // a compressed PNG or JPEG
    {FileKind::Font, "a font file", 64 * kMiB},                // the largest system fonts are ~30 MiB
    {FileKind::Sound, "a sound file", 512 * kMiB},             // uncompressed music
};

// A new FileKind needs its own row in the table. Without one it would silently get the save file's
// name and cap.
const FileKindInfo& InfoOf(FileKind kind) {
  for (const FileKindInfo& info : kFileKinds)
    if (info.kind == kind) return info;
  return kFileKinds[0];  // not reached: every kind has a row
}

// Whole mebibytes are shortened and anything else is given exactly, so a message never rounds:
// 1048576 gives "1 MiB" and 1048577 gives "1048577 bytes".
std::string SizeText(std::size_t bytes) {
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

const char* FileTypeName(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

// Temporary files of WriteFileAtomically: ".<target name>.tmp<pid>_<unique hex>". The pid
// tells a file of a live writer from one left by a killed process.
constexpr std::string_view kTempMarker = ".tmp";

// For the target "preferences.json", pid 4321 and the number 255 the name is
// ".preferences.json.tmp4321_00000000000000ff". TemporaryWriter parses this layout, so the two
// must change together.
std::string TemporaryName(const std::filesystem::path& target, std::uint64_t unique) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(unique));
  // Built by appending: g++ 12 reports a false -Wrestrict on chained string + here.
  std::string name = ".";
  name.append(target.filename().string()).append(kTempMarker).append(std::to_string(getpid()));
  name.append("_").append(hex);
  return name;
}

// The writer's pid when `name` is one of our temporary files, else 0.
pid_t TemporaryWriter(const std::string& name) {
  if (name.size() < 2 || name[0] != '.') return 0;
  // The last marker counts, since the target's own name may contain ".tmp". An index below 2 would
  // leave no target name between the leading dot and the marker.
  std::size_t marker = name.rfind(kTempMarker);
  if (marker == std::string::npos || marker < 2) return 0;
  std::size_t digits = marker + kTempMarker.size();
  std::size_t underscore = name.find('_', digits);
  if (underscore == std::string::npos || underscore == digits || underscore + 1 == name.size()) return 0;
  long long pid = 0;
  for (std::size_t i = digits; i < underscore; ++i) {
    // The size test runs before the multiplication, so a long run of digits cannot overflow the
    // long long.
    if (!std::isdigit(static_cast<unsigned char>(name[i])) || pid > 1'000'000'000) return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  for (std::size_t i = underscore + 1; i < name.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return 0;
  return pid_t(pid);
}

}  // namespace

std::size_t MaxFileBytes(FileKind kind) { return InfoOf(kind).maxBytes; }

Result<std::chrono::system_clock::time_point> FileCreationTime(const std::filesystem::path& path) {
  struct statx sx{};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) != 0)
    return SystemError("cannot read the times of " + path.string(), errno);
  // The returned mask, not the requested one, tells whether the file system supplied a birth time.
  const struct statx_timestamp& t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec)));
}

Result<double> FileAgeHours(const std::filesystem::path& path) {
  Result<std::chrono::system_clock::time_point> made = FileCreationTime(path);
  if (!made) return made.error();
  // The ratio makes the unit an hour and the double keeps the fraction, so 90 minutes gives 1.5.
  return std::chrono::duration<double, std::ratio<3600>>(std::chrono::system_clock::now() - *made).count();
}

Result<std::string> ReadFile(const std::filesystem::path& path, FileKind kind) {
  const FileKindInfo& info = InfoOf(kind);
  const std::string where = "cannot read " + path.string();
  auto notRegular = [&](mode_t mode) {
    return Error{where + ": " + info.name + " must be a regular file, not " + FileTypeName(mode),
                 std::make_error_code(std::errc::invalid_argument)};
  };
  // Checked before opening (opening a device can act on it) and again on what was opened
  // (the name may have changed in between). O_NONBLOCK: a FIFO without a writer must not
  // hold up the open.
  struct stat st{};
  // stat follows links, so a link to a regular file is accepted and a link to a device is refused
  // by its target's type.
  if (::stat(path.c_str(), &st) != 0) return SystemError(where, errno);
  if (!S_ISREG(st.st_mode)) return notRegular(st.st_mode);
  // O_CLOEXEC keeps the descriptor out of spawned programs such as the opener, and O_NOCTTY keeps
  // a terminal from becoming the process's controlling one.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return SystemError(where, errno);
  // Closes the descriptor on every return below, errors included.
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  if (::fstat(fd, &st) != 0) return SystemError(where, errno);
  if (!S_ISREG(st.st_mode)) return notRegular(st.st_mode);
  auto tooLarge = [&](std::string size) {
    return Error{where + ": it is " + size + ", more than the " + SizeText(info.maxBytes) + " allowed for " + info.name,
                 std::make_error_code(std::errc::file_too_large)};
  };
  if (std::uintmax_t(st.st_size) > info.maxBytes) return tooLarge(std::to_string(st.st_size) + " bytes");
  std::string bytes;
  bytes.resize(std::size_t(st.st_size));
  std::size_t got = 0;
  // Read to the end rather than to the size seen: the file may grow while it is read,
  // but never past the cap.
  for (;;) {
    // A full buffer must grow before the next read, because a read of zero bytes returns 0 and
    // would look like the end of the file. A 100-byte file fills its buffer, which grows to 4096,
    // and the next read then reports the real end. Growth stops at the cap plus one byte: if that
    // extra byte gets filled, the file is too large.
    if (got == bytes.size()) {
      if (bytes.size() > info.maxBytes) return tooLarge("over " + SizeText(info.maxBytes));
      bytes.resize(std::min(info.maxBytes + 1, std::max<std::size_t>(bytes.size() * 2, 4096)));
    }
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      // A signal arrived before any byte was read, so nothing is lost by trying again.
      if (errno == EINTR) continue;
      return SystemError(where, errno);
    }
    if (n == 0) break;
    got += std::size_t(n);
  }
  if (got > info.maxBytes) return tooLarge("over " + SizeText(info.maxBytes));
  // Drops the unused tail left by the growth above.
  bytes.resize(got);
  return bytes;
}

// The order matters: the bytes are flushed before the rename, otherwise a crash could leave the
// final name on a file whose contents never reached the disk.
Status WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  // A bare file name has no parent path, so the current folder is used. The temporary file must
  // share the target's folder because a rename cannot cross file systems.
  std::filesystem::path dir = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  // A fresh unpredictable name, created exclusively: O_EXCL|O_NOFOLLOW never opens an
  // existing file or follows a planted link, it retries under another name.
  static std::mt19937_64 names{std::random_device{}()};
  // The name generator is shared by all callers, and advancing it from two threads at once would
  // be a data race.
  static std::mutex namesMutex;
  std::filesystem::path tmp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    std::uint64_t unique = 0;
    {
      std::lock_guard lock(namesMutex);
      unique = names();
    }
    tmp = dir / TemporaryName(path, unique);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // Only a taken name is worth another try, and after 17 tries that is reported too. Other
    // errors, such as a missing folder or no permission, end the loop at once.
    if (fd < 0 && (errno != EEXIST || attempt == 16)) return SystemError("cannot create " + tmp.string(), errno);
  }
  // The Error is built before the clean-up because close and unlink may change errno. It closes
  // the descriptor, so it serves only the steps before the close below.
  auto fail = [&](const std::string& what) {
    Error err = SystemError(what + " " + tmp.string(), errno);
    ::close(fd);
    ::unlink(tmp.c_str());
    return err;
  };
  const char* p = bytes.data();
  size_t left = bytes.size();
  // write may accept only part of the bytes, so the loop goes on from where it stopped.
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
  // Linux releases the descriptor even when close reports an error, so this path must not close it
  // again and does not use the helper above.
  if (::close(fd) != 0) {
    Error err = SystemError("cannot close " + tmp.string(), errno);
    ::unlink(tmp.c_str());
    return err;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    Error err = SystemError("cannot replace " + path.string(), errno);
    ::unlink(tmp.c_str());
    return err;
  }
  // Flushing the folder makes the rename itself last through a crash. The new file is already in
  // place by now, so a failure here is not reported.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

int RemoveStaleTemporaryFiles(const std::filesystem::path& folder) {
  int removed = 0;
  std::error_code ec;
  // Only the folder itself is searched, not its subfolders. A folder that is missing or cannot be
  // read sets the error code, and the loop ends with what was removed so far.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    pid_t writer = TemporaryWriter(name);
    // Zero means the name is not one of ours, and passing it to kill would address the whole
    // process group. Files of this process are skipped because another thread may be writing one.
    if (writer <= 0 || writer == getpid()) continue;
    // A writer still running may be about to rename its file into place.
    if (::kill(writer, 0) == 0 || errno != ESRCH) continue;
    // A separate error code, since the outer one decides whether the loop goes on. is_regular_file
    // follows links, hence the extra test that leaves links alone.
    std::error_code typeEc;
    if (!it->is_regular_file(typeEc) || it->is_symlink(typeEc)) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

Result<std::filesystem::path> SetFileAside(const std::filesystem::path& path, std::string_view suffix) {
  for (int n = 1; n <= 100; ++n) {
    std::string name = path.filename().string();
    name.append(".").append(suffix);
    if (n > 1) name.append("-").append(std::to_string(n));
    std::filesystem::path aside = path.parent_path() / name;
    // RENAME_NOREPLACE: a file set aside earlier is never overwritten.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    // Only a taken name moves on to the next number. Any other failure, such as a missing source
    // file, would repeat for each name.
    if (errno != EEXIST) return SystemError("cannot set " + path.string() + " aside as " + aside.string(), errno);
  }
  return Error{"cannot set " + path.string() + " aside: 100 files of that name are already kept",
               std::make_error_code(std::errc::file_exists)};
}

// [SECTION] Preferences

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) {
  Result<std::string> text = ReadFile(file_, FileKind::Preferences);
  // No file yet is the normal first start: the preferences are empty, without a warning and with
  // nothing to set aside.
  if (!text && text.error().code == std::errc::no_such_file_or_directory) return;
  // Stays empty as long as the file is usable. The first problem found ends the loop below and
  // decides whether the file is set aside.
  std::string problem;
  if (!text) {
    problem = text.error().message;
  } else {
    // Only what Save writes loads: one object of numbers and texts. Anything else (a
    // list, nested values, damaged text) is not ours to turn into keys.
    auto j = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded())
      problem = "the text is not valid JSON";
    else if (!j.is_object())
      problem = "the text is not a JSON object";
    // For text that is not an object the problem is already set, so the body, which needs keys,
    // does not run.
    for (auto it = j.begin(); problem.empty() && it != j.end(); ++it) {
      const auto& v = it.value();
      if (v.is_number_integer())
        values_[it.key()] = Value{Value::Kind::Int, v.get<long long>(), 0, {}};
      else if (v.is_number_float())
        values_[it.key()] = Value{Value::Kind::Float, 0, v.get<double>(), {}};
      else if (v.is_string())
        values_[it.key()] = Value{Value::Kind::String, 0, 0, v.get<std::string>()};
      else
        problem = "the value of \"" + Excerpt(it.key()) + "\" is not a number or a text";
    }
  }
  if (problem.empty()) return;
  // Loading is all or nothing: entries read before the bad one are dropped too. The file is then
  // moved away because the next change would write over it.
  values_.clear();
  Result<std::filesystem::path> aside = SetFileAside(file_, "unreadable");
  Log::Warning("Preferences in " + file_.string() + " are unreadable and start empty (" + problem + "); " +
               (aside ? "the file was kept as " + aside->string() : "it could not be set aside: " + aside.error().message));
}

// The stored kind must match, with no conversion: a key written by SetFloat gives the fallback
// here.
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
// The value changes in memory even when the write fails. The Status is dropped here, but Save logs
// a failed write.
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
  // Deleting an unknown key does not touch the disk.
  if (values_.erase(key)) Save();
}
void Preferences::DeleteAll() {
  values_.clear();
  Save();
}

Status Preferences::Save() const {
  // Default-constructed preferences have no file and live in memory only; each change ends here
  // without a log entry.
  if (file_.empty()) return Error{"the preferences have no file", {}};
  // Starting from an explicit object makes an empty map come out as {} instead of null, which the
  // constructor would refuse. Keys are written in the map's sorted order.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const auto& [key, v] : values_) {
    switch (v.kind) {
      case Value::Kind::Int: j[key] = v.i; break;
      // The kind survives the round trip through the text: 1.0 is written with its decimal point
      // and loads as Float, while 1 loads as Int.
      case Value::Kind::Float: j[key] = v.f; break;
      case Value::Kind::String: j[key] = v.s; break;
    }
  }
  std::string text;
  // The text is complete before the file is touched, so a string that cannot be encoded leaves the
  // old file as it was.
  try {
    text = j.dump(2);
  } catch (const std::exception& e) {  // a string that is not UTF-8
    Log::Error(std::string("Preferences could not be written: ") + e.what());
    return Error{e.what(), {}};
  }
  Status written = WriteFileAtomically(file_, text);
  if (!written) Log::Error("Preferences could not be written: " + written.error().message);
  return written;
}

// Each PlayerPrefs call looks up the current engine anew, so no reference to an engine's
// preferences is kept between calls.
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
  // An empty range returns its lower bound without advancing the generator. The test also meets
  // the distribution's precondition and keeps the subtraction below from overflowing. Range(1, 7)
  // gives 1 to 6, and Range(5, 5) gives 5.
  if (maxExclusive <= minInclusive) return minInclusive;
  return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(gen_);
}
float RandomGenerator::Range(float minInclusive, float maxInclusive) {
  if (maxInclusive <= minInclusive) return minInclusive;
  float v = std::uniform_real_distribution<float>(minInclusive, maxInclusive)(gen_);
  // Float rounding can bring the result up to the upper bound, and the clamp makes sure it goes no
  // further.
  return std::min(v, maxInclusive);
}

namespace {
// Seeded from the device on first use, so a repeatable sequence needs SeedSharedRandom with a
// nonzero seed or Random::InitState.
RandomGenerator& SharedGenerator() {
  static RandomGenerator gen(std::random_device{}());
  return gen;
}
}  // namespace

// Zero asks for a fresh seed from the device, unlike Random::InitState, which uses zero as an
// ordinary seed.
void SeedSharedRandom(std::uint32_t seed) { SharedGenerator() = RandomGenerator(seed ? seed : std::random_device{}()); }

int Random::Range(int minInclusive, int maxExclusive) { return SharedGenerator().Range(minInclusive, maxExclusive); }
float Random::Range(float minInclusive, float maxInclusive) {
  return SharedGenerator().Range(minInclusive, maxInclusive);
}
float Random::value() { return SharedGenerator().Value(); }
void Random::InitState(std::uint32_t seed) { SharedGenerator() = RandomGenerator(seed); }
// Reseeding assigns to the same object, so a reference taken here stays valid and follows the new
// sequence.
RandomGenerator& Random::Shared() { return SharedGenerator(); }

// [SECTION] SHA-256

std::string Sha256Hex(std::string_view bytes) {
  // Sized for the largest digest OpenSSL offers; SHA-256 fills 32 bytes and sets the length to
  // match, which gives 64 digits.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    // The high half of the byte goes first: 0xa7 becomes 'a' and then '7'.
    out.push_back(hex[digest[i] >> 4]);
    out.push_back(hex[digest[i] & 15]);
  }
  return out;
}

}  // namespace engine
