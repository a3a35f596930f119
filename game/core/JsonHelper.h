#pragma once
// Reads the JSON shape the backend uses for lists: one object whose member "Data" is an
// array of records. A record type T is read through its from_json(const json&, T&).
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct JsonHelper {
  template <class T>
  struct Wrapper {
    std::vector<T> Data;
  };

  // The records of "Data", or nothing when the text is not such an object or a record
  // does not read as T; `error` (when given) then says why. Never throws.
  template <class T>
  static std::optional<std::vector<T>> FromJson(std::string_view json, std::string* error = nullptr) {
    auto fail = [&](std::string why) -> std::optional<std::vector<T>> {
      if (error) *error = std::move(why);
      return std::nullopt;
    };
    nlohmann::json root = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) return fail("the text is not JSON");
    if (!root.is_object()) return fail("the JSON text is not an object");
    auto data = root.find("Data");
    if (data == root.end() || !data->is_array()) return fail("the member \"Data\" is not an array");
    Wrapper<T> wrapper;
    try {
      wrapper.Data.reserve(data->size());
      for (const auto& record : *data) wrapper.Data.push_back(record.template get<T>());
    } catch (const std::exception& e) {
      return fail(std::string("a record could not be read: ") + e.what());
    }
    return std::move(wrapper.Data);
  }
};
