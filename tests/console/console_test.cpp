/*
 * Drives a Console over a fresh ScriptedBackend and reads back what the output did: the cells of
 * the grid, the cursor, the collected standard output and the number of bells. Columns and rows
 * count from 1, with column 80 and row 25 the last. Formatted output through cprintf obeys bell,
 * line feed and carriage return, while putglyph draws those same bytes as glyphs, and printf
 * leaves the grid alone. The code page 437 table is checked by itself, without a console.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "scripted.h"

namespace qm {
namespace {

TEST(Console, WrapsAfterColumn80AndCarriageReturnThenChangesNothing) {
  ScriptedBackend backend;
  Console con(backend);
  con.gotoxy(1, 4);
  // The format gives 79 blanks and then x in column 80. The wrap comes at once, so the cursor is
  // already at 1,5 when the carriage return arrives; a wrap put off until the next character would
  // leave it on row 4.
  con.cprintf("%80s\r", "x");
  EXPECT_EQ(con.wherex(), 1);
  EXPECT_EQ(con.wherey(), 5);
  EXPECT_EQ(con.cell(80, 4).ch, 'x');
}

// Where the cursor ends after some output from a given cell.
TEST(Console, LineHandlingMovesTheCursorAsTheScreenExpects) {
  struct Case {
    const char* name;
    int x, y;
    std::string text;
    int endX, endY;
  };
  const std::vector<Case> cases = {
      {"carriage return goes to column 1", 10, 3, "ab\r", 1, 3},
      {"line feed keeps the column", 10, 3, "ab\n", 12, 4},
      {"CR LF starts the next row", 10, 3, "ab\r\n", 1, 4},
      {"a character in column 80 moves to the next row", 79, 7, "ab", 1, 8},
      {"after the wrap CR changes nothing", 79, 7, "ab\r", 1, 8},
      {"after the wrap LF goes one row further", 79, 7, "ab\n", 1, 9},
      {"80 characters from column 1 fill the row", 1, 12, std::string(80, '-'),
       1, 13},
      {"LF on the last row stays on it", 5, 25, "\n", 5, 25},
      {"column 80 of the last row stays on the last row", 80, 25, "z", 1, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new console for each case keeps one case's cursor and scrolling out of the next.
    ScriptedBackend backend;
    Console con(backend);
    con.gotoxy(c.x, c.y);
    con.cprintf("%s", c.text.c_str());
    EXPECT_EQ(con.wherex(), c.endX);
    EXPECT_EQ(con.wherey(), c.endY);
    EXPECT_EQ(backend.bells, 0);
  }
}

TEST(Console, OutputPastTheLastRowScrollsTheScreenUp) {
  ScriptedBackend backend;
  Console con(backend);
  con.gotoxy(1, 1);
  con.cprintf("top");
  con.gotoxy(1, 2);
  con.cprintf("second");
  con.gotoxy(1, 25);
  con.textbackground(colour::Blue);
  // The line feed on row 25 moves everything up by one: "top" is lost, "second" goes from row 2 to
  // 1 and "bottom" from 25 to 24.
  con.cprintf("bottom\r\n");
  EXPECT_EQ(con.text(1, 1, 6), "second");
  EXPECT_EQ(con.text(24, 1, 6), "bottom");
  EXPECT_EQ(con.text(25), std::string(80, ' '));
  // The new row takes the background in effect.
  EXPECT_EQ(con.cell(1, 25).bg, colour::Blue);
  EXPECT_EQ(con.wherex(), 1);
  EXPECT_EQ(con.wherey(), 25);

  // A full last row also scrolls once, and only once.
  con.gotoxy(1, 25);
  // 77 blanks and "end" fill columns 1 to 80, and the wrap does the scrolling without a line feed.
  // A second scroll would put "end" on row 23.
  con.cprintf("%80s", "end");
  EXPECT_EQ(con.text(24, 78, 80), "end");
  EXPECT_EQ(con.text(23, 1, 6), "bottom");
  EXPECT_EQ(con.wherex(), 1);
  EXPECT_EQ(con.wherey(), 25);
}

TEST(Console, ClearScreenBlanksInTheCurrentBackgroundAndHomesTheCursor) {
  ScriptedBackend backend;
  Console con(backend);
  con.gotoxy(30, 10);
  con.cprintf("something");
  con.textcolor(colour::Yellow);
  con.textbackground(colour::Blue);
  con.clrscr();
  EXPECT_EQ(con.wherex(), 1);
  EXPECT_EQ(con.wherey(), 1);
  for (int y = 1; y <= kRows; ++y)
    for (int x = 1; x <= kColumns; ++x) {
      ASSERT_EQ(con.cell(x, y).ch, ' ') << x << "," << y;
      ASSERT_EQ(con.cell(x, y).bg, colour::Blue) << x << "," << y;
    }
}

TEST(Console, ZeroAndControlBytesFromASaveAreDrawnAsGlyphs) {
  ScriptedBackend backend;
  Console con(backend);
  con.gotoxy(5, 9);
  con.textcolor(colour::White);
  // The formatted text is a single zero byte, so its length must come from the formatting and not
  // from a search for the terminator.
  con.cprintf("%c", 0);
  EXPECT_EQ(con.cell(5, 9).ch, 0);
  EXPECT_EQ(con.wherex(), 6);
  for (int b : {7, 10, 13, 27}) con.putglyph(static_cast<uint8_t>(b));
  EXPECT_EQ(con.cell(6, 9).ch, 7);
  EXPECT_EQ(con.cell(7, 9).ch, 10);
  EXPECT_EQ(con.cell(8, 9).ch, 13);
  EXPECT_EQ(con.cell(9, 9).ch, 27);
  EXPECT_EQ(con.cell(9, 9).fg, colour::White);
  EXPECT_EQ(con.wherex(), 10);
  EXPECT_EQ(con.wherey(), 9);
  EXPECT_EQ(backend.bells, 0);
}

TEST(Console, BellInFormattedOutputRingsAndDrawsNothing) {
  ScriptedBackend backend;
  Console con(backend);
  con.gotoxy(3, 3);
  con.cprintf("a\ab");
  EXPECT_EQ(backend.bells, 1);
  // Three bytes fill two cells: the cursor goes from column 3 to 5, and column 5 stays blank.
  EXPECT_EQ(con.text(3, 3, 5), "ab ");
  EXPECT_EQ(con.wherex(), 5);
}

TEST(Console, StandardOutputIsCollectedAndItsBellRings) {
  ScriptedBackend backend;
  Console con(backend);
  con.printf("\a");
  con.printf("KV%X-%X-%i\n", 0x1F, 0x5A3, 103);
  EXPECT_EQ(backend.bells, 1);
  EXPECT_EQ(con.standardOutput(), "KV1F-5A3-103\n");
  // Nothing reaches the grid.
  for (int y = 1; y <= kRows; ++y) EXPECT_EQ(con.text(y), std::string(80, ' '));
}

TEST(Console, NormalVideoRestoresLightGreyOnBlack) {
  ScriptedBackend backend;
  Console con(backend);
  con.textcolor(colour::LightRed);
  con.textbackground(colour::Red);
  con.normvideo();
  EXPECT_EQ(con.foreground(), colour::LightGrey);
  EXPECT_EQ(con.background(), colour::Black);
  con.cprintf("x");
  EXPECT_EQ(con.cell(1, 1), (Cell{'x', 7, 0}));
}

TEST(Cp437, MarkerAndBarGlyphsAndEveryByteIsPrintable) {
  EXPECT_EQ(cp437ToUnicode(17), U'\u25C4');
  EXPECT_EQ(cp437ToUnicode(186), U'\u2551');
  EXPECT_EQ(cp437ToUnicode('A'), U'A');
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const char32_t u = cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_GE(u, U' ');
    // 0x7F to 0x9F are control characters, and the range below it holds UTF-16 surrogates, which
    // are no characters by themselves.
    EXPECT_FALSE(u >= 0x7F && u < 0xA0);
    EXPECT_FALSE(u >= 0xD800 && u < 0xE000);
    // Byte 0 may share its glyph with another byte; the other 255 must all differ.
    if (b != 0) {
      EXPECT_TRUE(seen.insert(u).second) << "shared glyph";
    }
  }
}

}  // namespace
}  // namespace qm
