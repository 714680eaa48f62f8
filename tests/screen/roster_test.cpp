/*
 * Checks the unit list, its counter, the cell marker and the prestige summary as they appear on
 * the console. openRoster draws a first pass from a recipe; Display then draws the page again, and
 * DisplayCursor adds the counter and marker. Some tests fill rows with Z before the second pass,
 * so that a cell left alone can be told from one overwritten with a blank. The counter and marker
 * tables set the editor's position fields by hand and need no save.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks.h"

namespace qm::test {
namespace {

build::UnitSpec unitAt(int record, const std::string& name, int exp,
                       uint8_t strength, uint8_t fuel, uint8_t ammo,
                       uint8_t ent, uint8_t moves, uint8_t x, uint8_t y) {
  build::UnitSpec u;
  u.record = record;
  u.name = name;
  u.experience = exp;
  u.strength = strength;
  u.fuel = fuel;
  u.ammo = ammo;
  u.entrenchment = ent;
  u.moves = moves;
  u.x = x;
  u.y = y;
  return u;
}

build::SaveSpec withUnits(int n) {
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(n, recipe.layout);
  return recipe;
}

// Covers rows from..to, all 80 columns, with 'Z'.
void scribble(Session& s, int from, int to) {
  for (int y = from; y <= to; ++y) {
    s.console.gotoxy(1, y);
    s.console.cprintf("%s", std::string(80, 'Z').c_str());
  }
}

TEST(Roster, UnitRowsShowEveryFieldInItsColumns) {
  Session s;
  build::SaveSpec recipe;
  recipe.units = {
      unitAt(0, "Tiger I", 345, 10, 40, 8, 3, 5, 12, 7),
      unitAt(1, "ABCDEFGHIJKLMNOPQRST", 999, 255, 255, 255, 255, 255, 16, 15),
      unitAt(2, "Wespe", 7, 0, 0, 0, 0, 0, 1, 0),
  };
  openRoster(s, recipe);
  const std::string rows[] = {
      "Tiger I                 345     10     40      8      3      5     12"
      "      7  ",
      "ABCDEFGHIJKLMNOPQRST    999    255    255    255    255    255     16"
      "     15  ",
      "Wespe                     7      0      0      0      0      0      1"
      "      0  ",
  };
  // Row 7 as the first pass drew it.
  EXPECT_EQ(s.row(7, 1, 78), rows[1]);

  // Draw the page again over markers in columns 79 and 80.
  for (int y = 6; y <= 8; ++y) {
    s.console.gotoxy(79, y);
    s.console.cprintf("ZZ");
  }
  // This pass also wipes the marker that the first one left in column 28 of row 6, so row 6 can
  // now be compared whole.
  s.editor.Display();
  for (int i = 0; i < 3; ++i) {
    const int y = 6 + i;
    SCOPED_TRACE(y);
    EXPECT_EQ(s.row(y, 1, 78), rows[i]);
    EXPECT_EQ(s.row(y, 79, 80), "ZZ");
    const int c = i == 2 ? colour::LightRed : colour::LightCyan;
    EXPECT_TRUE(coloured(s.console, y, 1, 78, c, colour::Black));
  }
  // Display leaves the roster position as it found it.
  EXPECT_EQ(s.editor.listposition, 1);
  EXPECT_EQ(s.editor.CursorListPosition, 1);
}

TEST(Roster, ReactivatedUnitShowsInCyanOnTheNextPass) {
  Session s;
  build::SaveSpec recipe = withUnits(3);
  recipe.units[1].strength = 0;
  openRoster(s, recipe);
  EXPECT_TRUE(coloured(s.console, 7, 1, 78, colour::LightRed, colour::Black));
  // The change goes straight into tempfile, past the editor's own editing, so it shows only if
  // Display reads the strength from there again. Unit counts from 1: Unit[2] is recipe.units[1],
  // drawn in row 7.
  s.editor.tempfile->seek(s.editor.Unit[2] + field::Strength);
  s.editor.tempfile->put(uint8_t{4});
  s.editor.tempfile->flush();
  s.editor.Display();
  EXPECT_TRUE(coloured(s.console, 7, 1, 78, colour::LightCyan, colour::Black));
  EXPECT_EQ(s.row(7, 28, 34), "      4");
}

TEST(Roster, ShortPageBlanksTheRowsBelowItThroughRow17) {
  for (int k : {1, 4, 9}) {
    SCOPED_TRACE(k);
    Session s;
    const build::SaveSpec recipe = withUnits(k);
    openRoster(s, recipe);
    scribble(s, 6, 18);
    s.editor.Display();
    for (int y = 6; y < 6 + k; ++y) {
      const std::string& name = recipe.units[y - 6].name;
      EXPECT_EQ(s.row(y, 1, 20), name + spaces(20 - int(name.size())));
      // find counts from 0, so 78 is column 79: the unit's text overwrote columns 1 to 78 and the
      // last two still hold Z.
      EXPECT_EQ(s.row(y).find('Z'), 78u) << "row " << y;
    }
    // With four units, rows 6 to 9 hold them and rows 10 to 16 are cleared across all 80 columns,
    // unlike a unit's row. The foreground is taken from the row's first cell, so the check asks
    // for one colour without naming it.
    for (int y = 6 + k; y <= 16; ++y) {
      EXPECT_EQ(s.row(y), spaces(80)) << "row " << y;
      EXPECT_TRUE(coloured(s.console, y, 1, 80, s.at(1, y).fg, colour::Black));
    }
    EXPECT_EQ(s.row(17, 1, 52), spaces(52));
    EXPECT_EQ(s.row(17, 77, 80), spaces(4));
    // Row 18 only gets the prestige summary.
    EXPECT_EQ(s.row(18, 1, 52), std::string(52, 'Z'));
    EXPECT_EQ(s.row(18, 77, 80), "ZZZZ");
  }
}

TEST(Roster, FullPageLeavesRow16AndColumns79And80Untouched) {
  Session s;
  // A page holds ten units, in rows 6 to 15. Twelve fill it, and with nothing to clear below,
  // neither the last two units nor blanks may reach row 16.
  openRoster(s, withUnits(12));
  scribble(s, 6, 17);
  s.editor.Display();
  for (int y = 6; y <= 15; ++y) {
    EXPECT_EQ(s.row(y, 79, 80), "ZZ") << "row " << y;
    EXPECT_EQ(s.row(y, 1, 78).find('Z'), std::string::npos) << "row " << y;
  }
  EXPECT_EQ(s.row(16), std::string(80, 'Z'));
  EXPECT_EQ(s.row(17, 1, 52), std::string(52, 'Z'));
}

TEST(Roster, PrestigeSummary) {
  Session s;
  build::SaveSpec recipe = withUnits(2);
  recipe.alliedPrestige = 1234;
  // The largest unsigned 16-bit value; taken as signed it would show as -1.
  recipe.axisPrestige = 65535;
  openRoster(s, recipe);
  EXPECT_EQ(s.row(17, 53, 76), "Allied Prestige     1234");
  EXPECT_EQ(s.row(18, 53, 76), "Axis Prestige      65535");
  EXPECT_TRUE(
      coloured(s.console, 17, 53, 76, colour::LightGreen, colour::Black));
  EXPECT_TRUE(
      coloured(s.console, 18, 53, 76, colour::LightGreen, colour::Black));
  EXPECT_EQ(s.row(17, 77, 80), spaces(4));
  EXPECT_EQ(s.row(18, 77, 80), spaces(4));
  EXPECT_EQ(s.row(18, 1, 16), "Game   1: Poland");
}

TEST(Roster, UnitCounterRoundsThePercentageHalvesUp) {
  struct Case {
    int unit, units;
    int percent;
    const char* shown;
  };
  // 1 of 8 is 12.5 percent, the exact half, and becomes 13; 1 of 399 is about 0.25 and shows 0,
  // and 200 of 399 is about 50.1 and shows 50.
  const std::vector<Case> cases = {
      {1, 399, 0, "Unit   1 of 399  [  0%]"},
      {1, 8, 13, "Unit   1 of   8  [ 13%]"},
      {2, 3, 67, "Unit   2 of   3  [ 67%]"},
      {1, 3, 33, "Unit   1 of   3  [ 33%]"},
      {200, 399, 50, "Unit 200 of 399  [ 50%]"},
      {399, 399, 100, "Unit 399 of 399  [100%]"},
      {8, 8, 100, "Unit   8 of   8  [100%]"},
      {1, 1, 100, "Unit   1 of   1  [100%]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    Session s;
    s.editor.NumberOfUnits = static_cast<int16_t>(c.units);
    s.editor.CursorListPosition = static_cast<uint16_t>(c.unit);
    s.editor.DisplayCursor();
    EXPECT_EQ(s.editor.PercentOfUnits, c.percent);
    EXPECT_EQ(s.row(17, 1, 24), std::string(c.shown) + " ");
    EXPECT_TRUE(
        coloured(s.console, 17, 1, 23, colour::LightGreen, colour::Black));
  }
}

TEST(Roster, MarkerStandsOnTheCursorCellAndTheConsoleCursorStaysThere) {
  struct Case {
    int x, y;
  };
  for (const Case& c : {Case{28, 6}, Case{49, 11}, Case{77, 15}}) {
    SCOPED_TRACE(c.x * 100 + c.y);
    Session s;
    s.editor.NumberOfUnits = 10;
    // Row 6 shows list position 1, so rows 6, 11 and 15 go with positions 1, 6 and 10.
    s.editor.CursorListPosition = static_cast<uint16_t>(c.y - 5);
    s.editor.CursorX = static_cast<int16_t>(c.x);
    s.editor.CursorY = static_cast<int16_t>(c.y);
    s.editor.DisplayCursor();
    EXPECT_TRUE(markerAt(s.console, c.x, c.y));
    // The marker is two cells wide: the cells on either side of it must be blank, and the console
    // cursor must end on its first cell.
    EXPECT_EQ(s.at(c.x - 1, c.y).ch, ' ');
    EXPECT_EQ(s.at(c.x + 2, c.y).ch, ' ');
    EXPECT_EQ(s.console.wherex(), c.x);
    EXPECT_EQ(s.console.wherey(), c.y);
    EXPECT_EQ(s.editor.HoldCursorX, c.x);
    EXPECT_EQ(s.editor.HoldCursorY, c.y);
  }
}

TEST(Roster, FirstPassLeavesTheMarkerAndCursorOnTheFirstUnit) {
  Session s;
  openRoster(s, withUnits(4));
  EXPECT_EQ(s.row(17, 1, 23), "Unit   1 of   4  [ 25%]");
  // Column 28 is the first cell of the strength field, which runs to column 34, so the roster
  // opens with strength selected.
  EXPECT_TRUE(markerAt(s.console, 28, 6));
  EXPECT_EQ(s.console.wherex(), 28);
  EXPECT_EQ(s.console.wherey(), 6);
}

}  // namespace
}  // namespace qm::test
