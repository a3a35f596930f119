// Input scripts: what a script text means, which lines are refused (with their line), and a
// script played back in a running engine clicking, holding fire, dragging and quitting.
#include <gtest/gtest.h>

#include <string>

#include "app/InputScript.h"
#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "engine/input/Input.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiBuild.h"

namespace boatgame {
namespace {

using Kind = ScriptStep::Kind;
using Phase = ScriptStep::Phase;

// Nine steps come out of eleven lines, because the comment line and the blank line give no step. A
// quoted name counts as one word, spaces included, so "Next Button" and "shots/level one.png"
// arrive whole and without their quotes.
TEST(InputScriptTest, ReadsEveryKindOfStep) {
  std::string error;
  std::optional<InputScript> s = InputScript::Parse(
      "# the level screen\n"
      "\n"
      "0.5 click \"Next Button\"   # the win dialog\n"
      "1 tap 640 360\n"
      "1 key down \"left ctrl\"\n"
      "2.25 touch move 1 900.5 400\n"
      "3 drag Aim 600 300 700 320\n"
      "4 hold Fire1\n"
      "5 release Fire1\n"
      "6 screenshot \"shots/level one.png\"\n"
      "9 quit\n",
      error);
  // Parse returns an empty optional and fills error when it refuses the text. The assertion has to
  // stop the test here, since the next line dereferences the result.
  ASSERT_TRUE(s) << error;
  ASSERT_EQ(s->steps.size(), 9u);
  const auto& st = s->steps;
  EXPECT_EQ(st[0].kind, Kind::Click);
  EXPECT_EQ(st[0].target, "Next Button");
  // 0.5 has an exact binary form, so comparing for equality needs no tolerance. The same goes for
  // 900.5 below.
  EXPECT_EQ(st[0].at, 0.5);
  // Lines are counted from 1 in the text as written, skipped lines included. The click is the
  // first step but stands on the third line.
  EXPECT_EQ(st[0].line, 3);
  EXPECT_EQ(st[1].kind, Kind::Tap);
  EXPECT_EQ(st[1].from, engine::Vector2(640, 360));
  EXPECT_EQ(st[2].kind, Kind::Key);
  EXPECT_EQ(st[2].key, engine::KeyCode::LeftControl);
  EXPECT_EQ(st[2].phase, Phase::Down);
  EXPECT_EQ(st[3].kind, Kind::Touch);
  EXPECT_EQ(st[3].phase, Phase::Move);
  EXPECT_EQ(st[3].finger, 1);
  EXPECT_EQ(st[3].from, engine::Vector2(900.5f, 400));
  EXPECT_EQ(st[4].kind, Kind::Drag);
  EXPECT_EQ(st[4].to, engine::Vector2(700, 320));
  EXPECT_EQ(st[5].kind, Kind::Hold);
  EXPECT_EQ(st[5].target, "Fire1");
  EXPECT_EQ(st[6].kind, Kind::Release);
  EXPECT_EQ(st[6].target, "Fire1");
  EXPECT_EQ(st[7].kind, Kind::Screenshot);
  EXPECT_EQ(st[7].target, "shots/level one.png");
  EXPECT_TRUE(s->TakesScreenshots());
  EXPECT_EQ(st[8].kind, Kind::Quit);
  EXPECT_EQ(st[8].at, 9);
  // The counterexample: the same query must be false for a script whose only step is a hold.
  std::optional<InputScript> noShots = InputScript::Parse("1 hold Fire1\n", error);
  ASSERT_TRUE(noShots) << error;
  EXPECT_FALSE(noShots->TakesScreenshots());
}

// Each text is compared with its complete message, so the wording and the line number are both
// part of what Parse promises. Rewording a message in the parser means changing this table too.
TEST(InputScriptTest, RefusesABadLineNamingIt) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"1 jump", "line 1: unknown step 'jump'"},
      {"soon click Play", "line 1: 'soon' is not a time in seconds"},
      {"-1 quit", "line 1: '-1' is not a time in seconds"},
      {"nan quit", "line 1: 'nan' is not a time in seconds"},
      {"1", "line 1: a time needs a step after it"},
      {"1 click", "line 1: expected: TIME click NAME"},
      {"1 tap 640", "line 1: expected: TIME tap X Y"},
      {"1 tap 640 up", "line 1: expected: TIME tap X Y"},
      {"1 key press space", "line 1: expected: TIME key down|up KEY"},
      {"1 key down hyperspace", "line 1: unknown key 'hyperspace'"},
      {"1 key move space", "line 1: expected: TIME key down|up KEY"},
      {"1 touch down 1.5 10 10", "line 1: expected: TIME touch down|move|up FINGER X Y"},
      {"inf quit", "line 1: 'inf' is not a time in seconds"},
      {"1e400 quit", "line 1: '1e400' is not a time in seconds"},
      {"1 tap 1e300 10", "line 1: expected: TIME tap X Y"},  // beyond float: no conversion
      {"1 tap 10 -1e39", "line 1: expected: TIME tap X Y"},
      {"1 tap 1000001 10", "line 1: expected: TIME tap X Y"},  // far off any screen
      {"1 touch move 0 10 nan", "line 1: expected: TIME touch down|move|up FINGER X Y"},
      {"1 drag Aim 0 0 0 2e6", "line 1: expected: TIME drag NAME X1 Y1 X2 Y2"},
      {"1 quit now", "line 1: expected: TIME quit"},
      {"1 hold", "line 1: expected: TIME hold BUTTON"},
      {"1 release Fire1 Fire2", "line 1: expected: TIME release BUTTON"},
      {"1 hold \"\"", "line 1: expected: TIME hold BUTTON"},
      {"1 screenshot", "line 1: expected: TIME screenshot FILE"},
      {"1 screenshot a.png b.png", "line 1: expected: TIME screenshot FILE"},
      {"1 wait", "line 1: expected: TIME wait NAME"},
      {"\n\n1 click \"Play", "line 3: a quote is not closed"},
      {"2 quit\n1 quit", "line 2: the time goes back (steps run in the order of their times)"},
  };
  for (const auto& c : cases) {
    // A fresh string for each case, so a message left by the previous text cannot satisfy this
    // one.
    std::string error;
    EXPECT_FALSE(InputScript::Parse(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  std::string error;
  // The limit is inclusive and applies to both signs: 1000000 and -1000000 pass here, while
  // 1000001 is refused in the table above.
  EXPECT_TRUE(InputScript::Parse("1 tap 1000000 -1000000", error)) << "a million pixels either way is allowed";
  EXPECT_FALSE(InputScript::Load("/nonexistent/script.txt", error));
  EXPECT_EQ(error, "cannot read /nonexistent/script.txt: No such file or directory");
  // Reading this device to its end would never finish, so the refusal has to come from the type of
  // the file and not from its content.
  EXPECT_FALSE(InputScript::Load("/dev/zero", error)) << "an endless device is not read";
  EXPECT_EQ(error, "cannot read /dev/zero: an input script must be a regular file, not a character device");
}

// The huge word stands in turn where a time, a step name and a key name belong, so three different
// messages have to shorten what they quote.
TEST(InputScriptTest, AnErrorQuotesOnlyAnExcerptOfAHugeWord) {
  const std::string word(10'000'000, 'w');
  for (const std::string& text : {word + " quit", "1 " + word, "1 key down " + word}) {
    std::string error;
    EXPECT_FALSE(InputScript::Parse(text, error));
    // The word alone is ten million bytes; the message around it has to stay under 200.
    EXPECT_LT(error.size(), 200u);
    // An excerpt ends in three dots and the full length in bytes, so the reader can tell that the
    // word was cut.
    EXPECT_NE(error.find("wwww... (10000000 bytes)"), std::string::npos) << error;
  }
}

// The running times add up, so the checks fall at 0.45, 0.65, 1.1, 1.6 and 2.1 seconds, mostly
// between two steps. A step moved in the script can land on the other side of its check.
TEST(InputScriptTest, PlaysItsStepsAsInputAtTheirTimes) {
  engine::Harness h;
  engine::Transform* canvas = engine::ui::CreateCanvas("Canvas")->transform();
  engine::Button* play =
      engine::ui::CreateButton(canvas, "Play", engine::ui::RectDef::At({0.5f, 0.5f}, {400, 150}), "PLAY");
  int clicks = 0;
  play->onClick.AddListener([&clicks] { ++clicks; });
  engine::PointerArea* aim = engine::ui::CreatePointerArea(canvas, "Aim", engine::ui::RectDef::Fill());
  // The area fills the canvas and is created after the button, so without this it would lie on top
  // and take the click meant for Play.
  aim->transform()->SetAsFirstSibling();  // under the button
  int drags = 0;
  aim->onBeginDrag.AddListener([&drags] { ++drags; });

  std::string error;
  std::optional<InputScript> script = InputScript::Parse(
      "0.5 click Play\n"
      "1 key down \"left ctrl\"\n"
      "1.5 key up \"left ctrl\"\n"
      "1.6 drag Aim 100 100 300 120\n"
      "1.7 click Nothing\n"
      "2 quit\n",
      error);
  ASSERT_TRUE(script) << error;
  // The script is moved into the player and must not be read here afterwards.
  InputScriptPlayer::Start(std::move(*script));

  h.RunSeconds(0.45);
  EXPECT_EQ(clicks, 0) << "nothing before its time";
  h.RunSeconds(0.2);
  EXPECT_EQ(clicks, 1);
  h.RunSeconds(0.45);
  // The script presses a key, but the check asks for the button bound to it. This shows that
  // scripted keys pass through the input bindings like real ones.
  EXPECT_TRUE(engine::Input::GetButton("Fire1")) << "left ctrl holds fire";
  h.RunSeconds(0.5);
  EXPECT_FALSE(engine::Input::GetButton("Fire1"));
  EXPECT_FALSE(engine::Application::IsQuitRequested());
  h.RunSeconds(0.5);
  EXPECT_EQ(drags, 1);
  // "Nothing" matches no object. The step is reported once, with its own line, and is not tried
  // again; the quit on the next line still runs.
  EXPECT_EQ(h.log().Count("Input script line 5: nothing to click named 'Nothing'"), 1);
  EXPECT_TRUE(engine::Application::IsQuitRequested());
  // Neither the drag across Aim nor the failed click may reach the button, so the count stays at
  // the one from 0.5 seconds.
  EXPECT_EQ(clicks, 1);
}

TEST(InputScriptTest, HoldsAndReleasesNamedButtonsAndTakesScreenshotsThroughTheWindow) {
  engine::Harness h;
  std::string error;
  std::optional<InputScript> script = InputScript::Parse(
      "0.5 hold Fire1\n"
      "0.5 hold Jump\n"
      "1 release Fire1\n"
      "1.5 screenshot first.png\n"
      "2 release Jump\n",
      error);
  ASSERT_TRUE(script) << error;
  InputScriptPlayer* player = InputScriptPlayer::Start(std::move(*script));
  std::vector<std::string> saved;
  // Stands in for the window: it records the file name and writes nothing. Returning true is what
  // leads to the "saved" line in the log. It is set before the engine runs, well ahead of the
  // screenshot at 1.5 seconds.
  player->saveScreenshot = [&saved](const std::filesystem::path& file) {
    saved.push_back(file.string());
    return true;
  };

  h.RunSeconds(0.4);
  EXPECT_FALSE(engine::Input::GetButton("Fire1"));
  h.RunSeconds(0.2);
  EXPECT_TRUE(engine::Input::GetButton("Fire1"));
  EXPECT_TRUE(engine::Input::GetButton("Jump"));
  h.RunSeconds(0.5);
  EXPECT_FALSE(engine::Input::GetButton("Fire1"));
  EXPECT_TRUE(engine::Input::GetButton("Jump")) << "each button is released on its own";
  // At 1.1 seconds the screenshot step is not due yet.
  EXPECT_TRUE(saved.empty());
  h.RunSeconds(0.5);
  EXPECT_EQ(saved, std::vector<std::string>{"first.png"});
  EXPECT_EQ(h.log().Count("Input script line 4: screenshot saved to first.png"), 1);
  h.RunSeconds(0.5);
  EXPECT_FALSE(engine::Input::GetButton("Jump"));
}

TEST(InputScriptTest, AWaitHoldsTheStepsAfterItUntilTheObjectIsThere) {
  engine::Harness h;
  std::string error;
  std::optional<InputScript> script = InputScript::Parse(
      "0.5 wait Dialog\n"
      "1 hold Fire1\n"  // half a second after the dialog appears
      "1.5 release Fire1\n",
      error);
  ASSERT_TRUE(script) << error;
  InputScriptPlayer::Start(std::move(*script));
  // Three seconds is well past the written times of the hold and the release, so both are overdue
  // by the script's own clock.
  h.RunSeconds(3);
  EXPECT_FALSE(engine::Input::GetButton("Fire1")) << "held while there is no dialog";
  engine::GameObject::Create("Dialog");
  // One tenth of a second is enough to notice the dialog but too short for the hold, which is
  // still about 0.4 seconds away.
  h.RunSeconds(0.1);
  EXPECT_EQ(h.log().Count("Input script line 1: 'Dialog' is there"), 1);
  EXPECT_FALSE(engine::Input::GetButton("Fire1"));
  h.RunSeconds(0.5);
  EXPECT_TRUE(engine::Input::GetButton("Fire1")) << "the step keeps its distance to the wait";
  // This is about 4.1 seconds, just after the shifted release.
  h.RunSeconds(0.5);
  EXPECT_FALSE(engine::Input::GetButton("Fire1"));
}

// No saveScreenshot is set here, unlike in the test with the stub. The step then logs a warning
// instead of stopping the script, and the quit at 0.2 seconds is still reached.
TEST(InputScriptTest, AScreenshotWithoutAWindowWarnsAndTheRunGoesOn) {
  engine::Harness h;
  std::string error;
  std::optional<InputScript> script = InputScript::Parse("0.1 screenshot shot.png\n0.2 quit\n", error);
  ASSERT_TRUE(script) << error;
  InputScriptPlayer::Start(std::move(*script));
  h.RunSeconds(0.5);
  EXPECT_EQ(h.log().Count("Input script line 1: a screenshot needs a window; a headless run draws nothing"), 1);
  EXPECT_TRUE(engine::Application::IsQuitRequested());
}

}  // namespace
}  // namespace boatgame
