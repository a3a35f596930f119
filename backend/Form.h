#pragma once
// Form bodies as the game posts them (application/x-www-form-urlencoded): name=value
// pairs joined by '&', '+' for a space and %XX escapes. A pure function of its input, so
// a fuzz target can call it directly.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Result.h"

namespace backend {

// The fields of a form in wire order, decoded.
struct Form {
  std::vector<std::pair<std::string, std::string>> fields;

  // The value of the field `name`, or null when the form has none.
  const std::string* Find(std::string_view name) const;
};

inline constexpr std::size_t kMaxFormFields = 256;

// Reads `body` into fields. Refused, with the reason: a pair without '=', an empty name,
// a '%' not followed by two hex digits, a decoded name or value holding a control
// character (NUL, line breaks: they would reach log lines), a field named twice, more
// than kMaxFormFields fields. Empty pairs ("a=1&&b=2", a trailing '&') are skipped; an
// empty body is a form without fields.
engine::Result<Form> ParseForm(std::string_view body);

// `value` as the decimal 32-bit integer it must be: digits with an optional leading '-',
// nothing else (no blanks, no '+', no leading zeros beyond "0"), within range.
bool ParseDecimalInt32(std::string_view value, int& out);

}  // namespace backend
