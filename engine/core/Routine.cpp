#include "engine/core/Routine.h"

#include <exception>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
// Floating-point sums of frame times drift below the exact wait (250 x 0.0002 < 0.05).
constexpr double kWaitEpsilon = 1e-6;

void Suspend(Routine::Handle h, WaitKind kind) {
  auto& p = h.promise();
  p.wait.kind = kind;
  p.wait.predicate = nullptr;
  p.wait.operation = nullptr;
  p.wait.routine.reset();
  p.suspendedFrame = Time::frameCount;
}
}  // namespace

void Routine::promise_type::unhandled_exception() noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("A routine stopped with an exception: ") + e.what());
  } catch (...) {
    Log::Error("A routine stopped with an unknown exception");
  }
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (h_) h_.destroy();
    h_ = o.h_;
    o.h_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (h_) h_.destroy();
}

// [SECTION] Awaitables

void NextFrame::await_suspend(Routine::Handle h) const noexcept { Suspend(h, WaitKind::NextFrame); }

void Seconds::await_suspend(Routine::Handle h) const noexcept {
  Suspend(h, WaitKind::GameTime);
  h.promise().wait.until = Time::time + seconds;
}

void RealSeconds::await_suspend(Routine::Handle h) const noexcept {
  Suspend(h, WaitKind::RealTime);
  h.promise().wait.until = Time::unscaledTime + seconds;
}

void Until::await_suspend(Routine::Handle h) noexcept {
  Suspend(h, WaitKind::Predicate);
  h.promise().wait.predicate = std::move(predicate);
}

void OperationAwaiter::await_suspend(Routine::Handle h) const noexcept {
  Suspend(h, WaitKind::Operation);
  h.promise().wait.operation = operation;
}

void RoutineAwaiter::await_suspend(Routine::Handle h) noexcept {
  Suspend(h, WaitKind::Routine);
  h.promise().wait.routine = std::move(routine);
}

// [SECTION] Scheduler

namespace {
bool IsReady(const RoutineState& s) {
  const auto& p = s.handle.promise();
  if (p.suspendedFrame == Time::frameCount) return false;
  const RoutineWait& w = p.wait;
  switch (w.kind) {
    case WaitKind::NextFrame: return true;
    case WaitKind::GameTime: return Time::time + kWaitEpsilon >= w.until;
    case WaitKind::RealTime: return Time::unscaledTime + kWaitEpsilon >= w.until;
    case WaitKind::Predicate: return !w.predicate || w.predicate();
    case WaitKind::Operation: return !w.operation || w.operation->IsDone();
    case WaitKind::Routine: return !w.routine || w.routine->done;
  }
  return true;
}
}  // namespace

RoutineHandle RoutineScheduler::Start(Routine routine, Component* owner) {
  auto s = std::make_shared<RoutineState>();
  s->handle = routine.Release();
  s->owner = owner;
  if (!s->handle) {
    s->done = true;
    return RoutineHandle(s);
  }
  if (owner) ++owner->routineCount_;
  routines_.push_back(s);
  Step(*s);
  return RoutineHandle(s);
}

void RoutineScheduler::Step(RoutineState& s) {
  s.running = true;
  s.handle.resume();
  s.running = false;
  if (s.cancelled || s.handle.done()) Finish(s);
}

void RoutineScheduler::Finish(RoutineState& s) {
  if (s.done) return;
  s.done = true;
  if (s.owner) --s.owner->routineCount_;
  s.owner = nullptr;
  auto h = s.handle;
  s.handle = {};
  h.destroy();  // runs the destructors of the routine's locals
}

void RoutineScheduler::Cancel(RoutineState& s) {
  if (s.done) return;
  if (s.running)
    s.cancelled = true;  // it ends when it next suspends
  else
    Finish(s);
}

void RoutineScheduler::ResumeReady() {
  ++walking_;
  const size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    std::shared_ptr<RoutineState> s = routines_[i];  // the vector may grow while it runs
    if (!s->done && !s->running && IsReady(*s)) Step(*s);
  }
  --walking_;
  Compact();
}

void RoutineScheduler::Stop(const RoutineHandle& h) {
  if (h.State()) Cancel(*h.State());
  Compact();
}

void RoutineScheduler::StopOwnedBy(Component* owner) {
  ++walking_;
  for (size_t i = 0; i < routines_.size(); ++i) {
    std::shared_ptr<RoutineState> s = routines_[i];
    if (s->owner == owner) Cancel(*s);
  }
  --walking_;
  Compact();
}

void RoutineScheduler::StopAll() {
  ++walking_;
  for (size_t i = 0; i < routines_.size(); ++i) {
    std::shared_ptr<RoutineState> s = routines_[i];
    Cancel(*s);
  }
  --walking_;
  Compact();
}

void RoutineScheduler::Compact() {
  if (walking_ == 0) std::erase_if(routines_, [](const auto& s) { return s->done; });
}

int RoutineScheduler::Count() const {
  int n = 0;
  for (const auto& s : routines_)
    if (!s->done) ++n;
  return n;
}

}  // namespace engine
