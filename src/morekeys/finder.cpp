/*
 * Searches the roster by a place or by part of a name, and works out the page and cursor row that
 * show a unit. One test decides whether a unit matches; stepping, counting and numbering all rest
 * on it. Units count from 1, which leaves 0 to mean no match.
 */
#include "morekeys/finder.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace qm::more {

namespace {

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool digits(std::string_view s) {
  // An empty text would make std::stoul throw; three digits at most keep its result in range.
  return !s.empty() && s.size() <= 3 &&
         s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The place a text names: "X,Y", blanks and parentheses left out.
std::optional<std::pair<unsigned, unsigned>> placeNamed(std::string_view text) {
  std::string bare;
  for (const char c : text)
    if (c != ' ' && c != '(' && c != ')') bare += c;
  const size_t comma = bare.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const std::string_view s(bare);
  const std::string_view x = s.substr(0, comma), y = s.substr(comma + 1);
  if (!digits(x) || !digits(y)) return std::nullopt;
  return std::make_pair(static_cast<unsigned>(std::stoul(std::string(x))),
                        static_cast<unsigned>(std::stoul(std::string(y))));
}

}  // namespace

bool matches(const UnitSeen& unit, std::string_view text) {
  // An empty pattern would be found in names by std::search.
  if (text.empty()) return false;
  if (const auto place = placeNamed(text))
    return unit.x == place->first && unit.y == place->second;
  const auto same = [](char a, char b) { return lower(a) == lower(b); };
  return std::search(unit.name.begin(), unit.name.end(), text.begin(),
                     text.end(), same) != unit.name.end();
}

int nextMatch(std::span<const UnitSeen> units, int from, std::string_view text,
              bool forward) {
  const int n = static_cast<int>(units.size());
  for (int step = 1; step <= n; ++step) {
    // Backward, n - step keeps the sum from going negative: from 1 of 5, step 1 gives (0 + 4) % 5
    // + 1 = 5. The last step is `from` itself, so a sole match is found again.
    const int unit = ((from - 1 + (forward ? step : n - step)) % n) + 1;
    if (matches(units[static_cast<size_t>(unit - 1)], text)) return unit;
  }
  return 0;
}

int matchCount(std::span<const UnitSeen> units, std::string_view text) {
  return static_cast<int>(
      std::count_if(units.begin(), units.end(),
                    [&](const UnitSeen& u) { return matches(u, text); }));
}

int matchNumber(std::span<const UnitSeen> units, int unit,
                std::string_view text) {
  if (unit < 1 || unit > static_cast<int>(units.size()) ||
      !matches(units[static_cast<size_t>(unit - 1)], text))
    return 0;
  // Counts up to and including the unit: with matches at 2, 5 and 9, unit 5 is number 2.
  return matchCount(units.first(static_cast<size_t>(unit)), text);
}

Place placeOn(const Page& page, const Place& now, int unit) {
  Place p = now;
  // The page moves only when the unit is off it, and stops at the last full page: unit 28 of 30,
  // 10 a page, gives top 21.
  if (unit < now.top || unit >= now.top + page.perPage)
    p.top = static_cast<uint16_t>(
        std::min(unit, std::max(1, page.units - page.perPage + 1)));
  p.unit = static_cast<uint16_t>(unit);
  p.y = static_cast<int16_t>(page.firstRow + unit - p.top);
  return p;
}

}  // namespace qm::more
