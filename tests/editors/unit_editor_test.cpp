/*
 * Plays scripted key presses into a unit editor session and checks the screen, the chirps, the
 * count of changes and the bytes of game.sv0. Each test opens a save of three units, moves to a
 * unit's value, queues its keys and then runs the session. Keys and marks are queued before the
 * run, because the run uses them up and ends when the program quits or no key is left. Screens
 * from the middle of a run are read from the marked moments, while the session's own console shows
 * only the last one.
 */
#include <gtest/gtest.h>

#include "editing.h"

namespace qm::test {
namespace {

// The layout goes to the save and to its sample units alike, so that both follow the same record
// format.
build::SaveSpec threeUnits(int layout = 0) {
  build::SaveSpec game;
  game.layout = layout;
  game.units = build::sampleUnits(3, layout);
  return game;
}

TEST(EntryField, OpensItsWindowsOverTheValueWithTheRange) {
  const KnownLayout& l = kKnownLayouts[0];
  char x[32], y[32];
  // Each expected text is 25 characters, the width of cells 26 to 50: 14 up to the number, 5 for
  // the number and 6 blanks.
  std::snprintf(x, sizeof x, "       1  to  %5d      ", l.maxHexX);
  std::snprintf(y, sizeof y, "       0  to  %5d      ", l.maxHexY);
  const std::string byte = "       0  to    255      ";
  // Indexed by column: only column 0 goes up to 999, columns 1 to 5 stop at 255, and x and y take
  // the layout's bounds.
  const std::string ranges[8] = {
      "       0  to    999      ", byte, byte, byte, byte, byte, x, y};
  for (int column = 0; column < 8; ++column) {
    SCOPED_TRACE(column);
    Session s;
    openSave(s, threeUnits());
    moveTo(s, 2, column);
    s.backend.keys({key::Enter});
    // In a script < is Backspace, so the 1 is erased and 12 is left in the field.
    s.backend.keys(script("1<12"));
    s.run();  // ends waiting in the field
    ASSERT_EQ(s.status, -1);
    // X is the marker's cell, just right of the value. The value fills the seven cells X - 7 to X
    // - 1, and the field covers only the last six of them.
    const int X = kValueColumns[column].x;
    EXPECT_EQ(s.row(17, 26, 50), "      allowed range:     ");
    EXPECT_EQ(s.row(18, 26, 50), ranges[column]);
    EXPECT_TRUE(coloured(s.console, 17, 26, 50, 14, 4));
    EXPECT_TRUE(coloured(s.console, 18, 26, 50, 14, 4));
    EXPECT_EQ(s.row(7, X - 6, X - 1), "    12");
    EXPECT_TRUE(coloured(s.console, 7, X - 6, X - 1, 14, 4));
    EXPECT_EQ(s.at(X - 7, 7).bg, 0);  // the value's first cell stays
    EXPECT_EQ(s.at(X, 7).ch, 17);     // and so does the marker
    EXPECT_EQ(s.console.wherex(), X);
    EXPECT_EQ(s.console.wherey(), 7);
    EXPECT_EQ(s.backend.chirps(), 0);
  }
}

TEST(UnitEditor, AcceptedValueIsWrittenAloneAndSaved) {
  struct Case {
    int column;
    std::vector<uint16_t> keys;
    int field;
    int value;
  };
  const std::vector<uint16_t> keypad = {key::KeypadDigit[4],
                                        key::KeypadDigit[2], key::Enter};
  // The entries also cover correcting and leading zeros: 9<25 gives 25, 12<<9 gives 9 and 007
  // gives 7.
  const Case cases[] = {
      {1, script("9<25\n"), field::Strength, 25},
      {2, script("007\n"), field::Fuel, 7},
      {2, keypad, field::Fuel, 42},
      {3, script("2555\n"), field::Ammo, 255},  // a fourth digit is ignored
      {4, script("0\n"), field::Entrenchment, 0},
      {5, script("12<<9\n"), field::Moves, 9},
      {6, script("123\n"), field::X, 12},  // a third digit is ignored
      {7, script("0\n"), field::Y, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    SCOPED_TRACE(c.value);
    Session s;
    Moments moments(s);
    const auto before = openSave(s, threeUnits());
    moveTo(s, 2, c.column);
    s.backend.keys({key::Enter});
    s.backend.keys(c.keys);
    // The mark stands between the keys, so it keeps the roster as it was after the edit and before
    // Q put a question over it.
    moments.mark("edited");
    // A value the save already holds: nothing is written, and the end is
    // that of a save that wrote (no key waited for).
    s.backend.keys({key::Q, key::y, key::y});
    s.run();
    ASSERT_EQ(s.status, 1);
    EXPECT_TRUE(s.backend.queue.empty());  // the save question was asked
    EXPECT_EQ(s.backend.chirps(), 0);
    EXPECT_EQ(s.editor.changes, 1);
    const Console& roster = moments["edited"];
    const int X = kValueColumns[c.column].x;
    EXPECT_EQ(roster.text(7, X - 7, X - 1), field7(c.value));
    EXPECT_TRUE(coloured(roster, 7, X - 7, X - 1, 11, 0));
    EXPECT_TRUE(markerAt(roster, X, 7));  // on the cell it was on
    // The help window is gone (the short page blanks row 17 again).
    EXPECT_EQ(roster.text(17, 26, 50), std::string(25, ' '));
    EXPECT_EQ(roster.text(18, 26, 50), std::string(25, ' '));
    EXPECT_TRUE(coloured(roster, 17, 26, 50, -1, 0));
    EXPECT_TRUE(coloured(roster, 18, 26, 50, 7, 0));
    // Units count from 1 for moveTo but from 0 for recordOffset, so unit 2 is record 1. In the
    // first case only its strength byte may differ, and it must be 25.
    expectOnly(
        before, s.folder.get("game.sv0"),
        {{build::recordOffset(0, 1) + c.field, static_cast<uint8_t>(c.value)}});
  }
}

TEST(UnitEditor, ValuesOutsideTheRangeChirpAndAreNotWritten) {
  struct Case {
    int layout;
    int column;
    int field;  // the record offset of the column's value
    std::string keys;
    int chirps;
    int written;  // -1: nothing
  };
  // A refused value costs one chirp for each Enter and stays in the field. After 256, one
  // Backspace leaves 25, which is accepted; 999 with two Enters chirps twice, and three Backspaces
  // then empty the field, so the last Enter writes nothing.
  std::vector<Case> cases = {
      {0, 1, field::Strength, "256\n<\n", 1, 25},
      {0, 1, field::Strength, "999\n\n<<<\n", 2, -1},
      {0, 2, field::Fuel, "300\n<<<\n", 1, -1},
  };
  for (int layout : {0, 5}) {
    const auto mx = std::to_string(kKnownLayouts[layout].maxHexX);
    const auto my = std::to_string(kKnownLayouts[layout].maxHexY);
    const auto px = std::to_string(kKnownLayouts[layout].maxHexX + 1);
    const auto py = std::to_string(kKnownLayouts[layout].maxHexY + 1);
    cases.push_back({layout, 6, field::X, "0\n<\n", 1, -1});  // x starts at 1
    cases.push_back({layout, 6, field::X, "1\n", 0, 1});
    cases.push_back({layout, 6, field::X, mx + "\n", 0, std::stoi(mx)});
    // The x field takes two digits, so the bound plus one must still fit in two. With a bound of
    // 99, 100 would be read as 10 and accepted.
    cases.push_back({layout, 6, field::X, px + "\n<<\n", 1, -1});
    cases.push_back({layout, 7, field::Y, "0\n", 0, 0});  // y starts at 0
    cases.push_back({layout, 7, field::Y, my + "\n", 0, std::stoi(my)});
    cases.push_back({layout, 7, field::Y, py + "\n<<\n", 1, -1});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    SCOPED_TRACE(c.column);
    SCOPED_TRACE(c.keys);
    Session s;
    const auto before = openSave(s, threeUnits(c.layout));
    moveTo(s, 1, c.column);
    s.backend.keys({key::Enter});
    s.backend.keys(script(c.keys));
    quitAndRun(s, c.written >= 0, c.chirps);
    std::map<int, uint8_t> changed;
    // Zero is a real value here (y may be 0), so only -1 means no write. The map then stays empty
    // and the whole file must be unchanged.
    if (c.written >= 0)
      changed[build::recordOffset(c.layout, 0) + c.field] =
          static_cast<uint8_t>(c.written);
    expectOnly(before, s.folder.get("game.sv0"), changed);
  }
}

TEST(UnitEditor, RefusedValueStaysInTheFieldForCorrecting) {
  Session s;
  Moments moments(s);
  openSave(s, threeUnits());
  moveTo(s, 1, 1);
  s.backend.keys({key::Enter});
  s.backend.keys(script("256\n"));
  moments.mark("refused");
  s.backend.keys(script("<"));
  moments.mark("corrected");
  s.backend.keys(script("\n"));
  s.run();
  // Waiting for the Backspace: one chirp, the field still open with 256.
  const Console& refused = moments["refused"];
  EXPECT_EQ(refused.text(6, 29, 34), "   256");
  EXPECT_TRUE(coloured(refused, 6, 29, 34, 14, 4));
  EXPECT_EQ(refused.text(17, 26, 50), "      allowed range:     ");
  const Console& corrected = moments["corrected"];
  EXPECT_EQ(corrected.text(6, 29, 34), "    25");
  EXPECT_EQ(s.backend.chirps(), 1);
  EXPECT_EQ(s.row(6, 28, 34), field7(25));  // the roster after the write
}

TEST(UnitEditor, StrengthZeroMakesTheUnitInactiveAndNonZeroBringsItBack) {
  Session s;
  Moments moments(s);
  auto game = threeUnits();
  game.units[0].strength = 7;
  const auto before = openSave(s, game);
  moveTo(s, 1, 1);
  s.backend.keys({key::Enter});
  s.backend.keys(script("0\n"));
  moments.mark("inactive");
  // No move is needed before this Enter, since accepting a value leaves the cursor on the same
  // cell.
  s.backend.keys({key::Enter});
  s.backend.keys(script("5\n"));
  moments.mark("active");
  s.backend.keys({key::Q, key::y, key::y});
  s.run();
  ASSERT_EQ(s.status, 1);
  const Console& inactive = moments["inactive"];
  EXPECT_EQ(inactive.text(6, 28, 34), field7(0));
  EXPECT_TRUE(coloured(inactive, 6, 1, 27, 12, 0));
  // Unit 2's row is checked too, so that recolouring more than the edited unit would fail.
  EXPECT_TRUE(coloured(inactive, 7, 1, 76, 11, 0));
  const Console& active = moments["active"];
  EXPECT_EQ(active.text(6, 28, 34), field7(5));
  EXPECT_TRUE(coloured(active, 6, 1, 27, 11, 0));
  // The 0 in between leaves no trace: after both edits only the strength byte differs from the
  // opened save, 5 where it was 7.
  expectOnly(before, s.folder.get("game.sv0"),
             {{build::recordOffset(0, 0) + field::Strength, 5}});
}

TEST(UnitEditor, EnterOnAnEmptyFieldLeavesWithoutAChange) {
  Session s;
  Moments moments(s);
  const auto before = openSave(s, threeUnits());
  moveTo(s, 1, 2);
  // After the first Enter opens the field, the other keys must all do nothing: no character, no
  // chirp and no way out of the field.
  s.backend.keys({key::Enter, key::Backspace, key::Escape, key::Left, key::Up,
                  key::PageDown, key::fromAscii('a')});
  moments.mark("field");
  s.backend.keys({key::Enter});
  moments.mark("roster");
  s.backend.keys({key::Q});
  moments.mark("quit");
  s.backend.keys({key::y});
  s.run();
  // Quit? then y ended the program: no save question was asked.
  ASSERT_EQ(s.status, 1);
  const Console& field = moments["field"];
  EXPECT_EQ(field.text(6, 36, 41), "      ");
  EXPECT_TRUE(coloured(field, 6, 36, 41, 14, 4));
  EXPECT_EQ(field.wherex(), 42);
  EXPECT_EQ(field.text(17, 26, 50), "      allowed range:     ");
  // The roster again, cursor where it was; then the quit question.
  const Console& roster = moments["roster"];
  EXPECT_EQ(roster.wherex(), 42);
  EXPECT_EQ(roster.wherey(), 6);
  EXPECT_EQ(roster.text(17, 26, 50), std::string(25, ' '));
  EXPECT_TRUE(coloured(roster, 17, 26, 50, -1, 0));
  EXPECT_TRUE(coloured(roster, 18, 26, 50, 7, 0));
  EXPECT_EQ(moments["quit"].text(17, 26, 50), "       Quit? (y/n)       ");
  EXPECT_EQ(s.backend.chirps(), 0);
  EXPECT_EQ(s.editor.changes, 0);
  // Up and PageDown were pressed inside the field and must not have moved the list behind it.
  EXPECT_EQ(s.editor.CursorListPosition, 1);
  EXPECT_EQ(s.folder.get("game.sv0"), before);
}

// What counts is an accepted entry, not a difference in value: typing 40 over 40 makes one change,
// so quitting still asks about saving.
TEST(UnitEditor, SameValueAgainStillCountsAsAChange) {
  Session s;
  auto game = threeUnits();
  game.units[0].fuel = 40;
  const auto before = openSave(s, game);
  moveTo(s, 1, 2);
  s.backend.keys({key::Enter});
  s.backend.keys(script("40\n"));
  s.backend.keys({key::Q, key::y, key::n});
  s.run();
  ASSERT_EQ(s.status, 1);
  EXPECT_TRUE(s.backend.queue.empty());  // the save question took the n
  EXPECT_EQ(s.editor.changes, 1);
  EXPECT_EQ(s.folder.get("game.sv0"), before);
}

}  // namespace
}  // namespace qm::test
