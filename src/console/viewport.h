// How the 80 x 25 grid reaches a terminal that is not the console it was
// drawn for: a window one row short, a window too small for it, a terminal
// without colours. Small decisions, each made here once, that the terminal
// back end asks.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"

namespace qm {

// The fewest rows the grid is shown on: one short of it, the 80 x 24 most
// terminals open at.
constexpr int kLeastRows = kRows - 1;

// Whether a cell shows nothing: a blank (space, 0 or 255) on black.
bool blankCell(const Cell& c);

// One side of the window: the terminal driver's, else (0) the environment's
// (LINES or COLUMNS, a positive number), else the terminfo entry's (when
// positive), else `fallback`.
int sizeFrom(int driver, const char* env, int entry, int fallback);

// Whether a window of width x height shows the grid (80 x 24 or more).
bool fitsGrid(int width, int height);

// The grid row the window's top row shows. With 25 rows or more, row 1. With
// 24: row 1 while row 25 is blank and the cursor is not shown on it (rows 1
// to 24 shown), else row 2 (rows 2 to 25), so that nothing the program
// writes is ever out of sight.
int shownTop(const Console& grid, int rows);

// Shown in place of the grid in a window too small for it: both sizes, how
// to go on, how to leave. mayLeave: nothing is lost by ending the program
// now (no value has been changed), so Q ends it.
std::string tooSmallMessage(int width, int height, bool mayLeave);
// Whether a key typed while that message shows ends the program.
bool leavesWhenTooSmall(uint16_t code, bool mayLeave);

// On a terminal without colours, the attribute that sets inactive units
// apart from active ones (which are bold): the first it has of dim,
// underline and reverse.
enum class Mark { None, Dim, Underline, Reverse };
Mark inactiveMark(bool hasDim, bool hasUnderline, bool hasReverse);
// Without colours, the words shown in place of the key legend's last line,
// which says that red marks inactive units: the same line (80 cells)
// naming the mark they take there instead (none: that they are not
// marked). nullptr where grid row y is not that line (row 24, light red on
// blue); the grid itself keeps its words.
const char* legendWithoutColours(const Console& grid, int y, Mark mark);
// Whether the cell at column x, row y shows part of an inactive unit: a
// glyph of the roster page (rows 6 to 15, under the column headings of row
// 4) in the inactive units' light red on black.
bool inactiveUnitCell(const Console& grid, int x, int y);

}  // namespace qm
