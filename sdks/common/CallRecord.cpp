/*
 * Turns recorded calls and their arguments into text and answers queries over the record by
 * scanning it in the order the calls were added. Name comparisons are exact, and the queries leave
 * the record unchanged.
 */
#include "sdks/common/CallRecord.h"

#include <charconv>
#include <cmath>

namespace sdks {

namespace {

template <class T>
std::string ShortestForm(T value) {
  // NaN and the infinities get fixed spellings here, so to_chars below sees finite values only.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buffer[64];
  // Without a format or precision, to_chars writes the fewest digits that read back to the same
  // value of type T, so 0.7f gives 0.7.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

std::string Call::ToString() const {
  std::string out = name + "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) out += ", ";
    out += args[i];
  }
  return out + ")";
}

std::string FormatArg(bool value) { return value ? "true" : "false"; }
std::string FormatArg(long long value) { return std::to_string(value); }
std::string FormatArg(unsigned long long value) { return std::to_string(value); }
std::string FormatArg(double value) { return ShortestForm(value); }
std::string FormatArg(float value) { return ShortestForm(value); }

int CallRecord::Count(std::string_view name) const {
  int n = 0;
  for (const Call& c : calls_)
    if (c.name == name) ++n;
  return n;
}

std::vector<Call> CallRecord::Named(std::string_view name) const {
  std::vector<Call> out;
  for (const Call& c : calls_)
    if (c.name == name) out.push_back(c);
  return out;
}

const Call* CallRecord::Last(std::string_view name) const {
  // Searches from the back, so the newest match wins. The pointer refers into the record and can
  // dangle once another call is added.
  for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
    if (it->name == name) return &*it;
  return nullptr;
}

std::vector<std::string> CallRecord::Names() const {
  std::vector<std::string> out;
  out.reserve(calls_.size());
  for (const Call& c : calls_) out.push_back(c.name);
  return out;
}

std::vector<std::string> CallRecord::Lines() const {
  std::vector<std::string> out;
  out.reserve(calls_.size());
  for (const Call& c : calls_) out.push_back(c.ToString());
  return out;
}

}  // namespace sdks
