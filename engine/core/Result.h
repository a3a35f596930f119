#pragma once
// The one way the engine's fallible calls report failure: a `Result<T>` holds either the
// value or an `Error` whose text says what failed and why (ready for a log line), and
// `Status` is the value-less form. Both test true on success.
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace engine {

struct Error {
  std::string message;   // what failed and why, naming the file or address
  std::error_code code;  // the system's reason, when there is one (ENOENT, EACCES, ...)
};

template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Error error) : error_(std::move(error)) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  // The value; throws std::logic_error on a failure (a caller that did not check).
  T& value() & { return Checked(); }
  const T& value() const& { return const_cast<Result*>(this)->Checked(); }
  T&& value() && { return std::move(Checked()); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  template <class U>
  T value_or(U&& fallback) const& {
    return ok() ? *value_ : static_cast<T>(std::forward<U>(fallback));
  }

  // Empty on success.
  const Error& error() const { return error_; }

 private:
  T& Checked() {
    if (!value_) throw std::logic_error("value of a failed result: " + error_.message);
    return *value_;
  }
  std::optional<T> value_;
  Error error_;
};

template <>
class Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return error_; }

 private:
  Error error_;
  bool failed_ = false;
};

using Status = Result<void>;

}  // namespace engine
