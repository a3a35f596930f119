/*
 * Runs tables of form bodies and number texts through the parsers and compares what comes out.
 * Accepted bodies must give the exact name and value pairs, in order; refused ones must carry a
 * message that contains the listed reason. The integer parser is checked on its own, for its
 * verdict and for the number it writes.
 */
#include <gtest/gtest.h>

#include "backend/Form.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Empty pieces between '&' signs add no field, so "a=1&&b=2&" gives two. Only the first '='
// splits, so "v=a=b" gives v the value "a=b".
TEST(ParseForm, DecodesFieldsInWireOrder) {
  const struct {
    const char* body;
    Fields fields;
  } cases[] = {
      {"", {}},
      {"ProjectId=1001&Signature=abc&Platform=Google",
       {{"ProjectId", "1001"}, {"Signature", "abc"}, {"Platform", "Google"}}},
      // wire order, not sorted
      {"b=2&a=1", {{"b", "2"}, {"a", "1"}}},
      {"Name=Reef+Racer&Link=https%3A%2F%2Fx.test%2F%3Fa%3D1", {{"Name", "Reef Racer"}, {"Link", "https://x.test/?a=1"}}},
      {"empty=&x=%7e", {{"empty", ""}, {"x", "~"}}},
      {"a=1&&b=2&", {{"a", "1"}, {"b", "2"}}},
      {"v=a=b", {{"v", "a=b"}}},
      {"u=%C3%A9", {{"u", "\xC3\xA9"}}},
  };
  for (const auto& c : cases) {
    engine::Result<backend::Form> form = backend::ParseForm(c.body);
    ASSERT_TRUE(form) << c.body << ": " << form.error().message;
    EXPECT_EQ(form->fields, c.fields) << c.body;
  }
}

TEST(ParseForm, RefusesMalformedBodiesWithTheReason) {
  const struct {
    std::string body;
    const char* reason;
  } cases[] = {
      {"ProjectId", "field 1 has no '='"},
      {"a=1&b", "field 2 has no '='"},
      {"=1", "an empty name"},
      {"a=%4", "a '%' not followed by two hex digits in its value"},
      {"a=%zz", "a '%' not followed by two hex digits"},
      {"a%=1", "in its name"},
      {"a=line%0Abreak", "a control character in its value"},
      {"a=nul%00", "a control character"},
      {std::string("a=raw\nbreak"), "a control character"},
      {"a=1&a=2", "field 2 has a name used before"},
  };
  for (const auto& c : cases) {
    engine::Result<backend::Form> form = backend::ParseForm(c.body);
    ASSERT_FALSE(form) << c.body;
    EXPECT_NE(form.error().message.find(c.reason), std::string::npos) << c.body << ": " << form.error().message;
  }
  std::string many;
  // The <= makes one field more than the limit. The names differ (f0, f1, ...), so a repeated name
  // cannot be what causes the refusal.
  for (std::size_t i = 0; i <= backend::kMaxFormFields; ++i) many += "f" + std::to_string(i) + "=1&";
  EXPECT_FALSE(backend::ParseForm(many));
}

TEST(ParseDecimalInt32, TakesOnlyPlainDecimalIntegers) {
  const struct {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"0", true, 0},         {"1001", true, 1001},         {"-1", true, -1},    {"2147483647", true, 2147483647},
      {"2147483648", false},  {"-2147483649", false},       {"", false},         {"-", false},
      {"+5", false},          {" 5", false},                {"5 ", false},       {"007", false},
      {"12a", false},         {"0x10", false},              {"1e3", false},
  };
  for (const auto& c : cases) {
    // No accepted row equals 12345, so a parse that reports success without writing its result
    // fails below.
    int value = 12345;
    EXPECT_EQ(backend::ParseDecimalInt32(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

}  // namespace
