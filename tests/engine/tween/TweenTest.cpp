/*
 * Checks that tweens carry object properties to their targets over time, and that named sets of
 * tweens play as one. A test describes a Tween through chained calls, and Play starts it in the
 * shared TweenSystem and returns a handle that can kill or complete it. The harness then steps a
 * virtual clock and the test reads the property back from the object. Values set by Play or
 * Complete show at once, but end events arrive during a later step, so a test has to step before
 * it looks for them. The set tests reuse the same fixture with a panel that has a Show and a Hide.
 */
#include "engine/tween/Tween.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/headless/Harness.h"
#include "engine/tween/TweenSet.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"

using engine::Color;
using engine::Ease;
using engine::GameObject;
using engine::Tween;
using engine::TweenSet;
using engine::TweenSystem;
using engine::Vector2;
using engine::Vector3;

namespace {

// For values read part way. Values at the end of a tween are mostly compared exactly, since the
// target itself is to be written there.
constexpr float kTolerance = 1e-4f;

// The harness runs 60 frames a second on the virtual clock.
class TweenTest : public ::testing::Test {
 protected:
  // The time scale is static and outlives the fixture. Without the reset, a test that leaves it at
  // 0 would stop game time for the tests after it.
  ~TweenTest() override { engine::Time::timeScale = 1; }
  // Adding a half rounds to the nearest frame. Plain truncation could lose one when a product such
  // as 0.1 * 60 comes out just below 6.
  void Seconds(double s) { h.Step(int(s * 60 + 0.5)); }
  engine::Image* NewImage(const char* name = "Image") { return GameObject::Create(name)->AddComponent<engine::Image>(); }
  engine::Harness h;
};

TEST_F(TweenTest, EasingsPassThroughTheirKnownValues) {
  struct Case {
    Ease ease;
    const char* name;
    // The values follow from the curves: InCubic at 0.25 is 0.25^3 = 0.015625, and OutCubic is its
    // mirror, 1 - 0.75^3 = 0.578125.
    float at[5];  // t = 0, 0.25, 0.5, 0.75, 1
  };
  const Case cases[] = {
      {Ease::Linear, "Linear", {0, 0.25f, 0.5f, 0.75f, 1}},
      {Ease::InQuad, "InQuad", {0, 0.0625f, 0.25f, 0.5625f, 1}},
      {Ease::OutQuad, "OutQuad", {0, 0.4375f, 0.75f, 0.9375f, 1}},
      {Ease::InOutQuad, "InOutQuad", {0, 0.125f, 0.5f, 0.875f, 1}},
      {Ease::InCubic, "InCubic", {0, 0.015625f, 0.125f, 0.421875f, 1}},
      {Ease::OutCubic, "OutCubic", {0, 0.578125f, 0.875f, 0.984375f, 1}},
      {Ease::InOutCubic, "InOutCubic", {0, 0.0625f, 0.5f, 0.9375f, 1}},
      {Ease::OutBack, "OutBack", {0, 0.817410f, 1.087698f, 1.064137f, 1}},  // overshoots, then settles
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(engine::EaseName(c.ease), c.name);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(engine::Evaluate(c.ease, i * 0.25f), c.at[i], kTolerance) << "t = " << i * 0.25f;
    // Exact comparison, because input outside 0 to 1 must give the end values themselves, for
    // OutBack too, whose curve goes past 1 on the way.
    EXPECT_EQ(engine::Evaluate(c.ease, -0.5f), 0.0f) << "progress is clamped";
    EXPECT_EQ(engine::Evaluate(c.ease, 1.5f), 1.0f);
  }
}

TEST_F(TweenTest, EachPropertyMovesThroughTheFrameAndEndsExactly) {
  auto* parent = GameObject::Create("Parent");
  parent->transform()->SetPosition({100, 0, 0});
  auto* image = NewImage();
  image->color = {1, 1, 1, 0};
  image->SetFillAmount(0);
  auto* group = GameObject::Create("Group")->AddComponent<engine::CanvasGroup>();
  auto* child = GameObject::Create("Child");
  // Passing false keeps the local position, so the child sits at world x = 100 under its parent.
  // That is the start of the world position case, whose half way value is 50.
  child->transform()->SetParent(parent->transform(), false);
  auto* rect = engine::GetOrAddRect(GameObject::Create("Rect"));
  rect->SetAnchoredPosition({0, -200});

  // The cases share their targets and run one after another, so each starts from what the earlier
  // ones left. Those with From set their own start instead, as the colour case does after the
  // alpha case has changed the same image.
  struct Case {
    const char* name;
    Tween tween;
    std::function<float()> read;  // one coordinate of the property
    float half, end;
  };
  // Linear over one second: half way after 30 frames.
  const Case cases[] = {
      {"graphic alpha", Tween::Alpha(image, 1), [&] { return image->color.a; }, 0.5f, 1},
      {"canvas group alpha", Tween::Alpha(group, 0).From(1.0f), [&] { return group->alpha; }, 0.5f, 0},
      {"colour", Tween::ColorTo(image, {0, 0.5f, 1, 1}).From(Color{1, 1, 1, 1}), [&] { return image->color.r; }, 0.5f, 0},
      {"local position", Tween::LocalPosition(child->transform(), {0, 10, 0}), [&] { return child->transform()->localPosition().y; }, 5, 10},
      {"world position", Tween::Position(child->transform(), {0, 0, 0}), [&] { return child->transform()->position().x; }, 50, 0},
      {"local scale", Tween::LocalScale(child->transform(), {3, 3, 3}), [&] { return child->transform()->localScale().x; }, 2, 3},
      {"anchored position", Tween::AnchoredPosition(rect, {0, 0}), [&] { return rect->anchoredPosition().y; }, -100, 0},
      {"fill amount", Tween::FillAmount(image, 1), [&] { return image->fillAmount(); }, 0.5f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The table is const and the calls below change the tween in place, so each case plays a copy.
    Tween tween = c.tween;
    tween.Over(1).Using(Ease::Linear);
    auto handle = tween.Play();
    EXPECT_TRUE(handle.IsActive());
    Seconds(0.5);
    EXPECT_NEAR(c.read(), c.half, kTolerance);
    Seconds(0.5);
    EXPECT_EQ(c.read(), c.end);
    EXPECT_FALSE(handle.IsActive());
  }
  // The target was given in world space, so under a parent at x = 100 the child's local x had to
  // end at -100.
  EXPECT_EQ(child->transform()->position().x, 0.0f) << "the world position was reached under the parent";
  EXPECT_EQ(TweenSystem::Get().ActiveCount(), 0);
}

TEST_F(TweenTest, RealTimeTweensRunThroughAPauseAndGameTimeOnesCrawl) {
  auto* fader = NewImage("Fader");
  auto* bar = NewImage("Bar");
  fader->color.a = 0;
  bar->SetFillAmount(0);
  int fadeEnds = 0;
  Tween::Alpha(fader, 1).Over(1).Using(Ease::Linear).InRealTime().OnComplete([&] { ++fadeEnds; }).Play();
  Tween::FillAmount(bar, 1).Over(1).Using(Ease::Linear).Play();
  // Set after both tweens have started, so the scale is seen to be read while they run. Half a
  // second of real time is then 0.5 * 0.01 = 0.005 s of game time, which is the bar's fill on its
  // linear 1 s tween.
  engine::Time::timeScale = 0.01f;  // the game's pause
  Seconds(0.5);
  EXPECT_NEAR(fader->color.a, 0.5f, kTolerance);
  EXPECT_NEAR(bar->fillAmount(), 0.005f, kTolerance);
  Seconds(0.5);
  EXPECT_EQ(fader->color.a, 1.0f);
  EXPECT_EQ(fadeEnds, 1);
  EXPECT_NEAR(bar->fillAmount(), 0.01f, kTolerance);
  // At zero scale the 60 frames of the next second add no game time, so the fill keeps the 0.01 it
  // had.
  engine::Time::timeScale = 0;
  Seconds(1);
  EXPECT_NEAR(bar->fillAmount(), 0.01f, kTolerance) << "stopped game time stops it";
}

TEST_F(TweenTest, TheEndEventComesOnceAndNeverForAKill) {
  auto* image = NewImage();
  std::vector<std::string> ends;
  auto ran = Tween::FillAmount(image, 0).Over(0.5f).OnComplete([&] { ends.push_back("ran"); }).Play();
  auto killed = Tween::LocalScale(image->transform(), {2, 2, 2}).Over(0.5f).OnComplete([&] { ends.push_back("killed"); }).Play();
  // At 5 s this tween could not end within the test by itself, so its event can come only from the
  // Complete call.
  auto completed = Tween::Alpha(image, 0).Over(5).OnComplete([&] { ends.push_back("completed"); }).Play();
  // One frame of progress before the kill, so that the scale is already off its start and the last
  // two checks can tell a stop from a reset or a jump to the end.
  h.Step();
  killed.Kill();
  // Writes the end value immediately but leaves the event to the next step. That is why
  // \"completed\" precedes \"ran\", whose tween needs its full half second.
  completed.Complete();
  EXPECT_EQ(image->color.a, 0.0f) << "Complete jumps to the end at once";
  EXPECT_TRUE(ends.empty()) << "end events come in the animation phase";
  Seconds(2);
  EXPECT_EQ(ends, (std::vector<std::string>{"completed", "ran"}));
  EXPECT_FALSE(ran.IsActive());
  EXPECT_FALSE(killed.IsActive());
  // Both handles are spent, so neither call may change the scale or add a second event.
  killed.Kill();  // a spent handle is harmless
  completed.Complete();
  engine::TweenHandle empty;
  EXPECT_FALSE(empty.IsActive());
  empty.Kill();
  Seconds(1);
  EXPECT_EQ(ends.size(), 2u);
  float scale = image->transform()->localScale().x;
  EXPECT_GT(scale, 1.0f);
  EXPECT_LT(scale, 2.0f) << "a killed tween stays where it was";
}

TEST_F(TweenTest, ATargetDestroyedMidTweenEndsItWithoutItsEvent) {
  auto* whole = NewImage("Whole");
  auto* part = NewImage("Part");
  int ends = 0;
  auto onWhole = Tween::LocalPosition(whole->transform(), {0, 100, 0}).Over(1).OnComplete([&] { ++ends; }).Play();
  auto onPart = Tween::Alpha(part, 0).Over(1).OnComplete([&] { ++ends; }).Play();
  // This tween targets the transform and not the image, so it outlives the image component that is
  // destroyed on the same object.
  auto onPartObject = Tween::LocalScale(part->transform(), {2, 2, 2}).Over(1).OnComplete([&] { ++ends; }).Play();
  Seconds(0.5);
  // Taken while the component still exists. After the destruction the object is reached through
  // this reference, because part can no longer be used to get to it.
  engine::Ref<GameObject> partObject(part->gameObject());
  engine::Destroy(whole->gameObject());
  engine::Destroy(part);  // the component alone: its object lives on
  // The handles are checked after a frame, which gives the destruction and the tween system time
  // to take effect.
  h.Step();
  EXPECT_FALSE(onWhole.IsActive());
  EXPECT_FALSE(onPart.IsActive());
  EXPECT_TRUE(onPartObject.IsActive());
  Seconds(1);
  EXPECT_EQ(ends, 1) << "only the tween whose target lived";
  ASSERT_TRUE(partObject);
  EXPECT_EQ(partObject->transform()->localScale().x, 2.0f);
  EXPECT_EQ(TweenSystem::Get().ActiveCount(), 0);
}

TEST_F(TweenTest, DelayStartsFromTheValueAtItsEndAndZeroDurationJumps) {
  auto* image = NewImage();
  image->color.a = 1;
  auto delayed = Tween::Alpha(image, 0).Delay(0.5f).Over(0.5f).Using(Ease::Linear).Play();
  Seconds(0.25);
  EXPECT_TRUE(delayed.IsActive()) << "waiting counts as running";
  EXPECT_EQ(image->color.a, 1.0f);
  // The start is read when the delay ends, not at Play. From 0.5 the half way value is 0.25, as
  // checked below, whereas a start of 1 read at Play would give 0.5 there.
  image->color.a = 0.5f;  // moved by the game while the tween waits
  Seconds(0.25);
  EXPECT_NEAR(image->color.a, 0.5f, kTolerance);
  Seconds(0.25);
  EXPECT_NEAR(image->color.a, 0.25f, kTolerance);
  Seconds(0.25);
  EXPECT_EQ(image->color.a, 0.0f);

  int ends = 0;
  // With no duration the value is set inside Play itself, but the event still waits for the next
  // step like that of any other tween.
  Tween::FillAmount(image, 0.25f).Over(0).OnComplete([&] { ++ends; }).Play();
  EXPECT_EQ(image->fillAmount(), 0.25f) << "at once";
  h.Step();
  EXPECT_EQ(ends, 1);
}

TEST_F(TweenTest, ANewTweenOfTheSamePropertyReplacesTheRunningOneAndSlotsAreReused) {
  auto* image = NewImage();
  int firstEnds = 0, chained = 0;
  auto first = Tween::Alpha(image, 0).Over(1).OnComplete([&] { ++firstEnds; }).Play();
  auto other = Tween::FillAmount(image, 0).Over(1).Play();
  Seconds(0.5);
  // Same target and same property as the first tween, which is therefore dropped at this Play
  // without its event. The fill tween on the same image is a different property and keeps running.
  Tween::Alpha(image, 1).Over(0.5f).OnComplete([&] {
    // Chained from the end event: plays at once.
    Tween::Alpha(image, 0.25f).Over(0.5f).OnComplete([&] { ++chained; }).Play();
  }).Play();
  EXPECT_FALSE(first.IsActive());
  EXPECT_TRUE(other.IsActive()) << "another property of the same target runs on";
  // Covers the 0.5 s of the replacement and the 0.5 s of the tween that its end event starts, with
  // time to spare.
  Seconds(1.5);
  EXPECT_EQ(firstEnds, 0);
  EXPECT_EQ(chained, 1);
  EXPECT_EQ(image->color.a, 0.25f);

  // The baseline is taken after two tweens have run side by side, which is as many as the loop
  // below has at a time.
  const int slots = TweenSystem::Get().SlotCount();
  for (int i = 0; i < 20; ++i) {
    Tween::Alpha(image, float(i % 2)).Over(0.1f).Play();
    Tween::FillAmount(image, float(i % 2)).Over(0.1f).Play();
    // Twice the tweens' duration, so both have ended before the next pair asks for slots. Were
    // slots not reused, 40 more tweens would make the count grow.
    Seconds(0.2);
  }
  EXPECT_EQ(TweenSystem::Get().SlotCount(), slots) << "finished tweens leave their slots to the next";
}

TEST_F(TweenTest, KillTweensOfStopsOrFinishesEveryTweenOnAnObject) {
  auto* a = NewImage("A");
  auto* b = NewImage("B");
  std::vector<std::string> ends;
  Tween::Alpha(a, 0).Over(1).OnComplete([&] { ends.push_back("a alpha"); }).Play();
  Tween::LocalScale(a->transform(), {0, 0, 0}).Over(1).OnComplete([&] { ends.push_back("a scale"); }).Play();
  Tween::Alpha(b, 0).Over(1).OnComplete([&] { ends.push_back("b alpha"); }).Play();
  Tween::FillAmount(b, 0).Over(1).OnComplete([&] { ends.push_back("b fill"); }).Play();
  h.Step();
  TweenSystem::Get().KillTweensOf(a->gameObject());
  // The second argument makes the call finish the tweens: values jump to their ends at once and
  // the events follow in the next step, in the order the tweens were played. Without it, as for
  // the first object, they stop with no event.
  TweenSystem::Get().KillTweensOf(b->gameObject(), true);
  EXPECT_EQ(b->color.a, 0.0f);
  EXPECT_EQ(b->fillAmount(), 0.0f);
  h.Step();
  EXPECT_EQ(ends, (std::vector<std::string>{"b alpha", "b fill"}));
  EXPECT_EQ(TweenSystem::Get().ActiveCount(), 0);
}

// [SECTION] Named sets

class TweenSetTest : public TweenTest {
 protected:
  TweenSetTest() {
    panel = GameObject::Create("Dialog");
    group = panel->AddComponent<engine::CanvasGroup>();
    sets = panel->AddComponent<TweenSet>();
    // Adding under a name already in use extends that set, so Show has two tweens, of 0.3 s and
    // 0.5 s. Hide has no From and moves only the alpha, so it leaves from wherever the group is
    // and does not touch the scale.
    sets->Add("Show", Tween::Alpha(group, 1).From(0.0f).Over(0.3f).InRealTime())
        .Add("Show", Tween::LocalScale(panel->transform(), {1, 1, 1}).From(Vector3{0.8f, 0.8f, 0.8f}).Over(0.5f).Using(Ease::OutBack).InRealTime())
        .Add("Hide", Tween::Alpha(group, 0).Over(0.2f).InRealTime());
    sets->onFinished.Add(engine::Delegate<const std::string&>(this, [this](const std::string& n) { finished.push_back(n); }));
  }
  GameObject* panel;
  engine::CanvasGroup* group;
  TweenSet* sets;
  // Names of the sets that reported their end, in order. A set that is interrupted leaves no
  // entry.
  std::vector<std::string> finished;
};

TEST_F(TweenSetTest, ANamedSetRunsItsTweensTogetherAndReportsItsEndOnce) {
  ASSERT_TRUE(sets->Play("Show"));
  // Read with no step in between, so the panel cannot show for a frame with its old values.
  EXPECT_EQ(group->alpha, 0.0f) << "the start values apply at once";
  EXPECT_FLOAT_EQ(panel->transform()->localScale().x, 0.8f);
  EXPECT_TRUE(sets->IsPlaying());
  // Between the ends of the two tweens: the alpha is done at 0.3 s, and the scale is at 0.8 of its
  // way, where OutBack gives about 1.05 and so a scale of 0.8 + 0.2 * 1.05 = 1.01.
  Seconds(0.4);
  EXPECT_EQ(group->alpha, 1.0f);
  EXPECT_TRUE(finished.empty()) << "the scale is still moving";
  EXPECT_GT(panel->transform()->localScale().x, 1.0f) << "OutBack overshoots";
  Seconds(0.2);
  EXPECT_EQ(finished, std::vector<std::string>{"Show"});
  EXPECT_FALSE(sets->IsPlaying());
  EXPECT_EQ(panel->transform()->localScale().x, 1.0f);
  Seconds(1);
  EXPECT_EQ(finished.size(), 1u);

  // Hide during a Show: the Show never ends, the Hide does, from where the Show left off.
  sets->Play("Show");
  Seconds(0.1);
  float midway = group->alpha;
  // Starting another set stops all tweens of the running one, even the scale, which Hide has no
  // tween for.
  sets->Play("Hide");
  EXPECT_EQ(sets->current(), "Hide");
  h.Step();
  EXPECT_LT(group->alpha, midway);
  Seconds(1);
  EXPECT_EQ(finished, (std::vector<std::string>{"Show", "Hide"}));
  EXPECT_EQ(group->alpha, 0.0f);
  float scale = panel->transform()->localScale().x;
  // The scale was stopped 0.1 s into its 0.5 s. OutBack gives about 0.71 there, so it stays near
  // 0.8 + 0.2 * 0.71 = 0.94.
  EXPECT_GT(scale, 0.8f);
  EXPECT_LT(scale, 1.0f) << "the Show's scale was stopped where it was";
}

TEST_F(TweenSetTest, AnUnknownNameIsRefusedAndADestroyedSetEndsQuietly) {
  // Play reports an unknown name by returning false and logging an error that names both the
  // object and the set, so a misspelt name can be traced.
  EXPECT_FALSE(sets->Play("Wobble"));
  EXPECT_TRUE(h.log().Contains(engine::LogLevel::Error, "TweenSet on \"Dialog\" has no set named \"Wobble\""));
  EXPECT_TRUE(sets->Has("Hide"));
  EXPECT_FALSE(sets->Has("Wobble"));

  sets->Play("Show");
  Seconds(0.1);
  // The targets are still alive, so these tweens end because of the set that played them and not
  // for lack of a target. The alpha stays where it was, and no end is reported.
  engine::Destroy(sets);  // the set goes, its targets stay
  h.Step();
  EXPECT_EQ(TweenSystem::Get().ActiveCount(), 0);
  float alpha = group->alpha;
  Seconds(1);
  EXPECT_EQ(group->alpha, alpha);
  EXPECT_TRUE(finished.empty());
}

}  // namespace
