// The units an edit of --set or --show --units names: by number or range as
// --show numbers them, all of them, the active or inactive ones, or by name
// (exact, or with the wildcards * and ?).
#pragma once

#include <string>
#include <vector>

#include "cli/cli.h"  // UnitSelector, UnitRow
#include "save/result.h"

namespace qm::cli {

// Reads a selector: "3", "3-7", "all", "active", "inactive", "name:TEXT"
// (TEXT a name whatever it looks like), or any other text, a name; what is
// wrong for an empty one or a range that runs backwards.
Outcome<UnitSelector> parseSelector(const std::string& text);

// The numbers of the units of `rows` it picks, in roster order; what is
// wrong when it picks none: a number past the save's units, or a name none
// of them has.
Outcome<std::vector<int>> selectUnits(const UnitSelector& selector,
                                      const std::vector<UnitRow>& rows);

// `name` (UTF-8) is `pattern`, where * stands for any characters (none
// too) and ? for one; each character of a save's name is one glyph of code
// page 437, so a pattern typed in UTF-8 matches it character for character.
// Upper and lower case differ, as the save holds them.
bool nameMatches(const std::string& pattern, const std::string& name);

// What a selector may be, for messages.
inline constexpr const char* kSelectorWords =
    "a unit number, a range such as 3-7, all, active, inactive or a name "
    "(* and ? as wildcards)";

}  // namespace qm::cli
