#pragma once
// Routines: C++20 coroutines stepped once per frame by the engine, after OnUpdate.
//
//   Routine Blink() { while (true) { co_await Seconds(0.5); Toggle(); } }
//   StartRoutine(Blink());
//
// A routine runs at once up to its first co_await and is then resumed by the engine,
// never in the frame it suspended in. Waits: Seconds (game time, stretched by
// Time::timeScale), RealSeconds, NextFrame, Until(predicate), any AsyncOperation
// (a web request, a background scene load) and another routine's RoutineHandle.
//
// Hazards of g++ 12 (caught by AddressSanitizer): never co_await inside ?: with a
// class-type result, and never build a capturing lambda or an owning temporary in the
// co_await expression itself; put it in a named local first. Routine parameters are
// copied into the routine: pass state by value, not by reference.
#include <coroutine>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Component;

// Something that completes in a later frame.
class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  virtual bool IsDone() const = 0;
  virtual float Progress() const { return IsDone() ? 1.0f : 0.0f; }
};

struct RoutineState;

// Memory of routine frames and states, kept per thread in lists by size and handed out
// again, so starting a routine in the frame's steady state needs no heap allocation.
// Blocks over 2 KiB go to the heap as usual.
namespace routine_memory {
void* Allocate(std::size_t size);
void Free(void* block, std::size_t size) noexcept;
}  // namespace routine_memory

enum class WaitKind { NextFrame, GameTime, RealTime, Predicate, Operation, Routine };

struct RoutineWait {
  WaitKind kind = WaitKind::NextFrame;
  double until = 0;
  std::function<bool()> predicate;
  const AsyncOperation* operation = nullptr;
  std::shared_ptr<const RoutineState> routine;
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    long suspendedFrame = -1;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;  // logs the error; the routine ends
    static void* operator new(std::size_t size) { return routine_memory::Allocate(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { routine_memory::Free(frame, size); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  Handle Release() {
    Handle h = h_;
    h_ = {};
    return h;
  }

 private:
  explicit Routine(Handle h) : h_(h) {}
  Handle h_;
};

struct RoutineState {
  Routine::Handle handle;
  Component* owner = nullptr;  // null for routines the engine owns
  bool done = false;
  bool running = false;
  bool cancelled = false;
};

// Refers to a started routine; done once it ended or was stopped. co_await-able.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::shared_ptr<RoutineState> s) : state_(std::move(s)) {}
  bool IsDone() const { return !state_ || state_->done; }
  const std::shared_ptr<RoutineState>& State() const { return state_; }
  bool operator==(const RoutineHandle& o) const { return state_ == o.state_; }

 private:
  std::shared_ptr<RoutineState> state_;
};

// [SECTION] Awaitables. Each has a user-declared constructor (see the g++ note above).

struct NextFrame {
  NextFrame() {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Game seconds: 1 s lasts 100 real seconds at time scale 0.01.
struct Seconds {
  explicit Seconds(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
  double seconds;
};

// Real seconds, whatever the time scale.
struct RealSeconds {
  explicit RealSeconds(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
  double seconds;
};

// Resumes in the first frame in which the predicate holds (checked once per frame).
struct Until {
  explicit Until(std::function<bool()> p) : predicate(std::move(p)) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept;
  void await_resume() const noexcept {}
  std::function<bool()> predicate;
};

struct OperationAwaiter {
  explicit OperationAwaiter(const AsyncOperation* op) : operation(op) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
  const AsyncOperation* operation;
};
// `co_await *request;` The operation must outlive the wait: keep it in a named local.
inline OperationAwaiter operator co_await(const AsyncOperation& op) { return OperationAwaiter(&op); }

struct RoutineAwaiter {
  explicit RoutineAwaiter(std::shared_ptr<const RoutineState> s) : routine(std::move(s)) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept;
  void await_resume() const noexcept {}
  std::shared_ptr<const RoutineState> routine;
};
inline RoutineAwaiter operator co_await(const RoutineHandle& r) { return RoutineAwaiter(r.State()); }

// [SECTION] Scheduler

class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;
  ~RoutineScheduler() { StopAll(); }

  // Runs the routine up to its first wait; owner may be null (engine-owned).
  RoutineHandle Start(Routine routine, Component* owner);
  // The frame's resume phase: every routine whose wait is over resumes once.
  void ResumeReady();
  void Stop(const RoutineHandle& h);
  void StopOwnedBy(Component* owner);
  void StopAll();
  int Count() const;  // routines that have not ended

 private:
  void Step(RoutineState& s);
  void Cancel(RoutineState& s);
  void Finish(RoutineState& s);
  void Compact();
  std::vector<std::shared_ptr<RoutineState>> routines_;
  int walking_ = 0;
};

}  // namespace engine
