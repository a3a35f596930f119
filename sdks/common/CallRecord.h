#pragma once
// CallRecord: what the game asked of an SDK stand-in, in order. Each call keeps its name
// and its arguments as text, in the order the SDK's call takes them; tests read the
// record (tests/support/CallMatchers.h) instead of log lines. Main thread only.
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace sdks {

struct Call {
  std::string name;
  std::vector<std::string> args;

  bool operator==(const Call&) const = default;
  // "Name(a, b)"; "Name()" without arguments.
  std::string ToString() const;
};

// One argument as text: true/false, integers in decimal, floating point numbers in
// their shortest exact form ("0.5", "30", "0.01"), text as it is.
std::string FormatArg(bool value);
std::string FormatArg(long long value);
std::string FormatArg(unsigned long long value);
std::string FormatArg(double value);
inline std::string FormatArg(std::string_view value) { return std::string(value); }
inline std::string FormatArg(const char* value) { return value ? std::string(value) : std::string(); }
inline std::string FormatArg(const std::string& value) { return value; }
template <std::signed_integral T>
  requires(!std::same_as<T, bool>)
std::string FormatArg(T value) {
  return FormatArg(static_cast<long long>(value));
}
template <std::unsigned_integral T>
  requires(!std::same_as<T, bool>)
std::string FormatArg(T value) {
  return FormatArg(static_cast<unsigned long long>(value));
}
// A float keeps its own shortest form (0.7f is "0.7", not "0.699999988079071").
std::string FormatArg(float value);

class CallRecord {
 public:
  // Records one call; each argument goes through FormatArg.
  template <class... Args>
  void Add(std::string name, const Args&... args) {
    calls_.push_back(Call{std::move(name), {FormatArg(args)...}});
  }
  void AddCall(Call call) { calls_.push_back(std::move(call)); }

  const std::vector<Call>& Calls() const { return calls_; }
  std::size_t size() const { return calls_.size(); }
  bool empty() const { return calls_.empty(); }
  const Call& operator[](std::size_t i) const { return calls_.at(i); }
  // Forgets every call (a fresh process, for tests).
  void Reset() { calls_.clear(); }

  // [SECTION] Queries
  int Count(std::string_view name) const;
  bool Has(std::string_view name) const { return Count(name) > 0; }
  // The calls of one name, in order.
  std::vector<Call> Named(std::string_view name) const;
  // The last call of that name, or null.
  const Call* Last(std::string_view name) const;
  std::vector<std::string> Names() const;
  // Every call as "Name(a, b)", in order.
  std::vector<std::string> Lines() const;

 private:
  std::vector<Call> calls_;
};

}  // namespace sdks
