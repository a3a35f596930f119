// The start-up timer of boatgame-startup-probe and the screens benchmark: a start of the
// probe's timed child is a time, and a child that did not report its main menu is never
// taken for one. Each start's data folder is gone once it is timed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/StartUpTimer.h"
#include "engine/headless/Harness.h"

namespace boatgame {
namespace {

// The system's temporary folder pointed at a fresh one for the test's life, so that what
// the timer leaves there is the test's to see.
class StartUpTimer : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    if (old) oldTmp_ = old, hadTmp_ = true;
    tmp_ = engine::MakeTempFolder("startup-timer-test-");
    setenv("TMPDIR", tmp_.c_str(), 1);
  }
  void TearDown() override {
    if (hadTmp_)
      setenv("TMPDIR", oldTmp_.c_str(), 1);
    else
      unsetenv("TMPDIR");
    std::error_code ec;
    std::filesystem::remove_all(tmp_, ec);
  }
  // A runnable shell script, in a folder of its own beside the timer's data folders.
  std::string Script(const std::string& name, const std::string& body) {
    std::filesystem::create_directories(tmp_ / "scripts");
    const std::filesystem::path path = tmp_ / "scripts" / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    return path.string();
  }
  // What the timer left in the temporary folder.
  std::vector<std::string> Left() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tmp_))
      if (entry.path().filename() != "scripts") names.push_back(entry.path().filename().string());
    return names;
  }
  std::filesystem::path tmp_;
  std::string oldTmp_;
  bool hadTmp_ = false;
};

TEST_F(StartUpTimer, TheProbesChildIsTimedToItsMainMenu) {
  const auto before = std::chrono::steady_clock::now();
  const double ms = TimeProcessStartUp(BOATGAME_STARTUP_PROBE);
  const std::chrono::duration<double, std::milli> call = std::chrono::steady_clock::now() - before;
  // In milliseconds, and a part of the call: the child's start to its menu.
  EXPECT_GT(ms, 0.0);
  EXPECT_LE(ms, call.count());
  EXPECT_EQ(Left(), std::vector<std::string>{});
}

TEST_F(StartUpTimer, AChildThatDidNotReportItsMainMenuIsNoTime) {
  struct Case {
    const char* why;
    std::string program;
  };
  const Case cases[] = {
      {"exits 1", "/bin/false"},
      {"exits 0 and writes nothing", "/bin/true"},
      {"writes its arguments, not a time", "/bin/echo"},
      {"cannot be started", (tmp_ / "no-such-program").string()},
      {"writes a time, then fails", Script("fails.sh", "echo 999999999999999999\nexit 3")},
      {"writes a time from before its start", Script("early.sh", "echo 1")},
      {"is killed", Script("killed.sh", "echo 999999999999999999\nkill -9 $$")},
  };
  for (const Case& c : cases) EXPECT_LT(TimeProcessStartUp(c.program), 0.0) << c.why;
  EXPECT_EQ(Left(), std::vector<std::string>{});
}

}  // namespace
}  // namespace boatgame
