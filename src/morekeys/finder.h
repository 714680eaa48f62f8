// Finding units on the roster: by a text their names hold, or by their place
// on the map, and where the page and the cursor go to show one. Knows no
// Editor and no console.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "morekeys/history.h"

namespace qm::more {

// What a find looks at of a unit: its name's bytes (up to the first zero)
// and its place.
struct UnitSeen {
  std::string name;
  unsigned x = 0, y = 0;
};

// Whether the unit is one a find for `text` goes to. A text of two numbers
// with a comma between ("53,27", blanks and parentheses allowed: "(53, 27)")
// names a place and finds the units there; any other text is looked for in
// the names, ASCII letters in either case. An empty text finds nothing.
bool matches(const UnitSeen& unit, std::string_view text);

// The unit (numbered from 1) a find for `text` goes to from unit `from`:
// the next match after it (`forward`) or before it, wrapping round past the
// last unit or the first, `from` itself last. 0 when no unit matches.
int nextMatch(std::span<const UnitSeen> units, int from, std::string_view text,
              bool forward);
// How many units match, and which of them (counted from 1 in roster order)
// unit `unit` is; 0 when it does not match.
int matchCount(std::span<const UnitSeen> units, std::string_view text);
int matchNumber(std::span<const UnitSeen> units, int unit,
                std::string_view text);

// A column of units in pages: `units` units (1 to units), `perPage` of them
// a page, the page's top row on the screen `firstRow`.
struct Page {
  int units = 0, perPage = 0, firstRow = 0;
};

// Where the cursor goes to stand on unit `unit` (1 to page.units) in its
// column: the page stays when it shows the unit; otherwise the unit comes
// to the top row, or the page is the last one when that would leave it
// short.
Place placeOn(const Page& page, const Place& now, int unit);

}  // namespace qm::more
