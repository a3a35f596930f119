/*
 * Turns a script's text into timed steps and plays them back as input. Parse goes line by line:
 * SplitWords cuts the words, ParseStep checks them against kGrammar and fills a ScriptStep, and
 * the first problem ends the parse with its line number. InputScriptPlayer then walks the steps
 * with nextStep, playing in each frame those whose time plus delay has come. A wait step holds the
 * walk and puts the time it cost into delay. Parse refuses times that go back, and the player
 * relies on this when it stops at the first step not yet due.
 */
#include "app/InputScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/UiTesting.h"

namespace boatgame {

namespace {

// [SECTION] Parsing

// Splits a line into words; a word in double quotes may hold spaces. False on an
// unclosed quote.
bool SplitWords(std::string_view line, std::vector<std::string>& words) {
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    // The carriage return counts as a blank, so files with Windows line ends parse the same.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      std::size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) return false;
      // The word may be empty: a pair of quotes with nothing between still counts as a word. A
      // quote opens such a word only at a word's start; inside a bare word it is an ordinary
      // character.
      words.emplace_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      // A # ends a bare word too: `quit#now` gives `quit`, and the next turn of the loop meets the
      // # and stops. Inside quotes it is kept as text.
      std::size_t end = line.find_first_of(" \t\r#", i);
      if (end == std::string_view::npos) end = line.size();
      words.emplace_back(line.substr(i, end - i));
      i = end;
    }
  }
  return true;
}

bool ToNumber(const std::string& word, double& out) {
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, out);
  // The whole word must be used up, so `2.5s` is refused. from_chars also accepts `inf` and `nan`,
  // which the last test keeps out.
  return ec == std::errc() && ptr == end && std::isfinite(out);
}

// Pixels far off any screen are a typing error, and a double beyond float's range would
// not convert.
constexpr double kMaxPixel = 1e6;

// The caller must have made sure that w[first + 1] exists; ParseStep does so with its word count.
// `out` is written only when both numbers are good.
bool ToPoint(const std::vector<std::string>& w, std::size_t first, engine::Vector2& out) {
  double x = 0, y = 0;
  if (!ToNumber(w[first], x) || !ToNumber(w[first + 1], y)) return false;
  if (std::fabs(x) > kMaxPixel || std::fabs(y) > kMaxPixel) return false;
  out = {float(x), float(y)};
  return true;
}

// What a step's words after the time must be: the count and a usage text.
struct Grammar {
  std::string_view command;
  ScriptStep::Kind kind;
  std::size_t words;  // after the time, command included
  std::string_view usage;
};
constexpr Grammar kGrammar[] = {
    {"click", ScriptStep::Kind::Click, 2, "click NAME"},
    {"tap", ScriptStep::Kind::Tap, 3, "tap X Y"},
    {"key", ScriptStep::Kind::Key, 3, "key down|up KEY"},
    {"touch", ScriptStep::Kind::Touch, 5, "touch down|move|up FINGER X Y"},
    {"drag", ScriptStep::Kind::Drag, 6, "drag NAME X1 Y1 X2 Y2"},
    {"hold", ScriptStep::Kind::Hold, 2, "hold BUTTON"},
    {"release", ScriptStep::Kind::Release, 2, "release BUTTON"},
    {"screenshot", ScriptStep::Kind::Screenshot, 2, "screenshot FILE"},
    {"wait", ScriptStep::Kind::Wait, 2, "wait NAME"},
    {"quit", ScriptStep::Kind::Quit, 1, "quit"},
};

