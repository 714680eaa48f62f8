// The cells the writer's bytes make on a console drawn cell by cell: frame
// after frame of changing grids must come out as the grids themselves, and
// the sequences the writer sends act as a terminal acts on them.
#include "console/cellscreen.h"

#include <gtest/gtest.h>

#include <clocale>
#include <random>
#include <string>

#include "console/terminfo.h"
#include "console/writer.h"
#include "scripted.h"

namespace qm {
namespace {

// The profile this build draws with: the Windows console's, else
// xterm-256color's (the same strings), cut down as the back end cuts it.
bool profile(TermCaps& caps) {
  for (const char* term : {"windows-console", "xterm-256color"})
    if (loadTerminal(term, caps).empty()) {
      caps = cellScreenCaps(caps);
      return true;
    }
  return false;
}

// Where the screen differs from the grid: text of every cell, background of
// every cell, foreground of every cell with something on it; "" when not.
std::string difference(const CellScreen& screen, const Console& con) {
  for (int y = 1; y <= kRows; ++y)
    for (int x = 1; x <= kColumns; ++x) {
      const Cell& want = con.cell(x, y);
      const CellScreen::Cell& got = screen.at(x - 1, y - 1);
      const bool blank = want.ch == ' ' || want.ch == 0;
      // The glyph, or its ASCII stand-in where the locale gives the glyph
      // no one-column width.
      const bool glyph =
          blank ? got.ch == u' '
                : got.ch == cp437ToUnicode(want.ch) ||
                      got.ch == static_cast<char16_t>(cp437ToAscii(want.ch));
      if (!glyph || got.bg != want.bg || (!blank && got.fg != want.fg))
        return "cell " + std::to_string(x) + "," + std::to_string(y) + ": U+" +
               std::to_string(static_cast<int>(got.ch)) + " fg " +
               std::to_string(got.fg) + " bg " + std::to_string(got.bg) +
               ", the grid has byte " + std::to_string(want.ch) + " fg " +
               std::to_string(want.fg) + " bg " + std::to_string(want.bg);
    }
  return "";
}

TEST(CellScreen, EveryFrameTheWriterSendsComesOutAsTheGrid) {
  TermCaps caps;
  if (!profile(caps)) GTEST_SKIP() << "no xterm-256color entry here";
  // The glyphs as UTF-8, as in the program's own UTF-8 locale.
  const std::string locale = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "C.UTF-8");
  ScriptedBackend backend;
  Console con(backend);
  ScreenWriter writer(caps, true);
  std::setlocale(LC_CTYPE, locale.c_str());
  writer.setSize(kColumns, kRows);
  CellScreen screen(kColumns, kRows, colour::LightGrey, colour::Black);
  writer.enter();
  std::mt19937 random(7);
  auto pick = [&](int n) {
    return static_cast<int>(random() % static_cast<unsigned>(n));
  };
  for (int frame = 0; frame < 60; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    // The first frame all new; then a few runs changed, now and then the
    // screen cleared or forgotten.
    const int runs = frame == 0 ? 400 : 1 + pick(12);
    if (frame > 0 && pick(15) == 0) {
      con.textbackground(pick(8));
      con.clrscr();
    }
    for (int i = 0; i < runs; ++i) {
      con.gotoxy(1 + pick(kColumns), 1 + pick(kRows));
      con.textcolor(pick(16));
      con.textbackground(pick(8));
      for (int n = 1 + pick(6); n > 0 && con.wherex() < kColumns; --n)
        con.putglyph(static_cast<uint8_t>(pick(3) == 0 ? ' ' : pick(256)));
    }
    if (pick(10) == 0) writer.forget();
    const bool shown = pick(2) == 0;
    con._setcursortype(shown ? 1 : 0);
    con.gotoxy(1 + pick(kColumns), 1 + pick(kRows - 1));
    writer.frame(con);
    screen.write(writer.take());
    ASSERT_EQ(difference(screen, con), "");
    EXPECT_EQ(screen.cursorVisible(), shown);
    if (shown) {
      EXPECT_EQ(screen.cursorX(), con.wherex() - 1);
      EXPECT_EQ(screen.cursorY(), con.wherey() - 1);
    }
  }
  // The last screen from the top of the cleared screen, its bottom row
  // left blank so that the line below it needs no scroll.
  con.textbackground(colour::Black);
  for (int x = 1; x <= kColumns; ++x) {
    con.gotoxy(x, kRows);
    con.putglyph(' ');
  }
  con.gotoxy(1, 1);
  writer.leave();
  writer.clearForExit();
  writer.lastScreen(con);
  screen.write(writer.take());
  EXPECT_EQ(difference(screen, con), "") << "the last screen";
  EXPECT_EQ(screen.cursorX(), 0) << "below the last screen";
  EXPECT_TRUE(screen.cursorVisible());
}

// One sequence (or a few) on a screen of 10 x 3 with "abc" written at its
// top left in the console's own colours.
struct Sequence {
  const char* what;
  std::string bytes;
  int x, y;            // the cursor after them
  std::u16string row;  // a row after them, trailing blanks left out
  int rowY = 0;
  uint8_t fg = 7, bg = 0;  // the colours of the row's first cell
};

TEST(CellScreen, TheWritersSequencesActAsOnATerminal) {
  const Sequence cases[] = {
      {"motions", "\x1b[2;4H", 3, 1, u"abc"},
      {"motions relative", "\x1b[2B\x1b[3C\x1b[A\x1b[D\x1b[5G\x1b[3d", 4, 2,
       u"abc"},
      {"motions stop at the edges", "\x1b[9A\x1b[99C", 9, 0, u"abc"},
      {"a carriage return and a backspace", "\r\b", 0, 0, u"abc"},
      {"a line feed returns the carriage", "\n", 0, 1, u"abc"},
      {"the last column waits for the next character", "\x1b[1;10HZ", 9, 0,
       u"abc      Z"},
      {"and moves on with it", "\x1b[1;10HZY", 1, 1, u"Y", 1},
      {"a motion ends the wait", "\x1b[1;10HZ\x1b[1;1HY", 1, 0, u"Ybc      Z"},
      {"erasing to the end of the row in the pen's background",
       "\x1b[44m\x1b[1;2H\x1b[K", 1, 0, u"a", 0, 7, 0},
      {"erasing some characters", "\x1b[1;1H\x1b[2X", 0, 0, u"  c"},
      {"clearing the screen", "\x1b[H\x1b[2J", 0, 0, u""},
      {"colours in one SGR, bright ones included", "\x1b[H\x1b[;93;41mX", 1, 0,
       u"Xbc", 0, 14, 4},
      {"colours of 256 below 16", "\x1b[H\x1b[38;5;12;48;5;2mX", 1, 0, u"Xbc",
       0, 9, 2},
      {"a reset gives the console's own colours",
       "\x1b[H\x1b[96;44m\x1b(B\x1b[mX", 1, 0, u"Xbc", 0, 7, 0},
      {"reverse", "\x1b[H\x1b[33;44;7mX", 1, 0, u"Xbc", 0, 1, 6},
      {"UTF-8 glyphs", "\x1b[H\xe2\x95\x91\xe2\x96\x88", 2, 0, u"║█c"},
      {"sequences it does not act on are skipped whole",
       "\x1b[?1049h\x1b[?1h\x1b=\x1b[>5mX", 4, 0, u"abcX"},
  };
  for (const Sequence& c : cases) {
    SCOPED_TRACE(c.what);
    CellScreen s(10, 3, 7, 0);
    s.write("abc");
    s.write(c.bytes);
    EXPECT_EQ(s.cursorX(), c.x);
    EXPECT_EQ(s.cursorY(), c.y);
    std::u16string row;
    for (int x = 0; x < s.width(); ++x) row += s.at(x, c.rowY).ch;
    while (!row.empty() && row.back() == u' ') row.pop_back();
    EXPECT_TRUE(row == c.row);
    EXPECT_EQ(s.at(0, c.rowY).fg, c.fg);
    EXPECT_EQ(s.at(0, c.rowY).bg, c.bg);
  }
}

TEST(CellScreen, ChangesBellsTheCursorAndCutWritesAreKept) {
  CellScreen s(10, 3, 7, 0);
  EXPECT_TRUE(s.takeChanged().empty());
  // A sequence and a glyph cut between writes.
  s.write("\x1b[2;");
  s.write("3H\xe2\x95");
  s.write("\x91\a\a\x1b[?25");
  s.write("l");
  EXPECT_EQ(s.at(2, 1).ch, u'║');
  EXPECT_EQ(s.takeBells(), 2);
  EXPECT_EQ(s.takeBells(), 0);
  EXPECT_FALSE(s.cursorVisible());
  const CellScreen::Rect r = s.takeChanged();
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.top, 1);
  EXPECT_EQ(r.right, 2);
  EXPECT_EQ(r.bottom, 1);
  EXPECT_TRUE(s.takeChanged().empty());
  // A line feed on the bottom row moves everything up.
  s.write("\x1b[3;1Hz\n");
  EXPECT_EQ(s.at(2, 0).ch, u'║');
  EXPECT_EQ(s.at(0, 1).ch, u'z');
  EXPECT_EQ(s.at(0, 2).ch, u' ');
  EXPECT_EQ(s.takeChanged().bottom, 2);
  // A new size keeps what fits and is all changed.
  s.resize(2, 2);
  EXPECT_EQ(s.at(0, 1).ch, u'z');
  const CellScreen::Rect all = s.takeChanged();
  EXPECT_EQ(all.right, 1);
  EXPECT_EQ(all.bottom, 1);
}

}  // namespace
}  // namespace qm
