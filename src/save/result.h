// A result or why there is none: what a step returns in place of a bool
// and a `std::string&` to fill with the reason. Outcome<void>: a step that
// only succeeds or says why not.
#pragma once

#include <string>
#include <utility>

namespace qm {

template <class T>
struct Outcome {
  T value{};          // the result, when there is one
  std::string error;  // why there is none
  bool ok = false;

  explicit operator bool() const { return ok; }

  // Made in place where they are returned (no move of T).
  static Outcome success(T v) { return {std::move(v), {}, true}; }
  static Outcome failure(const std::string& why) { return {T{}, why, false}; }
};

template <>
struct Outcome<void> {
  std::string error;  // why it failed
  bool ok = false;

  explicit operator bool() const { return ok; }

  static Outcome success() { return {{}, true}; }
  static Outcome failure(const std::string& why) { return {why, false}; }
};

}  // namespace qm