// Fills the step from its words (time first); an empty result is success.
std::string ParseStep(const std::vector<std::string>& w, ScriptStep& step) {
  // w[0] exists because Parse skips lines without words. A line that lacks its time fails here,
  // with its command quoted as the bad time.
  if (!ToNumber(w[0], step.at) || step.at < 0) return std::string("'").append(engine::Excerpt(w[0])).append("' is not a time in seconds");
  if (w.size() < 2) return "a time needs a step after it";
  const Grammar* g = nullptr;
  for (const Grammar& candidate : kGrammar)
    if (w[1] == candidate.command) g = &candidate;
  if (!g) return "unknown step '" + engine::Excerpt(w[1]) + "'";
  const std::string bad = "expected: TIME " + std::string(g->usage);
  // The words include the time and the table's count does not: `3 tap 640 360` has 4 words against
  // tap's 3. Every index used below relies on this check, so a new command needs its exact count
  // in the table.
  if (w.size() - 1 != g->words) return bad;
  step.kind = g->kind;
  // Sets the step's phase from its word, or returns false and leaves it as it was. Keys pass false
  // for moveAllowed, since a key has no move.
  auto phase = [&step](const std::string& word, bool moveAllowed) {
    if (word == "down")
      step.phase = ScriptStep::Phase::Down;
    else if (word == "up")
      step.phase = ScriptStep::Phase::Up;
    else if (word == "move" && moveAllowed)
      step.phase = ScriptStep::Phase::Move;
    else
      return false;
    return true;
  };
  switch (g->kind) {
    case ScriptStep::Kind::Click:
      step.target = w[2];
      break;
    case ScriptStep::Kind::Tap:
      if (!ToPoint(w, 2, step.from)) return bad;
      break;
    case ScriptStep::Kind::Key: {
      if (!phase(w[2], false)) return bad;
      std::optional<engine::KeyCode> key = engine::KeyCodeFromName(w[3]);
      if (!key || *key == engine::KeyCode::None) return "unknown key '" + engine::Excerpt(w[3]) + "'";
      step.key = *key;
      break;
    }
    case ScriptStep::Kind::Touch: {
      // Read as a double to share ToNumber, then held to a whole number from 0 to 9 before the
      // cast: 9 passes, 1.5 and 10 do not.
      double finger = 0;
      if (!phase(w[2], true) || !ToNumber(w[3], finger) || finger < 0 || finger > 9 ||
          finger != std::floor(finger) || !ToPoint(w, 4, step.from))
        return bad;
      step.finger = int(finger);
      break;
    }
    case ScriptStep::Kind::Drag:
      step.target = w[2];
      if (!ToPoint(w, 3, step.from) || !ToPoint(w, 5, step.to)) return bad;
      break;
    case ScriptStep::Kind::Hold:
    case ScriptStep::Kind::Release:
    case ScriptStep::Kind::Screenshot:
    case ScriptStep::Kind::Wait:
      // An empty quoted word satisfies the word count, so it has to be refused here.
      if (w[2].empty()) return bad;
      step.target = w[2];
      break;
    case ScriptStep::Kind::Quit:
      break;
  }
  return {};
}

}  // namespace

std::optional<InputScript> InputScript::Parse(std::string_view text, std::string& error) {
  InputScript script;
  int lineNumber = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    // On the last line `end` may be npos, and substr then takes all that is left, so the text need
    // not end with a newline.
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Counted before blank and comment lines are skipped, so messages give the line as an editor
    // shows it.
    ++lineNumber;
    std::vector<std::string> words;
    if (!SplitWords(line, words)) {
      error = "line " + std::to_string(lineNumber) + ": a quote is not closed";
      return std::nullopt;
    }
    if (words.empty()) continue;
    ScriptStep step;
    step.line = lineNumber;
    std::string problem = ParseStep(words, step);
    // Equal times are allowed and keep their order in the file. An earlier problem with the line
    // takes precedence over this one.
    if (problem.empty() && !script.steps.empty() && step.at < script.steps.back().at)
      problem = "the time goes back (steps run in the order of their times)";
    if (!problem.empty()) {
      error = "line " + std::to_string(lineNumber) + ": " + problem;
      return std::nullopt;
    }
    script.steps.push_back(std::move(step));
  }
  return script;
}

std::optional<InputScript> InputScript::Load(const std::filesystem::path& file, std::string& error) {
  engine::Result<std::string> text = engine::ReadFile(file, engine::FileKind::InputScript);
  if (!text) {
    error = text.error().message;
    return std::nullopt;
  }
  std::optional<InputScript> script = Parse(*text, error);
  if (!script) error = file.string() + ": " + error;
  return script;
}

