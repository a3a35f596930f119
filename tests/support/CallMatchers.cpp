/*
 * Compares a record of SDK calls with what a test expects and builds the failure text. The exact
 * check compares the whole list, while the two inclusion checks share one forward walk that
 * differs just in how two items are compared. A failed check ends its message with the same
 * listing of the record, so the reader can see what was called instead.
 */
#include "tests/support/CallMatchers.h"

#include <sstream>

namespace sdks {
// It sits in the namespace of Call because gtest finds PrintTo through the argument's own
// namespace.
void PrintTo(const Call& call, std::ostream* os) { *os << call.ToString(); }
}  // namespace sdks

namespace testsupport {

namespace {

// The text opens with a line break so that it can be appended straight to a message.
std::string Listing(const sdks::CallRecord& record) {
  if (record.empty()) return "\n  the record is empty";
  std::ostringstream out;
  out << "\n  the record holds:";
  for (std::size_t i = 0; i < record.size(); ++i) out << "\n    " << i << ": " << record[i].ToString();
  return out.str();
}

// Walks the record once, matching `expected` in order; returns how many matched.
template <class Item, class Same>
std::size_t MatchInOrder(const sdks::CallRecord& record, const std::vector<Item>& expected, Same same) {
  // This is both the count of matches and the index of the item awaited next. For a record A, B, A
  // and expected A, A it goes 1, 1, 2. Taking the earliest match leaves the longest rest of the
  // record for later items, so a possible match is not missed.
  std::size_t matched = 0;
  for (const sdks::Call& c : record.Calls())
    if (matched < expected.size() && same(c, expected[matched])) ++matched;
  return matched;
}

}  // namespace

::testing::AssertionResult CallsAre(const sdks::CallRecord& record, const std::vector<sdks::Call>& expected) {
  if (record.Calls() == expected) return ::testing::AssertionSuccess();
  std::ostringstream out;
  out << "expected exactly:";
  for (const sdks::Call& c : expected) out << "\n    " << c.ToString();
  if (expected.empty()) out << " no calls";
  return ::testing::AssertionFailure() << out.str() << Listing(record);
}

::testing::AssertionResult CallsInclude(const sdks::CallRecord& record, const std::vector<sdks::Call>& expected) {
  std::size_t matched = MatchInOrder(record, expected, [](const sdks::Call& c, const sdks::Call& e) { return c == e; });
  if (matched == expected.size()) return ::testing::AssertionSuccess();
  // The walk stopped short of the full list, so this index is valid and names the first item that
  // found no match.
  return ::testing::AssertionFailure() << "no " << expected[matched].ToString() << " after the first " << matched
                                       << " expected call(s)" << Listing(record);
}

::testing::AssertionResult NamesInclude(const sdks::CallRecord& record, const std::vector<std::string>& names) {
  std::size_t matched =
      MatchInOrder(record, names, [](const sdks::Call& c, const std::string& name) { return c.name == name; });
  if (matched == names.size()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no call of " << names[matched] << " after the first " << matched
                                       << " expected name(s)" << Listing(record);
}

::testing::AssertionResult CalledTimes(const sdks::CallRecord& record, std::string_view name, int times) {
  int n = record.Count(name);
  if (n == times) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected " << times << " call(s) of " << name << ", found " << n
                                       << Listing(record);
}

}  // namespace testsupport
