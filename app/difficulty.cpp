// boatgame-difficulty: how hard each level is for the automatic player. For every seed
// it plays the game headless on the virtual clock as `boatgame --headless --autoplay
// --seed N` does (aim assist on, fire held, Next after a win, a new try after a loss),
// from the first level asked for to the last, and counts the tries each level took to
// win. It then prints one table row per level: the median and the largest number of
// tries over the seeds, and the share of tries that were won.
//
// Each seed plays in a child process of its own, so every seed starts from a fresh
// process exactly as boatgame does and `--jobs` seeds can play side by side.
#include <CLI/CLI.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/AutoPilot.h"
#include "content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "game/core/Enums.h"
#include "game/core/GameManager.h"
#include "game/core/SaveData.h"
#include "game/gameplay/AutoPlayer.h"
#include "game/gameplay/GamePlay.h"
#include "game/gameplay/LevelDriver.h"

namespace {

struct Options {
  int seeds = 20;
  std::uint32_t firstSeed = 1;
  int firstLevel = 1;
  int lastLevel = 10;
  int maxTries = 20;         // a level not won by then counts as not won; play goes on
  double tryLimit = 600;     // game seconds a try may last before it counts as lost
  int jobs = 1;
  bool verbose = false;      // also print every try's result line, per seed
};

// One level of one seed.
struct LevelTries {
  int level = 0;
  int tries = 0;
  bool won = false;
  int timedOut = 0;  // tries that hit the time limit
};

// [SECTION] One seed, in the child process

// Plays the levels of one seed; with `verbose`, writes "seed N: <result line>" per try.
std::vector<LevelTries> PlaySeed(std::uint32_t seed, const Options& opt, std::FILE* lines) {
  engine::Log::SetEchoToStderr(false);
  std::filesystem::path data = engine::MakeTempFolder("boatgame-difficulty-");
  std::vector<LevelTries> out;
  {
    engine::Engine engine(engine::EngineDef{.virtualClock = true, .dataDir = data, .randomSeed = seed});
    content::RegisterAll();
    // The start of boatgame --autoplay: the splash, then the main menu's Play plays the
    // record's level.
    engine.LoadSceneNow(static_cast<int>(Scenes::SplashScreen));
    GameManager::Instance().InitializeGame();
    SaveData::Instance->Level = opt.firstLevel;
    SaveData::Instance->SubLevel = 0;

    LevelTries current{.level = opt.firstLevel};
    bool done = false;
    int results = 0;
    // Runs inside the player's frame, before it starts the next level: a won level, or
    // one that used up its tries, moves on to the next one.
    auto record = [&](const LevelReport& report) {
      if (opt.verbose) std::fprintf(lines, "seed %u: %s\n", seed, report.Line().c_str());
      ++results;
      ++current.tries;
      current.won = report.result == LevelResult::Won;
      if (!current.won && current.tries < opt.maxTries) return;
      out.push_back(current);
      if (current.level >= opt.lastLevel) {
        done = true;
        return;
      }
      current = LevelTries{.level = current.level + 1};
      // After a win the level flow advances the record itself (after its dialog delay).
      if (!out.back().won && SaveData::Instance) SaveData::Instance->Level = current.level;
    };
    boatgame::AutoPilot::Start(record);

    // Each try may last `tryLimit` game seconds from the previous result.
    double tryStart = engine::Time::time;
    int resultsSeen = 0;
    while (!done) {
      engine.RunFrame();
      if (results != resultsSeen) {
        resultsSeen = results;
        tryStart = engine::Time::time;
      }
      if (LevelDriver::Result() == LevelResult::Playing && engine::Time::time - tryStart > opt.tryLimit) {
        // A try that neither wins nor loses (a unit out of reach): counted as lost.
        ++current.timedOut;
        LevelReport report;
        report.level = current.level;
        report.result = LevelResult::Lost;
        report.seconds = engine::Time::time - tryStart;
        if (GamePlay* level = LevelDriver::Level()) {
          report.units = level->NumOfAIUnit;
          report.kills = level->deadCount;
        }
        record(report);
        // A new try: the level's player times it from the panel's restart.
        if (!done) LevelDriver::StartLevel(current.level);
      }
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  return out;
}

// [SECTION] Seeds in child processes

struct Child {
  pid_t pid = -1;
  std::uint32_t seed = 0;
  std::FILE* pipe = nullptr;
};

// Forks a child that plays `seed` and writes its lines, then "level tries won timedOut"
// per level, to a pipe.
Child StartSeed(std::uint32_t seed, const Options& opt) {
  int fds[2];
  if (pipe(fds) != 0) {
    std::perror("boatgame-difficulty: pipe");
    std::exit(1);
  }
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("boatgame-difficulty: fork");
    std::exit(1);
  }
  if (pid == 0) {
    close(fds[0]);
    std::FILE* out = fdopen(fds[1], "w");
    for (const LevelTries& t : PlaySeed(seed, opt, out))
      std::fprintf(out, "level %d %d %d %d\n", t.level, t.tries, t.won ? 1 : 0, t.timedOut);
    std::fclose(out);
    ResetFrameworkState();
    std::exit(0);
  }
  close(fds[1]);
  return {pid, seed, fdopen(fds[0], "r")};
}

// Reads a finished child's pipe; false when the child did not report every level.
bool CollectSeed(Child& child, const Options& opt, std::vector<std::vector<LevelTries>>& seeds) {
  std::vector<LevelTries> levels;
  char line[512];
  while (std::fgets(line, sizeof line, child.pipe)) {
    LevelTries t;
    int won = 0;
    if (std::sscanf(line, "level %d %d %d %d", &t.level, &t.tries, &won, &t.timedOut) == 4) {
      t.won = won != 0;
      levels.push_back(t);
    } else {
      std::fputs(line, stdout);  // a verbose result line
    }
  }
  std::fclose(child.pipe);
  int status = 0;
  waitpid(child.pid, &status, 0);
  const int expected = opt.lastLevel - opt.firstLevel + 1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || int(levels.size()) != expected) {
    std::fprintf(stderr, "boatgame-difficulty: seed %u stopped after %zu of %d levels\n", child.seed,
                 levels.size(), expected);
    return false;
  }
  seeds.push_back(std::move(levels));
  return true;
}

// [SECTION] The table

// A level not won within the tries allowed sorts after every won one.
std::string Median(std::vector<int> tries, int maxTries) {
  std::sort(tries.begin(), tries.end());
  const size_t n = tries.size();
  const int lo = tries[(n - 1) / 2], hi = tries[n / 2];
  if (hi > maxTries) return ">" + std::to_string(maxTries);
  char buf[32];
  if (lo == hi)
    std::snprintf(buf, sizeof buf, "%d", lo);
  else
    std::snprintf(buf, sizeof buf, "%.1f", (lo + hi) / 2.0);
  return buf;
}

void PrintTable(const std::vector<std::vector<LevelTries>>& seeds, const Options& opt) {
  std::printf("Automatic player (aim assist on, fire held), %d seeds (%u to %u), at most %d tries a level\n",
              int(seeds.size()), opt.firstSeed, opt.firstSeed + opt.seeds - 1, opt.maxTries);
  std::printf("| Level | Median tries | Max tries | Win rate |\n");
  std::printf("|---|---|---|---|\n");
  int timedOut = 0;
  for (int i = 0; i <= opt.lastLevel - opt.firstLevel; ++i) {
    std::vector<int> tries;
    int wins = 0, all = 0;
    for (const auto& levels : seeds) {
      const LevelTries& t = levels[i];
      tries.push_back(t.won ? t.tries : opt.maxTries + 1);
      wins += t.won;
      all += t.tries;
      timedOut += t.timedOut;
    }
    const int most = *std::max_element(tries.begin(), tries.end());
    const std::string max = most > opt.maxTries ? ">" + std::to_string(opt.maxTries) : std::to_string(most);
    std::printf("| %d | %s | %s | %d%% (%d/%d) |\n", opt.firstLevel + i, Median(tries, opt.maxTries).c_str(),
                max.c_str(), int(100.0 * wins / all + 0.5), wins, all);
  }
  if (timedOut > 0) std::printf("%d tries lasted over %.0f game seconds and count as lost\n", timedOut, opt.tryLimit);
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  CLI::App cli{"Plays levels headless with the automatic player and prints how many tries each took",
               "boatgame-difficulty"};
  // A later value wins, so scripts/difficulty's defaults can be overridden.
  cli.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  cli.add_option("--seeds", opt.seeds, "Number of seeds to play")->check(CLI::Range(1, 10000));
  cli.add_option("--first-seed", opt.firstSeed, "The first seed (the others follow it)")->check(CLI::Range(1u, 1u << 30));
  cli.add_option("--first-level", opt.firstLevel, "The first level played")->check(CLI::Range(1, 1000));
  cli.add_option("--last-level", opt.lastLevel, "The last level played")->check(CLI::Range(1, 1000));
  cli.add_option("--max-tries", opt.maxTries, "Tries a level gets before play moves on without a win")
      ->check(CLI::Range(1, 1000));
  cli.add_option("--try-limit", opt.tryLimit, "Game seconds a try may last before it counts as lost")
      ->check(CLI::PositiveNumber);
  cli.add_option("--jobs", opt.jobs, "Seeds played side by side")->check(CLI::Range(1, 64));
  cli.add_flag("--verbose", opt.verbose, "Also print each try's result, prefixed by its seed");
  CLI11_PARSE(cli, argc, argv);
  if (opt.lastLevel < opt.firstLevel) {
    std::fprintf(stderr, "boatgame-difficulty: --last-level %d is before --first-level %d\n", opt.lastLevel,
                 opt.firstLevel);
    return 2;
  }

  std::vector<std::vector<LevelTries>> seeds;
  std::vector<Child> running;
  bool ok = true;
  std::uint32_t next = opt.firstSeed;
  const std::uint32_t end = opt.firstSeed + std::uint32_t(opt.seeds);
  while (next < end || !running.empty()) {
    while (next < end && int(running.size()) < opt.jobs) running.push_back(StartSeed(next++, opt));
    // In seed order: the oldest child's pipe is read to its end (a younger child with a
    // full pipe waits meanwhile), so the verbose lines come out seed by seed.
    Child child = running.front();
    running.erase(running.begin());
    ok = CollectSeed(child, opt, seeds) && ok;
  }
  if (!ok) return 1;
  PrintTable(seeds, opt);
  return 0;
}