bool InputScript::TakesScreenshots() const {
  for (const ScriptStep& step : steps)
    if (step.kind == ScriptStep::Kind::Screenshot) return true;
  return false;
}

// [SECTION] Playing

InputScriptPlayer* InputScriptPlayer::Start(InputScript script) {
  engine::GameObject* holder = engine::GameObject::Create("Input Script");
  engine::DontDestroyOnLoad(holder);
  auto* player = holder->AddComponent<InputScriptPlayer>();
  player->script = std::move(script);
  return player;
}

void InputScriptPlayer::OnUpdate() {
  const double now = engine::Time::realtimeSinceStartup;
  // Plays every step that is due, so several may go in during one frame, in file order. The small
  // tolerance keeps a step from slipping a frame when rounding leaves the clock just short of its
  // time.
  while (nextStep < script.steps.size() && script.steps[nextStep].at + delay <= now + 1e-9) {
    const ScriptStep& step = script.steps[nextStep];
    if (step.kind == ScriptStep::Kind::Wait) {
      // Leaves without moving nextStep, so the wait and all steps after it stay put. There is no
      // time limit: an object that never appears holds the script for good.
      if (!engine::GameObject::Find(step.target)) return;  // held: the next frame looks again
      // For a wait at 9 whose object is found at 14, delay becomes 5, and a screenshot at 10 is
      // taken at 15. The max keeps a later wait that is met at once from shrinking the delay by
      // the tolerance above.
      delay = std::max(delay, now - step.at);
      engine::Log::Info("Input script line " + std::to_string(step.line) + ": '" + engine::Excerpt(step.target) +
                        "' is there");
    } else {
      Play(step);
    }
    ++nextStep;
  }
}

void InputScriptPlayer::Play(const ScriptStep& step) {
  using engine::InputInjector;
  const std::string where = "Input script line " + std::to_string(step.line) + ": ";
  switch (step.kind) {
    case ScriptStep::Kind::Click:
      // A missing object only warns; the script goes on with its next step. Use a wait before the
      // click when the object may come late.
      if (!engine::ui::ClickButton(step.target))
        engine::Log::Warning(where + "nothing to click named '" + engine::Excerpt(step.target) + "'");
      break;
    case ScriptStep::Kind::Tap:
      InputInjector::Click(step.from);
      break;
    case ScriptStep::Kind::Key:
      if (step.phase == ScriptStep::Phase::Down)
        InputInjector::KeyDown(step.key);
      else
        InputInjector::KeyUp(step.key);
      break;
    case ScriptStep::Kind::Touch:
      if (step.phase == ScriptStep::Phase::Down)
        InputInjector::TouchDown(step.finger, step.from);
      else if (step.phase == ScriptStep::Phase::Move)
        InputInjector::TouchMove(step.finger, step.from);
      else
        InputInjector::TouchUp(step.finger);
      break;
    case ScriptStep::Kind::Drag:
      if (!engine::ui::Drag(step.target, step.from, step.to))
        engine::Log::Warning(where + "no area named '" + engine::Excerpt(step.target) + "' under the drag's start");
      break;
    case ScriptStep::Kind::Hold:
    case ScriptStep::Kind::Release:
      // The two kinds share one call: the comparison gives true for Hold and false for Release.
      // The button stays held across frames until a release step names it.
      engine::Input::SetVirtualButton(step.target, step.kind == ScriptStep::Kind::Hold);
      break;
    case ScriptStep::Kind::Screenshot:
      // Checked before the call because invoking an empty std::function throws.
      if (!saveScreenshot) {
        engine::Log::Warning(where + "a screenshot needs a window; a headless run draws nothing");
      } else if (saveScreenshot(step.target)) {
        engine::Log::Info(where + "screenshot saved to " + step.target);
      }
      break;
    case ScriptStep::Kind::Wait:  // OnUpdate holds the steps after it
      break;
    case ScriptStep::Kind::Quit:
      engine::Application::Quit();
      break;
  }
}

}  // namespace boatgame
