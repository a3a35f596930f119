#pragma once
// The game's own scenes set up for measuring, shared by the benchmarks that play them: a
// level's fight with every unit live and the gunner's bullets in flight (headless or, once
// set up, in a window), grown to more units from the spawner's templates; the menu scene
// settled on its main menu.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "engine/headless/Harness.h"

namespace bench {

// The gunner's bullets kept in flight by the fight.
inline constexpr int kPlayerBullets = 20;

// Units of a level's fight: one a level below 10, a drawn 6 to 12 from level 10 on (the
// fight takes a seed that draws 11).
int UnitsOfLevel(int level);
// Enemy units whose boat controller is live.
int LiveUnits();

// The fight of a level with all its units live and the gunner's bullet stream (one
// physics step a frame), or null after reporting why it could not be set up.
std::unique_ptr<engine::Harness> LevelFight(benchmark::State& state, int level);
// The level-10 fight grown to `units` units: the others come in two a second from the
// spawner's templates, alternating over its spawn points, and all have crossed and turned
// into the lanes when it returns. Null after reporting why when they are not all live.
std::unique_ptr<engine::Harness> UnitFight(benchmark::State& state, int units);

// The menu scene at its build index on a fresh engine with the game initialised, settled
// on the main menu (no fade under way), or null after reporting why.
std::unique_ptr<engine::Harness> MainMenu(benchmark::State& state);
// Whether the panel is shown and no fade is under way: a press would be taken.
bool MainMenuInteractive();
bool PlayerSelectionInteractive();

}  // namespace bench
