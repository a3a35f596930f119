/*
 * Turns a url-encoded body into decoded name and value pairs, or into an error giving the position
 * of the first field at fault. ParseForm cuts at '&' and then at the first '=' before Decode runs
 * on each half, so an escaped %26 or %3D stays part of the text.
 */
#include "backend/Form.h"

#include <charconv>
#include <set>

namespace backend {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Decode(std::string_view in, std::string& out, std::string& why) {
  out.clear();
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '+') {
      c = ' ';
    } else if (c == '%') {
      // For "%4" the size is 2 and i + 2 is 2, so this refuses before reading past the end.
      if (i + 2 >= in.size() || HexValue(in[i + 1]) < 0 || HexValue(in[i + 2]) < 0) {
        why = "a '%' not followed by two hex digits";
        return false;
      }
      c = char(HexValue(in[i + 1]) * 16 + HexValue(in[i + 2]));
      i += 2;
    }
    // Tested after decoding, so %0A is refused like a raw line break; bytes from 0x80 up pass
    // unchanged.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      why = "a control character";
      return false;
    }
    out += c;
  }
  return true;
}

// `index` counts stored fields from 0 and the text counts from 1: in "a=1&&b" the fault is in
// field 2.
engine::Error Refuse(std::size_t index, std::string_view why) {
  return engine::Error{"malformed form: field " + std::to_string(index + 1) + " has " + std::string(why), {}};
}

}  // namespace

const std::string* Form::Find(std::string_view name) const {
  for (const auto& [k, v] : fields)
    if (k == name) return &v;
  return nullptr;
}

engine::Result<Form> ParseForm(std::string_view body) {
  Form form;
  std::set<std::string, std::less<>> names;
  std::size_t index = 0;
  while (!body.empty()) {
    const std::size_t amp = body.find('&');
    const std::string_view pair = body.substr(0, amp);
    // Without the npos case, npos + 1 wraps to 0 and the last pair would be read forever.
    body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
    if (pair.empty()) continue;  // "a=1&&b=2" and a trailing '&' carry no field
    if (form.fields.size() == kMaxFormFields)
      return engine::Error{"malformed form: more than " + std::to_string(kMaxFormFields) + " fields", {}};
    const std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos) return Refuse(index, "no '='");
    std::string name, value, why;
    if (!Decode(pair.substr(0, eq), name, why)) return Refuse(index, why + " in its name");
    if (!Decode(pair.substr(eq + 1), value, why)) return Refuse(index, why + " in its value");
    if (name.empty()) return Refuse(index, "an empty name");
    // Names are compared decoded, so "a" and "%61" clash.
    if (!names.insert(name).second) return Refuse(index, "a name used before");
    form.fields.emplace_back(std::move(name), std::move(value));
    ++index;
  }
  return form;
}

bool ParseDecimalInt32(std::string_view value, int& out) {
  std::string_view digits = value.substr(value.starts_with('-') ? 1 : 0);
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  // The range check: 2147483648 passes the digit loop but fails here. "-0" is accepted as 0.
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), out);
  return ec == std::errc() && end == value.data() + value.size();
}

}  // namespace backend
