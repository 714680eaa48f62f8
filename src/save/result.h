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

  static Outcome success(T v) {
    Outcome o;
    o.value = std::move(v);
    o.ok = true;
    return o;
  }
  static Outcome failure(const std::string& why) {
    Outcome o;
    o.error = why;
    return o;
  }
};

template <>
struct Outcome<void> {
  std::string error;  // why it failed
  bool ok = false;

  explicit operator bool() const { return ok; }

  static Outcome success() {
    Outcome o;
    o.ok = true;
    return o;
  }
  static Outcome failure(const std::string& why) {
    Outcome o;
    o.error = why;
    return o;
  }
};

}  // namespace qm
