#pragma once
// What the stand-ins that run inside the engine share: a call log appended to a file in
// the data folder, and answers delivered on the main thread in a later frame. Both need
// a running engine (engine::Engine::Current()); main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sdks/common/CallRecord.h"

namespace sdks {

// Appends calls to `fileName` in the current engine's data folder, one JSON object a
// line: {"call": name, "args": [...]}. Text that is not UTF-8 is written with
// replacement characters. A file that cannot be written is warned about once (prefixed
// with `kitName`) and the call is still kept in memory by the caller's record.
class CallLog {
 public:
  CallLog(std::string kitName, std::string fileName) : kitName_(std::move(kitName)), fileName_(std::move(fileName)) {}
  void Append(const Call& call);
  void Reset() { failed_ = false; }

 private:
  std::string kitName_;
  std::string fileName_;
  bool failed_ = false;
};

// A stand-in's record of calls: each call kept in memory (what tests read) and appended
// to the kit's call log file.
class LoggedCalls {
 public:
  LoggedCalls(std::string kitName, std::string fileName) : log_(std::move(kitName), std::move(fileName)) {}
  template <class... Args>
  void Add(std::string name, const Args&... args) {
    record_.Add(std::move(name), args...);
    log_.Append(record_.Calls().back());
  }
  void AddCall(Call call) {
    record_.AddCall(std::move(call));
    log_.Append(record_.Calls().back());
  }
  const CallRecord& Record() const { return record_; }
  // A fresh process: no calls, and the log file may warn again.
  void Reset() {
    record_.Reset();
    log_.Reset();
  }

 private:
  CallRecord record_;
  CallLog log_;
};

// Answers of a stand-in: each runs on the main thread in a later frame, never inside
// the call that caused it. DropAll (a fresh process) makes every answer not yet
// delivered do nothing. Without a running engine an answer is dropped with a warning.
class Answers {
 public:
  explicit Answers(std::string kitName)
      : kitName_(std::move(kitName)), generation_(std::make_shared<std::uint64_t>(0)) {}
  // Answers still on their way when it goes are dropped.
  ~Answers() { DropAll(); }
  Answers(const Answers&) = delete;
  Answers& operator=(const Answers&) = delete;

  // In the next frame.
  void NextFrame(std::function<void()> deliver);
  // In the first frame after `seconds` of real time (unaffected by the time scale), and
  // never before the next frame.
  void AfterRealSeconds(double seconds, std::function<void()> deliver);
  void DropAll() { ++*generation_; }

 private:
  bool CanDeliver() const;
  std::string kitName_;
  // Shared with the waiting routines, which may outlive this object.
  std::shared_ptr<std::uint64_t> generation_;
};

}  // namespace sdks
