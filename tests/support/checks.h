// Checks on what a run shows, shared by the test folders: runs of cells with
// their text and colours, blank stretches, the cursor marker, and the screens
// every test folder opens on.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace qm::test {

inline std::string spaces(int n) {
  return std::string(static_cast<size_t>(n), ' ');
}

// Every cell of row y, columns from..to, is in colour fg on bg (fg -1: in
// any text colour).
inline ::testing::AssertionResult coloured(const Console& c, int y, int from,
                                           int to, int fg, int bg) {
  for (int x = from; x <= to; ++x)
    if ((fg >= 0 && c.cell(x, y).fg != fg) || c.cell(x, y).bg != bg)
      return ::testing::AssertionFailure()
             << "cell " << x << "," << y << " is " << int{c.cell(x, y).fg}
             << " on " << int{c.cell(x, y).bg} << ", expected " << fg << " on "
             << bg;
  return ::testing::AssertionSuccess();
}

// The cells from column x of row y hold `text`, in colour fg on bg.
inline ::testing::AssertionResult cellsAre(const Console& c, int x, int y,
                                           const std::string& text, int fg,
                                           int bg) {
  const int to = x + static_cast<int>(text.size()) - 1;
  if (c.text(y, x, to) != text)
    return ::testing::AssertionFailure()
           << "row " << y << " columns " << x << "-" << to << " read \""
           << c.text(y, x, to) << "\", expected \"" << text << "\"";
  return coloured(c, y, x, to, fg, bg);
}

// Columns from..to of row y are blank, whatever their colours.
inline ::testing::AssertionResult blank(const Console& c, int y, int from = 1,
                                        int to = kColumns) {
  const std::string text = c.text(y, from, to);
  if (text.find_first_not_of(' ') == std::string::npos)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "row " << y << " columns " << from << "-" << to << " read \""
         << text << "\"";
}

// The same, on the screen a run left.
inline ::testing::AssertionResult cellsAre(const Session& s, int x, int y,
                                           const std::string& text, int fg,
                                           int bg) {
  return cellsAre(s.console, x, y, text, fg, bg);
}
inline ::testing::AssertionResult blank(const Session& s, int y, int from = 1,
                                        int to = kColumns) {
  return blank(s.console, y, from, to);
}

// The cursor marker, two yellow triangles on black, on cell x,y and the one
// right of it.
inline ::testing::AssertionResult markerAt(const Console& c, int x, int y) {
  for (int at : {x, x + 1})
    if (!(c.cell(at, y) == Cell{17, colour::Yellow, colour::Black}))
      return ::testing::AssertionFailure()
             << "no marker at " << at << "," << y << ": byte "
             << int{c.cell(at, y).ch} << " in " << int{c.cell(at, y).fg}
             << " on " << int{c.cell(at, y).bg};
  return ::testing::AssertionSuccess();
}

// Opens slot `slot` holding `recipe` (five sample units when it has none)
// and runs to the first key wait on the roster.
inline void openRoster(Session& s, build::SaveSpec recipe, int slot = 1) {
  if (recipe.units.empty()) recipe.units = build::sampleUnits(5, recipe.layout);
  s.putSlot(slot, recipe);
  s.backend.keys({key::Digit[slot % 10]});
  s.run();
  ASSERT_EQ(s.status, -1);
  ASSERT_GT(s.editor.NumberOfUnits, 0);
}

// The screen of a save whose layout is not known (or that holds no unit):
// the title, then three light red lines on rows 8 to 10 from column 15, the
// bell, the normal cursor on column 1 of row 20 and exit status 1.
inline void expectFormatRefused(const Session& s) {
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.backend.bells, 1);
  const char* const lines[] = {
      "The selected file has a format that was not found in",
      "the internal database.  To keep your data safe, this",
      "file cannot be edited."};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(blank(s.console, 8 + i, 1, 14));
    EXPECT_TRUE(cellsAre(s.console, 15, 8 + i, lines[i], colour::LightRed,
                         colour::Black));
  }
  for (int y = 3; y <= kRows; ++y) {
    if (y < 8 || y > 10) {
      EXPECT_TRUE(blank(s.console, y));
    }
  }
  EXPECT_TRUE(s.console.cursorShown());
  EXPECT_EQ(s.console.wherex(), 1);
  EXPECT_EQ(s.console.wherey(), 20);
  EXPECT_EQ(s.console.standardOutput(), "");
}

}  // namespace qm::test
