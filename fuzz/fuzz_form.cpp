// The backend's form parser: any body is read into fields or refused with a reason. What
// it accepts holds no empty, repeated or control-character name, no control character in
// a value and at most kMaxFormFields fields, and reads the same once written out again.
// A number field is accepted exactly when it is the plain decimal text of a 32-bit int
// ("-0" included, as 0).
#include <charconv>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "backend/Form.h"

namespace {

bool HasControl(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  return false;
}

// Every byte but letters and digits as %XX: the form's fields written as a body again.
std::string Encode(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out += c;
    } else {
      out += '%';
      out += hex[u >> 4];
      out += hex[u & 15];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const engine::Result<backend::Form> form = backend::ParseForm(body);
  if (!form) {
    if (form.error().message.empty()) __builtin_trap();
  } else {
    if (form->fields.size() > backend::kMaxFormFields) __builtin_trap();
    std::set<std::string> names;
    std::string again;
    for (const auto& [name, value] : form->fields) {
      if (name.empty() || HasControl(name) || HasControl(value) || !names.insert(name).second) __builtin_trap();
      if (form->Find(name) != &value) __builtin_trap();
      if (!again.empty()) again += '&';
      again += Encode(name) + "=" + Encode(value);
    }
    const engine::Result<backend::Form> reread = backend::ParseForm(again);
    if (!reread || reread->fields != form->fields) __builtin_trap();
  }

  int number = 0;
  const bool accepted = backend::ParseDecimalInt32(body, number);
  std::int32_t plain = 0;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), plain);
  const bool isPlain = ec == std::errc() && end == body.data() + body.size() &&
                       (std::to_string(plain) == body || body == "-0");
  if (accepted != isPlain || (accepted && number != plain)) __builtin_trap();
  return 0;
}
