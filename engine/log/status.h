// How the engine's fallible calls answer: a Status (success, or the message saying why not)
// or a Result<T> (the value, or that message). The message is written for the log or the
// player as it stands ("cannot write /x/y: Permission denied"); nothing here throws. Both
// are [[nodiscard]]: a caller reads the answer, or drops it with a (void) that says why.
//
//   engine::Result<std::string> ReadText(const std::string& path);
//   auto text = ReadText(path);
//   if (!text) return engine::Status::Fail("level 3: " + text.message());
//   Use(*text);
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/log/assert.h"

namespace engine {

class [[nodiscard]] Status {
 public:
  Status() = default;  // success
  static Status Fail(std::string message) {
    Status failed;
    failed.failed_ = true;
    failed.message_ = std::move(message);
    return failed;
  }

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& message() const { return message_; }  // empty on success

 private:
  bool failed_ = false;
  std::string message_;
};

template <class T>
class [[nodiscard]] Result {
 public:
  // The constraint keeps Status and Result itself out, so copies and moves still take the
  // constructors the compiler writes (clang-tidy 14 does not read requires-clauses).
  template <class U = T>
  requires(std::is_convertible_v<U&&, T> && !std::is_same_v<std::remove_cvref_t<U>, Status> &&
           !std::is_same_v<std::remove_cvref_t<U>, Result>)
      Result(U&& value)                    // NOLINT(bugprone-forwarding-reference-overload)
      : value_(std::forward<U>(value)) {}  // NOLINT(google-explicit-constructor)
  // A failure (return Status::Fail("...") from a call giving a Result).
  Result(Status failure) : failure_(std::move(failure)) {  // NOLINT(google-explicit-constructor)
    QUORL_ASSERT(!failure_.ok(), "a Result made from a Status needs a failed one: it has no value");
  }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const std::string& message() const { return failure_.message(); }  // empty on success
  const Status& status() const { return failure_; }                  // to pass a failure on

  T& value() & { return Checked(), *value_; }
  const T& value() const& { return Checked(), *value_; }
  T&& value() && { return Checked(), std::move(*value_); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  void Checked() const { QUORL_ASSERT(ok(), "the value of a failed Result was read"); }

  std::optional<T> value_;
  Status failure_;
};

}  // namespace engine
