/*
 * Converts between key codes and their text names through a single constant table. The table sits
 * at indices equal to the enumeration values, so code to name is a direct index, while name to
 * code scans it from the front, ignoring case. A compile-time check ties the table to the
 * enumeration, and nothing here changes at run time.
 */
#include "engine/input/KeyCode.h"

#include <array>
#include <cctype>

namespace engine {

namespace {

struct KeyName {
  KeyCode code;
  // Views a string literal, so a name handed out stays valid for the whole run.
  std::string_view name;
};

// The one table of key names; order follows the enumeration.
constexpr std::array<KeyName, kKeyCodeCount> kKeyNames{{
    {KeyCode::None, ""},
    {KeyCode::Backspace, "backspace"}, {KeyCode::Tab, "tab"}, {KeyCode::Return, "return"},
    {KeyCode::Escape, "escape"}, {KeyCode::Space, "space"}, {KeyCode::Delete, "delete"},
    {KeyCode::Alpha0, "0"}, {KeyCode::Alpha1, "1"}, {KeyCode::Alpha2, "2"}, {KeyCode::Alpha3, "3"},
    {KeyCode::Alpha4, "4"}, {KeyCode::Alpha5, "5"}, {KeyCode::Alpha6, "6"}, {KeyCode::Alpha7, "7"},
    {KeyCode::Alpha8, "8"}, {KeyCode::Alpha9, "9"},
    {KeyCode::A, "a"}, {KeyCode::B, "b"}, {KeyCode::C, "c"}, {KeyCode::D, "d"}, {KeyCode::E, "e"},
    {KeyCode::F, "f"}, {KeyCode::G, "g"}, {KeyCode::H, "h"}, {KeyCode::I, "i"}, {KeyCode::J, "j"},
    {KeyCode::K, "k"}, {KeyCode::L, "l"}, {KeyCode::M, "m"}, {KeyCode::N, "n"}, {KeyCode::O, "o"},
    {KeyCode::P, "p"}, {KeyCode::Q, "q"}, {KeyCode::R, "r"}, {KeyCode::S, "s"}, {KeyCode::T, "t"},
    {KeyCode::U, "u"}, {KeyCode::V, "v"}, {KeyCode::W, "w"}, {KeyCode::X, "x"}, {KeyCode::Y, "y"},
    {KeyCode::Z, "z"},
    {KeyCode::F1, "f1"}, {KeyCode::F2, "f2"}, {KeyCode::F3, "f3"}, {KeyCode::F4, "f4"},
    {KeyCode::F5, "f5"}, {KeyCode::F6, "f6"}, {KeyCode::F7, "f7"}, {KeyCode::F8, "f8"},
    {KeyCode::F9, "f9"}, {KeyCode::F10, "f10"}, {KeyCode::F11, "f11"}, {KeyCode::F12, "f12"},
    {KeyCode::UpArrow, "up"}, {KeyCode::DownArrow, "down"}, {KeyCode::LeftArrow, "left"},
    {KeyCode::RightArrow, "right"},
    {KeyCode::Home, "home"}, {KeyCode::End, "end"}, {KeyCode::PageUp, "page up"},
    {KeyCode::PageDown, "page down"}, {KeyCode::Insert, "insert"}, {KeyCode::KeypadEnter, "enter"},
    {KeyCode::LeftShift, "left shift"}, {KeyCode::RightShift, "right shift"},
    {KeyCode::LeftControl, "left ctrl"}, {KeyCode::RightControl, "right ctrl"},
    {KeyCode::LeftAlt, "left alt"}, {KeyCode::RightAlt, "right alt"},
    {KeyCode::Mouse0, "mouse 0"}, {KeyCode::Mouse1, "mouse 1"}, {KeyCode::Mouse2, "mouse 2"},
}};

// A forgotten row also fails here: the array's unfilled tail is zero-initialized, so its code is
// None (0), which differs from its index.
constexpr bool TableInEnumOrder() {
  for (int i = 0; i < kKeyCodeCount; ++i)
    if (int(kKeyNames[i].code) != i) return false;
  return true;
}
static_assert(TableInEnumOrder(), "kKeyNames must list every KeyCode in enumeration order");

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // Equal lengths keep b[i] in range below; they also make spaces count, so "leftctrl" (8) never
  // matches "left ctrl" (9).
  if (a.size() != b.size()) return false;
  // std::tolower is undefined for negative values other than EOF, which a plain char can hold,
  // hence the unsigned char casts.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

std::string_view KeyCodeName(KeyCode code) {
  int i = int(code);
  // The range test covers KeyCode::Count and integers cast to KeyCode; Tab, with value 2, reads
  // entry 2, "tab".
  return i >= 0 && i < kKeyCodeCount ? kKeyNames[i].name : std::string_view();
}

std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
  // Keeps the empty view KeyCodeName returns for an out-of-range code from being looked up as a
  // key.
  if (name.empty()) return std::nullopt;
  for (const KeyName& k : kKeyNames)
    if (EqualsIgnoreCase(k.name, name)) return k.code;
  return std::nullopt;
}

}  // namespace engine
