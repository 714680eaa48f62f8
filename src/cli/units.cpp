// Unit selectors: which of a save's units an edit or --show --units names.
#include "cli/units.h"

#include <algorithm>
#include <cstdint>

namespace qm::cli {
namespace {

bool digits(const std::string& text) {
  return !text.empty() &&
         text.find_first_not_of("0123456789") == std::string::npos;
}

// A number as a unit number: held up to 2^30, so that it never wraps.
int unitNumber(const std::string& text) {
  // n is at most 2^30 before each step, so ten times it plus a digit fits in 64 bits. A number
  // such as 99999999999 stops at 2^30, which the int returned can hold.
  uint64_t n = 0;
  for (char c : text) {
    n = n * 10 + static_cast<uint64_t>(c - '0');
    if (n > (uint64_t{1} << 30)) return 1 << 30;
  }
  return static_cast<int>(n);
}

// The characters of a UTF-8 text, each a lead byte and its continuation
// bytes (a stray byte stands alone).
std::vector<std::string> characters(const std::string& text) {
  std::vector<std::string> all;
  for (char c : text) {
    const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    // Matching compares these elements, so ? takes a glyph of several bytes whole: C3 A9 is one
    // element. The empty test guards back(), which needs an element to exist, when the text opens
    // with a continuation byte.
    if (continuation && !all.empty())
      all.back() += c;
    else
      all.emplace_back(1, c);
  }
  return all;
}

}  // namespace

// The fixed words and number forms are tried first, and what fits none becomes a name: "3-" has no
// digits after its dash, so it is one. A unit called "all" needs "name:all". Numbers are not
// checked against a save here; selectUnits does that.
Outcome<UnitSelector> parseSelector(const std::string& text) {
  using Parsed = Outcome<UnitSelector>;
  UnitSelector s;
  s.text = text;
  const size_t dash = text.find('-');
  if (text.empty())
    return Parsed::failure("no units named; UNITS is " +
                           std::string(kSelectorWords));
  if (text == "all") {
    s.kind = UnitSelector::Kind::All;
  } else if (text == "active") {
    s.kind = UnitSelector::Kind::Active;
  } else if (text == "inactive") {
    s.kind = UnitSelector::Kind::Inactive;
  } else if (digits(text)) {
    s.first = s.last = unitNumber(text);
  } else if (dash != std::string::npos && digits(text.substr(0, dash)) &&
             digits(text.substr(dash + 1))) {
    s.first = unitNumber(text.substr(0, dash));
    s.last = unitNumber(text.substr(dash + 1));
    if (s.first > s.last)
      return Parsed::failure("the range " + text + " runs backwards");
  } else {
    s.kind = UnitSelector::Kind::Name;
    s.name = text.rfind("name:", 0) == 0 ? text.substr(5) : text;
    if (s.name.empty())
      return Parsed::failure("'" + text + "' names no unit: the name is empty");
  }
  return Parsed::success(std::move(s));
}

bool nameMatches(const std::string& pattern, const std::string& name) {
  const std::vector<std::string> p = characters(pattern);
  const std::vector<std::string> n = characters(name);
  // The greedy match with one step back to the last *.
  size_t i = 0, j = 0, star = p.size(), resume = 0;
  while (j < n.size()) {
    if (i < p.size() && (p[i] == "?" || p[i] == n[j])) {
      ++i;
      ++j;
    } else if (i < p.size() && p[i] == "*") {
      star = i++;
      resume = j;
    } else if (star != p.size()) {
      // On a mismatch the last * takes one more character and the rest of the pattern is tried
      // again. With *ab against aab, the first a matches, b fails on the second a, so j restarts
      // at 1 and ab fits.
      i = star + 1;
      j = ++resume;
    } else {
      return false;
    }
  }
  while (i < p.size() && p[i] == "*") ++i;
  // The name is used up by now; anything left in the pattern after trailing stars still wants a
  // character, so the match fails.
  return i == p.size();
}

Outcome<std::vector<int>> selectUnits(const UnitSelector& s,
                                      const std::vector<UnitRow>& rows) {
  using Picked = Outcome<std::vector<int>>;
  std::vector<int> numbers;
  using Kind = UnitSelector::Kind;
  const int count = static_cast<int>(rows.size());
  if (s.kind == Kind::Numbers) {
    // parseSelector lets no backward range through, so testing the two ends covers every number
    // between. showSlot uses each number less one as an index into the same rows, which relies on
    // this.
    if (s.first < 1 || s.last > count)
      return Picked::failure("no such unit; the save's units are 1 to " +
                             std::to_string(count));
    for (int n = s.first; n <= s.last; ++n) numbers.push_back(n);
    return Picked::success(std::move(numbers));
  }
  for (const UnitRow& u : rows) {
    const bool picked = s.kind == Kind::All ||
                        (s.kind == Kind::Active && !u.inactive()) ||
                        (s.kind == Kind::Inactive && u.inactive()) ||
                        (s.kind == Kind::Name && nameMatches(s.name, u.name));
    // Units that share a name are all picked, each once.
    if (picked) numbers.push_back(u.number);
  }
  if (!numbers.empty()) return Picked::success(std::move(numbers));
  switch (s.kind) {
    case Kind::Active:
      return Picked::failure("no unit is active ('active' picks none)");
    case Kind::Inactive:
      return Picked::failure("no unit is inactive ('inactive' picks none)");
    default:
      return Picked::failure(
          "no unit is named '" + s.name + "'" +
          (s.name.find_first_of("*?") != std::string::npos
               ? " (* and ? are wildcards)"
               : "") +
          "; names match as the save holds them, upper and lower case "
          "apart");
  }
}

}  // namespace qm::cli
