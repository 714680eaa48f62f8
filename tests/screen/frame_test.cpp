/*
 * Checks the fixed parts of the roster screen cell by cell: the title band, column headings, key
 * legend, report-code line and game label. openRoster takes a save recipe through the editor to a
 * drawn roster, and the tests read text and colours back from the session's console. The label
 * table skips that path: it sets the editor's fields by hand and calls DisplayFileLabel alone.
 * Rows and columns count from 1, and both ends of a range are included.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "checks.h"

namespace qm::test {
namespace {

TEST(Frame, TitleBandAndColumnHeadings) {
  Session s;
  openRoster(s, {});
  EXPECT_FALSE(s.console.cursorShown());
  for (int y : {1, 2}) {
    SCOPED_TRACE(y);
    EXPECT_NE(s.row(y), spaces(80));
    EXPECT_TRUE(coloured(s.console, y, 1, 80, colour::Yellow, colour::Blue));
  }
  EXPECT_EQ(s.row(3), spaces(80));
  EXPECT_TRUE(coloured(s.console, 3, 1, 80, colour::LightGrey, colour::Black));

  EXPECT_EQ(s.row(4),
            "                        exp    str     fl     am    ent     mv    "
            "  x      y    ");
  EXPECT_TRUE(coloured(s.console, 4, 1, 80, colour::Yellow, colour::Red));
  struct Label {
    const char* text;
    int column;
  };
  for (const Label& l :
       {Label{"exp", 25}, Label{"str", 32}, Label{"fl", 40}, Label{"am", 47},
        Label{"ent", 53}, Label{"mv", 61}, Label{"x", 69}, Label{"y", 76}}) {
    SCOPED_TRACE(l.text);
    // A label must start at its column and be followed by a blank, so a shift of one cell fails:
    // exp fills columns 25 to 27 and column 28 is empty.
    const int len = static_cast<int>(std::strlen(l.text));
    EXPECT_EQ(s.row(4, l.column, l.column + len - 1), l.text);
    EXPECT_EQ(s.at(l.column + len, 4).ch, ' ');
  }
  EXPECT_EQ(s.row(5), spaces(80));
  EXPECT_TRUE(coloured(s.console, 5, 1, 80, colour::LightGrey, colour::Black));
}

TEST(Frame, KeyLegendAndInactiveUnitsNote) {
  Session s;
  openRoster(s, {});
  const std::string legend[] = {
      " exp = experience  ent = entrenchment  \xBA  select with:  \xBA  enter: "
      "change value  ",
      " str = strength     mv = moves         \xBA  PgUp, PgDown  \xBA  P: "
      "prestige toggle   ",
      "  fl = fuel          x = x-coordinate  \xBA  Home, End     \xBA  Q: "
      "quit              ",
      "  am = ammo          y = y-coordinate  \xBA  arrow keys    \xBA       "
      "                "};
  for (int i = 0; i < 4; ++i) {
    const int y = 20 + i;
    SCOPED_TRACE(y);
    EXPECT_EQ(s.row(y), legend[i]);
    // 186 is 0xBA, code page 437's double vertical bar; columns 40 and 57 keep the two separators
    // in line over all four rows.
    EXPECT_EQ(s.at(40, y).ch, 186);
    EXPECT_EQ(s.at(57, y).ch, 186);
    EXPECT_TRUE(coloured(s.console, y, 1, 80, colour::Yellow, colour::Blue));
  }
  EXPECT_EQ(s.row(24),
            " Red indicates inactive units. (strength=0)  Enter a non-0 value "
            "to reactivate. ");
  EXPECT_TRUE(coloured(s.console, 24, 1, 80, colour::LightRed, colour::Blue));
  EXPECT_EQ(s.row(19), spaces(80));
  // No faulty record: the report-code line is not written.
  EXPECT_EQ(s.editor.OffsetError, 0);
  EXPECT_EQ(s.row(25), spaces(80));
  EXPECT_TRUE(coloured(s.console, 25, 1, 80, colour::LightGrey, colour::Black));
}

TEST(Frame, ReportCodeLineNamesTheFirstFaultyRecord) {
  Session s;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(8, recipe.layout);
  recipe.flaws = {{5, build::Flaw::BadNameChar}};
  openRoster(s, recipe);
  // The flaw is in record 5, counted from 0, so records 0 to 4 are listed and the three from the
  // flaw on are not. OffsetError is one less than the faulty record's offset, and that number goes
  // into the code in hexadecimal.
  ASSERT_EQ(s.editor.NumberOfUnits, 5);
  ASSERT_EQ(s.editor.OffsetError, build::recordOffset(0, 5) - 1);
  char code[32];
  std::snprintf(code, sizeof code, "KV%X-%X-103", kKnownLayouts[0].scenario,
                build::recordOffset(0, 5) - 1);
  const std::string head = " Please report this code: ";
  const std::string tail = " (See the file korvane.txt for more...)";
  const std::string line = " " + head + code + tail;
  EXPECT_EQ(s.row(25), line + spaces(80 - static_cast<int>(line.size())));
  // The text starts in column 2 after one blank and head is 26 characters long, so the code begins
  // in column 28; the colour changes there and again right after the code's last character.
  const int codeFrom = 2 + static_cast<int>(head.size());
  const int codeTo = codeFrom + static_cast<int>(std::strlen(code)) - 1;
  EXPECT_TRUE(
      coloured(s.console, 25, 2, codeFrom - 1, colour::White, colour::Black));
  EXPECT_TRUE(coloured(s.console, 25, codeFrom, codeTo, colour::LightGreen,
                       colour::Black));
  EXPECT_TRUE(coloured(s.console, 25, codeTo + 1, static_cast<int>(line.size()),
                       colour::White, colour::Black));
  // The line fits on the row: nothing scrolled.
  EXPECT_EQ(s.row(24, 1, 30), " Red indicates inactive units.");
}

TEST(Frame, GameLabelLine) {
  struct Case {
    const char* name;
    int slot;
    std::vector<uint8_t> label;  // the 16 bytes of FileLabel1
    std::string shown;           // columns 1 to 24
  };
  auto label = [](const std::string& bytes) {
    // Bytes past the text stay zero and bytes past 16 are dropped. A text of 16 leaves no zero
    // byte at all, so the display has to stop at 14 by itself.
    std::vector<uint8_t> l(16, 0);
    for (size_t i = 0; i < bytes.size() && i < 16; ++i)
      l[i] = static_cast<uint8_t>(bytes[i]);
    return l;
  };
  const std::vector<Case> cases = {
      {"slot 1 pads the number", 1, label("Poland"),
       "Game   1: Poland        "},
      {"slot 10 fills the field", 10, label("Poland"),
       "Game  10: Poland        "},
      {"at most 14 bytes", 3, label("ABCDEFGHIJKLMNOP"),
       "Game   3: ABCDEFGHIJKLMN"},
      {"a leading zero byte shows nothing", 7,
       label(std::string("\0Hidden", 7)), "Game   7:               "},
      {"stops at the first zero byte", 2, label(std::string("Ab\0cd", 5)),
       "Game   2: Ab            "},
      {"control bytes are glyphs", 4, label("\a\n\r\x1b"),
       "Game   4: \a\n\r\x1b          "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.editor.FileEdited = static_cast<int16_t>(c.slot);
    std::memcpy(s.editor.FileLabel1, c.label.data(), 16);
    s.editor.DisplayFileLabel();
    EXPECT_EQ(s.row(18, 1, 24), c.shown);
    EXPECT_EQ(s.row(18, 25, 80), spaces(56));
    EXPECT_TRUE(
        coloured(s.console, 18, 1, 10, colour::LightGreen, colour::Black));
    // Counts the label bytes that are drawn: 6 for Poland, which makes the white range columns 11
    // to 16, and 0 for a leading zero byte, which leaves the range empty.
    int shown = 0;
    while (shown < 14 && c.label[shown] != 0) ++shown;
    EXPECT_TRUE(
        coloured(s.console, 18, 11, 10 + shown, colour::White, colour::Black));
    // Bell, line feed and carriage return must be drawn, not obeyed: no bell rang and the cursor
    // is still on row 18.
    EXPECT_EQ(s.backend.bells, 0);
    EXPECT_EQ(s.console.wherey(), 18);
  }
}

TEST(Frame, GameLabelOfTheChosenSaveIsItsFirst14Bytes) {
  Session s;
  build::SaveSpec recipe;
  // Exactly 14 bytes, control bytes among them; the second label follows.
  recipe.label1 = "Op\a\n\r\x1bSeaLion1";
  recipe.label2 = "Lion";
  openRoster(s, recipe, 10);
  EXPECT_EQ(s.editor.FileEdited, 10);
  EXPECT_EQ(s.row(18, 1, 25), "Game  10: Op\a\n\r\x1bSeaLion1 ");
  EXPECT_EQ(s.backend.bells, 0);
  // The label fills all 14 bytes of its field, so the editor's 16-byte copy must hold a zero right
  // after it.
  EXPECT_EQ(s.editor.FileLabel1[14], 0);
  EXPECT_TRUE(coloured(s.console, 18, 11, 24, colour::White, colour::Black));
}

}  // namespace
}  // namespace qm::test
