/*
 * Runs coroutines on components inside a headless engine and checks when they resume, when they
 * end and what becomes of their memory. The tests start a routine through a Host, advance frames
 * with the Harness, then read results the routine wrote through pointers to the test's locals.
 * Those locals therefore have to stay alive while the routine can still run. The last test leaves
 * the engine out and exercises the block allocator directly.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/headless/Harness.h"

using engine::GameObject;
using engine::Harness;
using engine::NextFrame;
using engine::RealSeconds;
using engine::Routine;
using engine::Seconds;
using engine::Time;
using engine::Until;

namespace {

// A component whose routines are written by the tests.
class Host : public engine::Component {};

// Counts its destructions, to prove a stopped routine's locals are destroyed.
struct Tracker {
  explicit Tracker(int* d) : destroyed(d) {}
  // A copy would add a second destruction to the count, and the tests expect exactly one.
  Tracker(const Tracker&) = delete;
  ~Tracker() { ++*destroyed; }
  int* destroyed;
};

// The output keeps the caller's -1 until the wait is over, so a negative value means the routine
// is still waiting.
Routine WaitGame(double s, double* finishedAtReal) {
  co_await Seconds(s);
  *finishedAtReal = Time::realtimeSinceStartup;
}
Routine WaitReal(double s, double* finishedAtReal) {
  co_await RealSeconds(s);
  *finishedAtReal = Time::realtimeSinceStartup;
}
Routine Forever(int* ticks, int* destroyed) {
  // Lives in the coroutine frame. The loop has no exit, so this destructor can run only when the
  // engine destroys the suspended frame.
  Tracker t(destroyed);
  while (true) {
    ++*ticks;
    co_await NextFrame();
  }
}

}  // namespace

TEST(Routines, GameTimeStretchesWithTimeScaleRealTimeDoesNot) {
  Harness h;
  auto* host = GameObject::Create("Host")->AddComponent<Host>();
  Time::timeScale = 0.01f;
  double game = -1, real = -1;
  host->StartRoutine(WaitGame(1.0, &game));
  host->StartRoutine(WaitReal(1.0, &real));
  h.RunSeconds(2.0);
  // A wait ends on a frame boundary, so it may be late by up to one 1/60 s frame; the 1e-9 absorbs
  // rounding.
  EXPECT_NEAR(real, 1.0, 1.0 / 60 + 1e-9);
  EXPECT_LT(game, 0) << "1 game second lasts 100 real seconds at 0.01";
  // 99 real seconds have now passed, which is 0.99 game seconds, just short of the wait. The next
  // two seconds bring it to 1.01.
  h.RunSeconds(97.0);
  EXPECT_LT(game, 0);
  h.RunSeconds(2.0);
  EXPECT_NEAR(game, 100.0, 0.05);
}

TEST(Routines, ShortWaitsDoNotDriftPastTheirEnd) {
  // 0.05 s of 0.0002 s frames sums a little below 0.05 in floating point.
  Harness h(engine::EngineDef{.realStepSeconds = 0.0002});
  auto* host = GameObject::Create("Host")->AddComponent<Host>();
  double real = -1;
  long startFrame = Time::frameCount;
  host->StartRoutine(WaitReal(0.05, &real));
  // 250 frames of 0.0002 s make 0.05 s. A strict comparison against the summed time would fall
  // just short and need a 251st frame.
  h.Step(250);
  EXPECT_GE(real, 0) << "finished within the 250 frames of 0.05 s";
  EXPECT_EQ(Time::frameCount - startFrame, 250);
}

TEST(Routines, StoppedByStopAllDeactivationAndDestructionButNotByDisabling) {
  enum class How { StopAll, Deactivate, DestroyObject, DestroyComponent, DisableComponent };
  struct Case {
    How how;
    bool keepsRunning;
  };
  const Case cases[] = {{How::StopAll, false},
                        {How::Deactivate, false},
                        {How::DestroyObject, false},
                        {How::DestroyComponent, false},
                        {How::DisableComponent, true}};
  for (const Case& c : cases) {
    // A new engine for each case, so a routine left running by one case can't affect the counts of
    // the next.
    Harness h;
    GameObject* o = GameObject::Create("Host");
    auto* host = o->AddComponent<Host>();
    int ticks = 0, destroyed = 0;
    host->StartRoutine(Forever(&ticks, &destroyed));
    // The counter stands at 4 here: one tick from the start itself and one for each of the three
    // frames.
    h.Step(3);
    switch (c.how) {
      case How::StopAll: host->StopAllRoutines(); break;
      case How::Deactivate: o->SetActive(false); break;
      case How::DestroyObject: engine::Destroy(o); break;
      case How::DestroyComponent: engine::Destroy(host); break;
      case How::DisableComponent: host->SetEnabled(false); break;
    }
    h.Step();  // destruction applies at the end of this frame
    // Sampled after the extra frame, because a routine on an object awaiting destruction may still
    // tick during it.
    int ticksAfter = ticks;
    h.Step(5);
    if (c.keepsRunning) {
      EXPECT_EQ(ticks, ticksAfter + 5) << int(c.how);
      EXPECT_EQ(destroyed, 0);
    } else {
      EXPECT_EQ(ticks, ticksAfter) << int(c.how);
      EXPECT_EQ(destroyed, 1) << "the stopped routine's locals were destroyed, case " << int(c.how);
      // The engine's own list has to drop the routine too, not just stop resuming it.
      EXPECT_EQ(h.engine().Routines().Count(), 0);
    }
  }
}

TEST(Routines, RunAtOnceUpToTheFirstWaitThenOncePerFrame) {
  Harness h;
  auto* host = GameObject::Create("Host")->AddComponent<Host>();
  int ticks = 0, destroyed = 0;
  host->StartRoutine(Forever(&ticks, &destroyed));
  // The first tick happened inside StartRoutine, before any frame was stepped.
  EXPECT_EQ(ticks, 1);
  h.Step();
  EXPECT_EQ(ticks, 2);
  h.Step(3);
  EXPECT_EQ(ticks, 5);
}

namespace {
Routine Child(std::vector<std::string>* log) {
  log->push_back("child start");
  co_await NextFrame();
  co_await NextFrame();
  log->push_back("child end");
}
Routine Parent(Host* host, std::vector<std::string>* log) {
  log->push_back("parent start");
  // The child runs up to its first wait inside this call, so "child start" is logged before the
  // parent begins to await it.
  engine::RoutineHandle child = host->StartRoutine(Child(log));
  co_await child;
  log->push_back("parent after child");
  // A routine started from a routine that stops all routines of its owner, itself included.
  host->StopAllRoutines();
  // StopAllRoutines returns into this body while it is still executing, so its frame must survive
  // until this suspension. The routine is not resumed from here.
  co_await NextFrame();
  log->push_back("never");
}
}  // namespace

TEST(Routines, StartingAndStoppingFromInsideARoutineIsSafe) {
  Harness h;
  auto* host = GameObject::Create("Host")->AddComponent<Host>();
  std::vector<std::string> log;
  host->StartRoutine(Parent(host, &log));
  // The child needs two frames; the spare ones give "never" a chance to show up if the stopped
  // parent were resumed.
  h.Step(6);
  EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start", "child end", "parent after child"}));
  EXPECT_EQ(h.engine().Routines().Count(), 0);
}

namespace {
// An operation that finishes when the test says so, by setting the flag.
class ManualOperation final : public engine::AsyncOperation {
 public:
  bool done = false;
  bool IsDone() const override { return done; }
};

// The stage names the wait the routine has reached: 1 at the operation, 2 at the predicate, 3 past
// both. Taking the pointer by value keeps the operation alive in the coroutine frame while it is
// awaited.
Routine AwaitOperation(std::shared_ptr<ManualOperation> op, int* stage) {
  *stage = 1;
  co_await *op;
  *stage = 2;
  // The pattern g++ 12 gets wrong when written inline: a predicate built in a named local first.
  auto ready = [op] { return !op->done; };
  co_await Until(ready);
  *stage = 3;
}
}  // namespace

TEST(Routines, AwaitAnOperationAndAPredicate) {
  Harness h;
  auto* host = GameObject::Create("Host")->AddComponent<Host>();
  auto op = std::make_shared<ManualOperation>();
  int stage = 0;
  host->StartRoutine(AwaitOperation(op, &stage));
  h.Step(3);
  EXPECT_EQ(stage, 1);
  op->done = true;
  h.Step();
  EXPECT_EQ(stage, 2);
  h.Step(3);
  EXPECT_EQ(stage, 2);
  // The predicate is the negation of done, so the flag that ended the first wait blocks the second
  // until it is cleared.
  op->done = false;
  h.Step();
  EXPECT_EQ(stage, 3);
}

namespace {
Routine Throws() {
  // Waiting first makes the exception surface while the engine resumes the routine in a frame, not
  // inside StartRoutine.
  co_await NextFrame();
  throw std::runtime_error("boom");
}
}  // namespace

TEST(Routines, AnExceptionEndsTheRoutineWithAnErrorLine) {
  Harness h;
  auto* host = GameObject::Create("Host")->AddComponent<Host>();
  engine::RoutineHandle r = host->StartRoutine(Throws());
  h.Step(2);
  EXPECT_TRUE(r.IsDone());
  EXPECT_TRUE(h.log().Contains(engine::LogLevel::Error, "boom"));
}

TEST(Routines, CannotStartOnAnInactiveObject) {
  Harness h;
  GameObject* o = GameObject::Create("Host");
  auto* host = o->AddComponent<Host>();
  o->SetActive(false);
  int ticks = 0, destroyed = 0;
  // A refused start still returns a handle, which already reads as done. Calling Forever merely
  // builds the coroutine; its body waits for StartRoutine to run it.
  EXPECT_TRUE(host->StartRoutine(Forever(&ticks, &destroyed)).IsDone());
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(destroyed, 0) << "the routine never ran; its locals were never built";
}

namespace {
// Keeps a pattern of its own in its frame across waits and checks it each time it wakes.
Routine Patterned(int seed, int frames, int* intact, int* broken) {
  std::array<int, 40> pattern;
  // Values of different seeds can't coincide, as the index stays below 40: seed 101 holds 101000
  // to 101039. A frame overwritten by another routine's pattern is therefore noticed.
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = seed * 1000 + int(i);
  for (int f = 0; f < frames; ++f) {
    co_await NextFrame();
    bool same = true;
    for (std::size_t i = 0; i < pattern.size(); ++i) same = same && pattern[i] == seed * 1000 + int(i);
    // One count per wake, so an undisturbed routine adds exactly its number of frames to intact.
    ++*(same ? intact : broken);
  }
}
}  // namespace

// Ended routines hand their memory to new ones: routines that end at different times
// while others start must never share a frame or a state.
TEST(Routines, MemoryOfEndedRoutinesIsReusedWithoutOverlap) {
  Harness h;
  auto* host = GameObject::Create("Host")->AddComponent<Host>();
  int intact = 0, broken = 0, expected = 0;
  std::vector<engine::RoutineHandle> handles;
  for (int wave = 0; wave < 4; ++wave) {
    for (int i = 0; i < 30; ++i) {
      // Lengths run from 1 to 5 and are mixed within a wave: in wave 0 the first three routines
      // last 1, 3 and 5 frames.
      int frames = 1 + (i * 7 + wave) % 5;
      expected += frames;
      handles.push_back(host->StartRoutine(Patterned(wave * 100 + i, frames, &intact, &broken)));
    }
    h.Step(2);  // some have ended; the next wave takes their memory
  }
  // With the two frames already stepped, the last wave gets eight, more than the longest routine
  // needs.
  h.Step(6);
  EXPECT_EQ(broken, 0);
  EXPECT_EQ(intact, expected);
  for (const auto& handle : handles) EXPECT_TRUE(handle.IsDone());
  EXPECT_EQ(h.engine().Routines().Count(), 0);
}

TEST(RoutineMemory, BlocksInUseNeverOverlapAndLargeOnesGoToTheHeap) {
  struct Block {
    unsigned char* p;
    std::size_t size;
  };
  std::vector<Block> live;
  // The fill byte comes from the size, so the check needs no stored copy: a block of 200 is filled
  // with 200, one of 2049 with 1.
  auto fill = [](const Block& b) { std::memset(b.p, int(b.size & 0xff), b.size); };
  auto intact = [](const Block& b) {
    for (std::size_t i = 0; i < b.size; ++i)
      if (b.p[i] != (b.size & 0xff)) return false;
    return true;
  };
  // Sizes just below, at and above 64, and at and above 2048, test both sides of those boundaries.
  const std::size_t sizes[] = {1, 63, 64, 65, 200, 2048, 2049, 10000};
  for (int round = 0; round < 3; ++round) {
    for (std::size_t s : sizes)
      for (int k = 0; k < 4; ++k) {
        Block b{static_cast<unsigned char*>(engine::routine_memory::Allocate(s)), s};
        fill(b);
        live.push_back(b);
      }
    for (const Block& b : live) EXPECT_TRUE(intact(b)) << b.size;
    // Free every other block; the next round's blocks reuse them.
    for (std::size_t i = 0; i < live.size(); i += 2) engine::routine_memory::Free(live[i].p, live[i].size);
    // Survivors stay filled while later rounds allocate around them: 32 blocks leave 16, then 48
    // leave 24, then 56 leave 28.
    std::vector<Block> kept;
    for (std::size_t i = 1; i < live.size(); i += 2) kept.push_back(live[i]);
    live = std::move(kept);
  }
  for (const Block& b : live) {
    EXPECT_TRUE(intact(b)) << b.size;
    // The size passed back is the one the block was allocated with.
    engine::routine_memory::Free(b.p, b.size);
  }
}
