#pragma once
// The engine's log: information, warning and error lines, written to stderr and to
// every added sink. Tests read the lines through a LogCapture.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };
std::string_view LogLevelName(LogLevel level);

struct LogLine {
  LogLevel level;
  std::string text;
};

namespace Log {
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(LogLevel level, std::string_view text);

using Sink = std::function<void(LogLevel, std::string_view)>;
int AddSink(Sink sink);  // returns an id for RemoveSink
void RemoveSink(int id);
// Whether lines also go to stderr (on by default; quiet test runs turn it off).
void SetEchoToStderr(bool echo);

// While one lives, the lines its thread logs are kept in it instead of written (the log
// and its sinks belong to the main thread: work done on another thread reports through
// one). One per thread at a time.
class ThreadHold {
 public:
  ThreadHold();
  ~ThreadHold();
  ThreadHold(const ThreadHold&) = delete;
  ThreadHold& operator=(const ThreadHold&) = delete;
  const std::vector<LogLine>& lines() const { return lines_; }

 private:
  std::vector<LogLine> lines_;
};
}  // namespace Log

// Outside input quoted in a message, cut to its first `maxBytes` bytes (never inside a
// UTF-8 sequence) with "..." and the full length appended, so that a 10 MB word does not
// become a 10 MB log line.
std::string Excerpt(std::string_view text, std::size_t maxBytes = 40);

// The engine's one way to refuse a call: when the condition holds, log the message as an
// error and return from the calling function (with `value` in the _V form). The message
// says what to call instead, e.g. the deferred form of a call that cannot run now.
#define ENGINE_FAIL_COND_MSG(condition, message) \
  do {                                           \
    if (condition) [[unlikely]] {                \
      ::engine::Log::Error(message);             \
      return;                                    \
    }                                            \
  } while (false)
#define ENGINE_FAIL_COND_V_MSG(condition, value, message) \
  do {                                                    \
    if (condition) [[unlikely]] {                         \
      ::engine::Log::Error(message);                      \
      return value;                                       \
    }                                                     \
  } while (false)

// Records every log line while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& Lines() const { return lines_; }
  bool Contains(std::string_view text) const;                  // any line containing text
  bool Contains(LogLevel level, std::string_view text) const;  // same, at this level
  int Count(std::string_view text) const;                      // lines containing text
  void Clear() { lines_.clear(); }

 private:
  std::vector<LogLine> lines_;
  int sinkId_;
};

}  // namespace engine
