/*
 * Answers questions about fitting the grid to a terminal from the arguments alone, keeping no
 * state between calls. Size and position come first: sizeFrom settles each side, fitsGrid judges
 * the pair and shownTop picks the first visible row. Without colours, the Mark from inactiveMark
 * goes on the cells inactiveUnitCell accepts and also selects the legend's wording, so the two
 * agree.
 */
#include "console/viewport.h"

#include <cstdlib>

namespace qm {

namespace {

// The roster screen as the screen draws it: the column headings on row 4
// (on red), the page of unit rows on rows 6 to 15, an inactive unit in
// light red.
constexpr int kHeadingRow = 4;
constexpr int kHeadingBackground = colour::Red;
constexpr int kFirstUnitRow = 6, kLastUnitRow = 15;
constexpr int kInactiveColour = colour::LightRed;
// The key legend's last line, which names the colour of inactive units.
constexpr int kInactiveLegendRow = 24;
constexpr int kLegendBackground = colour::Blue;

}  // namespace

bool blankCell(const Cell& c) {
  return (c.ch == ' ' || c.ch == 0 || c.ch == 255) && c.bg == colour::Black;
}

int sizeFrom(int driver, const char* env, int entry, int fallback) {
  if (driver > 0) return driver;
  if (env != nullptr && *env != '\0') {
    char* end = nullptr;
    const long n = std::strtol(env, &end, 10);
    // The whole string must be a number: "80x" stops at the x and falls through to the entry. The
    // upper bound also rejects the LONG_MAX that strtol gives on overflow, so the cast cannot
    // truncate.
    if (*end == '\0' && n > 0 && n < 10000) return static_cast<int>(n);
  }
  return entry > 0 ? entry : fallback;
}

bool fitsGrid(int width, int height) {
  return width >= kColumns && height >= kLeastRows;
}

int shownTop(const Console& grid, int rows) {
  if (rows >= kRows) return 1;
  bool lastRowUsed = grid.cursorShown() && grid.wherey() == kRows;
  for (int x = 1; x <= kColumns && !lastRowUsed; ++x)
    lastRowUsed = !blankCell(grid.cell(x, kRows));
  // With 24 rows this is 25 - 24 + 1 = 2, which puts row 25 on the window's bottom row.
  return lastRowUsed ? kRows - rows + 1 : 1;
}

std::string tooSmallMessage(int width, int height, bool mayLeave) {
  std::string text = "Quartermaster needs a terminal of at least " +
                     std::to_string(kColumns) + " x " +
                     std::to_string(kLeastRows) + " characters; this one is " +
                     std::to_string(width) + " x " + std::to_string(height) +
                     ". Make the window larger to go on";
  if (mayLeave) return text + ", or press Q to leave.";
  return text +
         ". Values have been changed: to save them or to drop them, and so "
         "to leave, the window must be made larger first.";
}

bool leavesWhenTooSmall(uint16_t code, bool mayLeave) {
  return mayLeave && (code == key::Q || code == key::q);
}

Mark inactiveMark(bool hasDim, bool hasUnderline, bool hasReverse) {
  if (hasDim) return Mark::Dim;
  if (hasUnderline) return Mark::Underline;
  if (hasReverse) return Mark::Reverse;
  return Mark::None;
}

const char* legendWithoutColours(const Console& grid, int y, Mark mark) {
  if (y != kInactiveLegendRow) return nullptr;
  for (int x = 1; x <= kColumns; ++x) {
    const Cell& c = grid.cell(x, y);
    // One differing cell, even a space, keeps the grid's own words, so anything drawn over the
    // legend is not replaced.
    if (c.fg != kInactiveColour || c.bg != kLegendBackground) return nullptr;
  }
  // Each 80 cells, as the line it stands for.
  switch (mark) {
    // ScreenWriter::glyphOf indexes these strings by column up to kColumns, so a shorter one would
    // be read past its end.
    case Mark::Dim:
      return " Dim indicates inactive units. (strength=0)  Enter a non-0 "
             "value to reactivate. ";
    case Mark::Underline:
      return " Underlined units are inactive (strength=0). Enter a non-0 "
             "value to reactivate. ";
    case Mark::Reverse:
      return " Reversed units are inactive (strength=0).  Enter a non-0 "
             "value to reactivate.  ";
    case Mark::None:
      break;
  }
  return " Inactive units have strength=0.  Enter a non-0 value to "
         "reactivate.            ";
}

bool inactiveUnitCell(const Console& grid, int x, int y) {
  if (y < kFirstUnitRow || y > kLastUnitRow) return false;
  // Other screens may use light red on these rows; the red heading background tells the roster
  // apart.
  if (grid.cell(1, kHeadingRow).bg != kHeadingBackground) return false;
  const Cell& c = grid.cell(x, y);
  // Blanks are left out, since underline or reverse would make them visible.
  return c.fg == kInactiveColour && c.bg == colour::Black && !blankCell(c);
}

}  // namespace qm
