// The costs of one terminal type for the lower bound (bound.h), from its
// terminfo entry. Kept apart from bench.cpp because <term.h> defines a
// macro for every terminfo capability.
#pragma once

#include <string>

#include "bound.h"

namespace qm::bench {

class Least {
 public:
  // Loads the terminfo entry of `term`; ok() says whether there was one.
  explicit Least(const std::string& term);
  ~Least();
  Least(const Least&) = delete;
  Least& operator=(const Least&) = delete;
  bool ok() const { return ok_; }

  // The bytes of every way the entry has, on a screen of that size; the
  // delays ($<..>) cost nothing (none are sent at an unknown speed).
  Costs costs(int rows, int cols) const;
  // The parameters that select a colour (a palette index) or an attribute
  // within one SGR sequence, "93" for ESC [ 93 m; "" when the terminal's
  // string is not an SGR sequence.
  std::string foreground(int index) const;
  std::string background(int index) const;
  std::string bold() const { return params(get("bold")); }
  std::string reverse() const { return params(get("rev")); }
  std::string underline() const { return params(get("smul")); }
  // The bytes of sgr0, with its delays left out.
  int reset() const { return static_cast<int>(get("sgr0").size()); }
  bool bce() const { return bce_; }

 private:
  static std::string params(const std::string& sgr);
  // A string capability without its delays ("" where there is none).
  static std::string get(const char* name);
  // A parameterised one filled in and its bytes counted, kNever where
  // there is none.
  static int filled(const char* name, int a, int b = 0);
  static int whole(const char* name);

  bool ok_ = false;
  bool bce_ = false;
};

}  // namespace qm::bench
