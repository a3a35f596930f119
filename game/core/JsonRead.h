#pragma once
// Strict readers of JSON members for the settings assets and the backend's replies: a
// member of the wrong type throws JsonReadError naming it, an absent member leaves the
// field as it was. Callers catch the error once, at the top of a whole asset or reply, so
// a bad value never half-applies.
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "game/core/Enums.h"

namespace json_read {

struct JsonReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] inline void Wrong(std::string_view member, std::string_view expected) {
  throw JsonReadError(std::string("the member \"").append(member).append("\" is not ").append(expected));
}

inline const nlohmann::json* Member(const nlohmann::json& j, std::string_view name) {
  auto it = j.find(name);
  return it == j.end() ? nullptr : &*it;
}

inline std::string ReadText(const nlohmann::json& v, std::string_view name) {
  if (!v.is_string()) Wrong(name, "a text");
  return v.get<std::string>();
}
inline bool ReadBool(const nlohmann::json& v, std::string_view name) {
  if (!v.is_boolean()) Wrong(name, "true or false");
  return v.get<bool>();
}
inline std::int32_t ReadInt(const nlohmann::json& v, std::string_view name) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  const bool fits = v.is_number_integer() &&
                    !(v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(kMax)) &&
                    v.get<std::int64_t>() >= kMin && v.get<std::int64_t>() <= kMax;
  if (!fits) Wrong(name, "a 32-bit integer");
  return std::int32_t(v.get<std::int64_t>());
}
// An enumeration value by its name, as the game writes it (EnumName).
template <class E>
E ReadEnum(const nlohmann::json& v, std::string_view name) {
  if (!v.is_string()) Wrong(name, "a value name");
  auto value = EnumFromName<E>(v.get<std::string>());
  if (!value) Wrong(name, "a known value name");
  return *value;
}

// field = read(member) when the member is there.
template <class T, class F>
void Set(const nlohmann::json& j, std::string_view name, T& field, F read) {
  if (const nlohmann::json* v = Member(j, name)) field = read(*v, name);
}

}  // namespace json_read
