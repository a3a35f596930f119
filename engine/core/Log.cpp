/*
 * Sends each log line to stderr and then to the sinks in ascending id order, all kept in one
 * process-wide state made on first use. A thread-local pointer is checked first: while it is set,
 * lines pile up in that thread's hold and reach neither stderr nor sinks. LogCapture is itself a
 * sink.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <map>

namespace engine {

namespace {
struct LogState {
  std::map<int, Log::Sink> sinks;
  int nextId = 1;
  bool echo = true;
};
LogState& State() {
  static LogState state;
  return state;
}
thread_local std::vector<LogLine>* held = nullptr;
}  // namespace

std::string_view LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

std::string Excerpt(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  // With maxBytes 40 and a two-byte character at bytes 39 and 40, cut steps back from 40 to 39 and
  // the whole character is dropped.
  std::size_t cut = maxBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // a continuation byte
  return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}

namespace Log {
void Write(LogLevel level, std::string_view text) {
  if (held) {
    held->push_back({level, std::string(text)});
    return;
  }
  LogState& s = State();
  // %s needs a terminated string, which LogLevelName's literals are; text may not be, so its
  // length is passed.
  if (s.echo) std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level).data(), int(text.size()), text.data());
  // Copy: a sink may add or remove sinks while it runs.
  auto sinks = s.sinks;
  // A sink removed during this loop still gets the current line; one added starts with the next.
  for (auto& [id, sink] : sinks) sink(level, text);
}
void Info(std::string_view text) { Write(LogLevel::Info, text); }
void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Error(std::string_view text) { Write(LogLevel::Error, text); }
int AddSink(Sink sink) {
  int id = State().nextId++;
  State().sinks.emplace(id, std::move(sink));
  return id;
}
void RemoveSink(int id) { State().sinks.erase(id); }
void SetEchoToStderr(bool echo) { State().echo = echo; }

ThreadHold::ThreadHold() {
  held = &lines_;
}
ThreadHold::~ThreadHold() {
  // Held lines are not forwarded here: read lines() before the hold ends.
  held = nullptr;
}
}  // namespace Log

LogCapture::LogCapture()
    : sinkId_(Log::AddSink([this](LogLevel l, std::string_view t) { lines_.push_back({l, std::string(t)}); })) {}
LogCapture::~LogCapture() { Log::RemoveSink(sinkId_); }

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }
bool LogCapture::Contains(LogLevel level, std::string_view text) const {
  for (const auto& l : lines_)
    if (l.level == level && l.text.find(text) != std::string::npos) return true;
  return false;
}
int LogCapture::Count(std::string_view text) const {
  int n = 0;
  for (const auto& l : lines_)
    if (l.text.find(text) != std::string::npos) ++n;
  return n;
}

}  // namespace engine
