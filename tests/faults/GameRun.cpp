/*
 * Runs a program as a child process with its output captured and its time bounded, and builds the
 * game runs of the fault tests on top of that. RunGame makes a scratch folder for the frame log,
 * passes its arguments and child set-up to Run, then distils the log into one figure before
 * deleting the folder. SmallDisk supplies a data folder that can be made to run out of room, and
 * Record turns a test's findings into a JSON file.
 */
#include "tests/faults/GameRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <sstream>

namespace faults {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

int RunResult::Count(const std::string& text) const {
  // Matches do not overlap: "aa" is found twice in "aaaa". The streams are searched one after the
  // other, so no match spans both.
  int n = 0;
  for (const std::string* s : {&out, &err})
    for (std::size_t pos = s->find(text); pos != std::string::npos; pos = s->find(text, pos + text.size())) ++n;
  return n;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

fs::path TempFolder(const std::string& prefix) {
  std::random_device rd;
  for (;;) {
    fs::path p = fs::temp_directory_path() / (prefix + std::to_string(rd()));
    // False means the folder already exists, so another number is drawn; other errors throw.
    if (fs::create_directory(p)) return p;
  }
}

RunResult Run(const std::string& program, const std::vector<std::string>& args, std::chrono::seconds limit,
              const std::function<void()>& beforeExec) {
  // Pipes, not files: a file-size limit set in beforeExec must not cut the output short.
  int outPipe[2], errPipe[2];
  RunResult result;
  // Close-on-exec keeps the pipe ends out of the new program; the dup2 copies on 1 and 2 lose the
  // flag and stay open.
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return result;
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return result;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    if (beforeExec) beforeExec();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (pid < 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return result;
  }
  const auto end = std::chrono::steady_clock::now() + limit;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  char buf[65536];
  // Ends when both pipes report end of file, which needs every write end closed, the parent's own
  // copies included. After a kill it still drains what was written.
  while (open > 0) {
    if (std::chrono::steady_clock::now() > end && !result.timedOut) {
      ::kill(pid, SIGKILL);
      result.timedOut = true;
    }
    // The 50 ms timeout lets the time limit be checked even while the child is silent.
    if (::poll(fds, 2, 50) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, std::size_t(n));
      } else {
        ::close(fds[i].fd);
        // poll skips negative descriptors.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A timeout or a death by signal leaves -1; a failed execv shows as 127.
  if (!result.timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

namespace {
std::optional<double> LongestFrameWaitMs(const fs::path& frameLog) {
  std::ifstream in(frameLog);
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;  // the header
  std::optional<double> longest;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    long frame;
    double ms, cpuMs;
    // A frame of 20 ms with 4 ms of CPU time waited 16 ms. Lines that do not parse are skipped,
    // and the result never drops below 0.
    if (fields >> frame >> ms >> cpuMs) longest = std::max(longest.value_or(0), ms - cpuMs);
  }
  return longest;
}
}  // namespace

RunResult RunGame(const fs::path& dataDir, double seconds, const std::vector<std::string>& extra,
                  std::chrono::seconds limit, const std::function<void()>& beforeExec, bool frameLog) {
  const fs::path frames = TempFolder("boatgame-frames-");
  std::vector<std::string> args{"--headless", "--autoplay", "--seed", "7", "--seconds", std::to_string(seconds),
                                "--data-dir", dataDir.string(), "--stats"};
  if (frameLog) args.insert(args.end(), {"--frame-log", (frames / "frames.tsv").string()});
  args.insert(args.end(), extra.begin(), extra.end());
  // The variables are set in the child only, before beforeExec, which can therefore override them.
  RunResult run = Run(BOATGAME_EXE, args, limit, [&] {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (beforeExec) beforeExec();
  });
  // Must come before the folder is removed; without a frame log this gives nullopt.
  run.longestFrameWaitMs = LongestFrameWaitMs(frames / "frames.tsv");
  fs::remove_all(frames);
  return run;
}


int LevelsWon(const RunResult& run) {
  static const std::regex won(R"(Level [0-9]+: won)");
  return int(std::distance(std::sregex_iterator(run.out.begin(), run.out.end(), won), std::sregex_iterator()));
}

SmallDisk::SmallDisk(int kib) : dir(TempFolder("boatgame-disk-")) {
  const std::string options = "size=" + std::to_string(kib) + "k";
  mounted = !std::getenv("BOATGAME_FAULTS_NO_MOUNT") && ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  // A lazy unmount succeeds even while files are open there.
  if (mounted) ::umount2(dir.c_str(), MNT_DETACH);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// Needs a mounted disk: on a plain folder it would fill the file system beneath. Flushing each
// block makes a failed write stop the loop.
void SmallDisk::Fill() const {
  std::ofstream filler(dir / "filler", std::ios::binary);
  const std::string block(512, 'x');
  while (filler.write(block.data(), block.size())) filler.flush();
}

void SmallDisk::Unfill() const {
  std::error_code ec;
  fs::remove(dir / "filler", ec);
}

void Record(const Outcome& outcome) {
  // Null outside a running test, so call Record from a test body, after its expectations: "passed"
  // reflects only the failures so far.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name() + "." + outcome.fault;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
  fs::create_directories(BOATGAME_FAULT_RESULTS);
  nlohmann::json j{{"area", outcome.area},
                   {"fault", outcome.fault},
                   {"cases", outcome.cases},
                   {"behaviour", outcome.behaviour},
                   {"progress_lost", outcome.progressLost},
                   {"passed", !::testing::Test::HasFailure()}};
  std::ofstream(fs::path(BOATGAME_FAULT_RESULTS) / (name + ".json")) << j.dump() << "\n";
}

}  // namespace faults
