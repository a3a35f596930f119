/*
 * Turns coroutines into per-frame tasks. A co_await stores its wait condition in the coroutine's
 * promise, ResumeReady tests that condition against Time once a frame, and Step resumes those that
 * are due and has Finish destroy the ended ones. Cancelling goes through the same Finish, at once
 * for a suspended routine and after its next suspension for a running one. Coroutine frames and
 * their shared states come from per-thread free lists.
 */
#include "engine/core/Routine.h"

#include <algorithm>
#include <exception>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ROUTINE_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ROUTINE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ROUTINE_POISON(p, n) ((void)(p), (void)(n))
#define ROUTINE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
// Floating-point sums of frame times drift below the exact wait (250 x 0.0002 < 0.05).
constexpr double kWaitEpsilon = 1e-6;

// Clears whatever the previous wait held, so each awaiter must call this first and fill in its own
// field afterwards. The frame stamp is what IsReady uses to refuse a resume in the same frame.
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
    // Rethrows the exception in flight so the handlers can tell its type. Returning normally then
    // takes the coroutine to its final suspend point, where Step sees it as done.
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

// [SECTION] Routine memory

namespace {
constexpr std::size_t kSizeStep = 64;
constexpr std::size_t kSizeClasses = 32;      // blocks of 64 B to 2 KiB are kept
constexpr std::size_t kKeptPerClass = 1024;   // kept per size; more than the game runs at once

struct FreeBlock {
  FreeBlock* next;
};

// Freed blocks of one thread by size class. A freed block stays poisoned for
// AddressSanitizer but for its link, so a use after the end of a routine is still caught.
struct BlockLists {
  FreeBlock* heads[kSizeClasses] = {};
  std::size_t counts[kSizeClasses] = {};
  ~BlockLists();
};
// A plain bool has no destructor, so it can still be read during thread exit after t_lists has
// been destroyed.
thread_local bool t_listsGone = false;  // once the thread's lists are gone, blocks go back to the heap
thread_local BlockLists t_lists;

BlockLists::~BlockLists() {
  t_listsGone = true;
  for (std::size_t c = 0; c < kSizeClasses; ++c)
    for (FreeBlock* b = heads[c]; b;) {
      // The link lives inside the block, so it is read before the block is deleted.
      FreeBlock* next = b->next;
      ROUTINE_UNPOISON(b, (c + 1) * kSizeStep);
      ::operator delete(b);
      b = next;
    }
}

// Sizes 1 to 64 give class 0, 65 gives 1 and 2048 gives 31; 2049 gives 32, which is past the last
// list. Zero counts as one, which keeps the subtraction from wrapping.
std::size_t SizeClass(std::size_t size) { return (std::max<std::size_t>(size, 1) - 1) / kSizeStep; }
}  // namespace

void* routine_memory::Allocate(std::size_t size) {
  std::size_t c = SizeClass(size);
  if (c >= kSizeClasses || t_listsGone) return ::operator new(size);
  BlockLists& lists = t_lists;
  if (FreeBlock* b = lists.heads[c]) {
    ROUTINE_UNPOISON(b, (c + 1) * kSizeStep);
    lists.heads[c] = b->next;
    --lists.counts[c];
    return b;
  }
  // Rounded up to the full class size, so the block can later serve any request of its class: 200
  // bytes is class 3 and gets 256.
  return ::operator new((c + 1) * kSizeStep);
}

// The size must be the one passed to Allocate, since the block carries no header and its class is
// worked out again from it.
void routine_memory::Free(void* block, std::size_t size) noexcept {
  if (!block) return;
  std::size_t c = SizeClass(size);
  if (c >= kSizeClasses) return ::operator delete(block);
  // The flag is tested first because the lists must not be touched once destroyed.
  if (t_listsGone || t_lists.counts[c] == kKeptPerClass) return ::operator delete(block);
  BlockLists& lists = t_lists;
  auto* b = static_cast<FreeBlock*>(block);
  b->next = lists.heads[c];
  lists.heads[c] = b;
  ++lists.counts[c];
  ROUTINE_POISON(reinterpret_cast<char*>(b) + sizeof(FreeBlock), (c + 1) * kSizeStep - sizeof(FreeBlock));
}

namespace {
// Places a routine's shared state in routine memory.
template <class T>
struct RoutineAllocator {
  using value_type = T;
  RoutineAllocator() = default;
  template <class U>
  RoutineAllocator(const RoutineAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(routine_memory::Allocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { routine_memory::Free(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const RoutineAllocator<U>&) const { return true; }
};
}  // namespace

// [SECTION] Awaitables

void NextFrame::await_suspend(Routine::Handle h) const noexcept { Suspend(h, WaitKind::NextFrame); }

void Seconds::await_suspend(Routine::Handle h) const noexcept {
  Suspend(h, WaitKind::GameTime);
  // Counted from the start of the current frame: at time 10.0 a wait of 0.5 ends in the first
  // later frame whose time reaches 10.5, less the epsilon.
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
  // The shared pointer keeps the awaited state readable even after the scheduler has dropped it.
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
    // An empty predicate counts as met, since calling an empty std::function would throw.
    case WaitKind::Predicate: return !w.predicate || w.predicate();
    case WaitKind::Operation: return !w.operation || w.operation->IsDone();
    case WaitKind::Routine: return !w.routine || w.routine->done;
  }
  return true;
}
}  // namespace

RoutineHandle RoutineScheduler::Start(Routine routine, Component* owner) {
  auto s = std::allocate_shared<RoutineState>(RoutineAllocator<RoutineState>());
  s->handle = routine.Release();
  s->owner = owner;
  if (!s->handle) {
    s->done = true;
    return RoutineHandle(s);
  }
  // Counted before the first step, because a routine that never waits finishes inside Step and
  // Finish takes the count down again.
  if (owner) ++owner->routineCount_;
  routines_.push_back(s);
  Step(*s);
  return RoutineHandle(s);
}

void RoutineScheduler::Step(RoutineState& s) {
  // While this is set, Cancel only leaves a flag, as a coroutine may be destroyed only while
  // suspended.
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
  // The state is already marked done and its handle cleared before the frame is destroyed, so a
  // local's destructor that stops this routine again finds nothing left to do.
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
  // A counter rather than a flag, since a resumed routine may call StopOwnedBy or StopAll. Compact
  // does nothing until the outermost walk ends, so indexes stay valid.
  ++walking_;
  // Routines started during the walk lie beyond this size and have already run to their first
  // wait.
  const size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    const RoutineState& waiting = *routines_[i];
    if (waiting.done || waiting.running || !IsReady(waiting)) continue;
    // Held while it runs: the vector may grow meanwhile. Only the routines that resume take
    // a reference (a shared count's atomic increment and decrement, every routine every frame).
    std::shared_ptr<RoutineState> s = routines_[i];
    Step(*s);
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
  // The size is read again on each turn, so routines added by destructors during the walk are
  // visited too.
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
