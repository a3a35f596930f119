#pragma once
// The start-up of the game to a main menu that takes presses, headless and without the
// splash's fixed wait, in this process and timed in a new one: what boatgame-startup-probe
// (scripts/startup-time) and the screens benchmark measure.
#include <string>

namespace engine {
class Engine;
}

namespace boatgame {

// The game's start as boatgame --headless makes it, on `engine` (made on the virtual
// clock): the kit's prompts answering on their own, the content registered and checked,
// the splash scene loaded with its wait at zero, the game initialised, then frames until
// the main menu takes presses. The backend's address has nothing listening: the start-up
// never waits for it. Returns the frames it took; 0 when the menu did not settle within a
// minute of frames.
int StartUpToMainMenu(engine::Engine& engine);

// The argument that makes a program the timed child: `PROGRAM --start-up-child FOLDER`.
inline constexpr const char* kStartUpChildFlag = "--start-up-child";

// The timed child: the start above on an engine in `dataDir`, then the monotonic clock's
// nanoseconds written on stdout. The exit code: 0 when the main menu took presses.
int RunStartUpChild(const char* dataDir);

// Starts `program` as a new process, the timed child in a fresh temporary data folder
// (removed once it has exited), and returns the milliseconds from just before its start
// to its main menu taking presses; negative when it could not be started or did not get
// there.
double TimeProcessStartUp(const std::string& program);

}  // namespace boatgame
