#pragma once
// Input scripts (`boatgame --script FILE`): a text file of timed steps played back as a
// player's input, so a run can click through screens and shoot without a person. One
// step a line, `#` starts a comment, words with spaces go in double quotes:
//
//   2.5  click "Next Button"        click the named UI object at its centre
//   3    tap 640 360                press and release the mouse at a screen pixel
//   4    key down "left ctrl"       press or release a key (names as in KeyCode.h)
//   4.2  touch down 0 900 400       finger 0 down, moved or up at a pixel
//   5    drag "Aim Area" 600 300 700 320   a one-frame drag with finger 0
//   6    hold Fire1                 hold a named input button (Input::SetVirtualButton)
//   8    release Fire1              and let it go
//   8.5  screenshot shots/menu.png  save the window's last frame as a PNG (window runs)
//   9    wait GameWinNextButton     hold the script until an active object of that name exists
//   10   screenshot shots/won.png   ... and take this one second after it appeared
//   12   quit                       end the run
//
// Times are seconds of real time since start (the virtual clock's in a headless run),
// never decreasing; after a wait they count from the wait's time as if it had ended on
// time, so each step keeps its distance to the wait before it; pixels count from the bottom left of the screen (within a million
// either way). Each step goes in through the input injector in the first frame that
// reaches its time, so the next frame handles it exactly as it handles a player's input.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/input/KeyCode.h"

namespace boatgame {

struct ScriptStep {
  enum class Kind { Click, Tap, Key, Touch, Drag, Hold, Release, Screenshot, Wait, Quit };
  enum class Phase { Down, Move, Up };
  double at = 0;  // seconds since start
  Kind kind = Kind::Quit;
  int line = 0;        // in the script file, for messages
  std::string target;  // Click, Drag, Wait: the object's name; Hold, Release: the
                       // button's; Screenshot: the PNG file
  engine::KeyCode key = engine::KeyCode::None;
  Phase phase = Phase::Down;  // Key (Down/Up), Touch
  int finger = 0;
  engine::Vector2 from{0, 0};  // Tap, Touch: the pixel; Drag: the start
  engine::Vector2 to{0, 0};    // Drag: the end
};

struct InputScript {
  std::vector<ScriptStep> steps;

  // The steps of a script text; nullopt with `error` ("line N: ...") on the first bad line.
  static std::optional<InputScript> Parse(std::string_view text, std::string& error);
  static std::optional<InputScript> Load(const std::filesystem::path& file, std::string& error);
  bool TakesScreenshots() const;
};

// Plays a script back in the running engine; lives across scene loads.
class InputScriptPlayer : public engine::Component {
 public:
  InputScript script;
  std::size_t nextStep = 0;  // the first step not yet played
  double delay = 0;          // seconds the waits so far held the script
  // Saves the window's last frame at a path (true on success, failures logged); unset in
  // a headless run, where a screenshot step only warns.
  std::function<bool(const std::filesystem::path&)> saveScreenshot;

  // An object carrying the player of `script`, kept across scene loads.
  static InputScriptPlayer* Start(InputScript script);

 protected:
  void OnUpdate() override;

 private:
  void Play(const ScriptStep& step);
};

}  // namespace boatgame
