// fault_saver DATA_DIR: loads the progress record of DATA_DIR as the game does, says
// "ready" on stdout, then earns a coin and saves, again and again, until it is killed
// (or after 100000 saves). The crash test kills it at random moments.
#include <cstdio>
#include <filesystem>

#include "engine/headless/Harness.h"
#include "game/core/SaveData.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fault_saver DATA_DIR\n");
    return 2;
  }
  engine::Harness harness(engine::EngineDef{.dataDir = std::filesystem::path(argv[1])});
  LMR_SaveSystem::LoadProgress();
  std::printf("ready %d\n", SaveData::Instance->Coins);
  std::fflush(stdout);
  for (int i = 0; i < 100000; ++i) {
    SaveData& r = *SaveData::Instance;
    ++r.Coins;
    r.Level = 1 + r.Coins / 10;
    // A growing file: the write takes longer and crosses more block boundaries.
    if (r.PlayersData.size() < 64) r.PlayersData.emplace_back(r.Coins % 2 == 0);
    LMR_SaveSystem::SaveProgress();
  }
  return 0;
}
