// The screen writer's bytes, for terminal types as their terminfo entries
// describe them (and with one capability changed, to show what it does).
#include "console/writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "console/terminfo.h"
#include "scripted.h"

namespace qm {
namespace {

TermCaps capsOf(const std::string& term) {
  TermCaps caps;
  const std::string problem = loadTerminal(term, caps);
  EXPECT_EQ(problem, "") << term;
  return caps;
}

// A console and a writer that has already drawn its first frame.
struct Drawn {
  explicit Drawn(const TermCaps& caps, bool lineFeedDown = true)
      : writer(caps, true) {
    writer.setLineFeedMovesDown(lineFeedDown);
    con._setcursortype(0);
    writer.frame(con);
    first = writer.take();
  }
  // The bytes of the next frame.
  std::string frame() {
    writer.frame(con);
    return writer.take();
  }
  void put(int x, int y, int fg, int bg, const char* text) {
    con.gotoxy(x, y);
    con.textcolor(fg);
    con.textbackground(bg);
    con.cprintf("%s", text);
  }
  ScriptedBackend backend;
  Console con{backend};
  ScreenWriter writer;
  std::string first;
};

TEST(ScreenWriter, SgrSequencesAreCombinedAndTheOtherBytesKept) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"\x1b[93m\x1b[40m", "\x1b[93;40m"},
      {"\x1b(B\x1b[m\x1b[1m\x1b[33m", "\x1b(B\x1b[;1;33m"},
      {"\x1b[m\x0f\x1b[1m\x1b[37m", "\x1b[;1;37m\x0f"},
      {"\x1b[0m\x1b[1m", "\x1b[0;1m"},
      {"\x1b[m\x0f", "\x1b[m\x0f"},
      {"\x1b[0m", "\x1b[m"},
      {"\x1b[?25l", "\x1b[?25l"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(combineSgr(c.in), c.out) << c.in;
}

TEST(ScreenWriter, AFrameSendsOnlyWhatChangedWithOneSgrAndNoReset) {
  const TermCaps caps = capsOf("xterm-256color");
  Drawn d(caps);
  EXPECT_EQ(d.frame(), "") << "nothing changed, nothing is sent";

  d.put(10, 5, colour::Yellow, colour::Blue, "AB");
  const std::string out = d.frame();
  // Both colours in one SGR, the two cells, and the attributes left as the
  // last cell has them.
  EXPECT_NE(out.find("\x1b[93;44mAB"), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.size() - 2), "AB") << out;
  EXPECT_EQ(out.find("\x1b[m"), std::string::npos) << out;

  // Only the colour that changes is sent again.
  d.put(12, 5, colour::LightCyan, colour::Blue, "C");
  EXPECT_EQ(d.frame(), "\x1b[96mC");
}

TEST(ScreenWriter, TheCheapestMotionIsTaken) {
  const TermCaps caps = capsOf("xterm-256color");
  struct Case {
    const char* what;
    int x, y;          // the second cell written, after one at (20, 8)
    const char* move;  // what goes between the two glyphs
  } cases[] = {
      // Two blanks of the same look between: written again.
      {"a short gap", 23, 8, "  "},
      {"far along the row", 60, 8, "\x1b[39C"},
      {"back along the row", 5, 8, "\x1b[5G"},
      {"a few back", 17, 8, "\b\b\b\b"},
      {"the same column, one row down", 21, 9, "\n"},
      {"to column 1 of the row", 1, 8, "\r"},
      {"elsewhere", 70, 20, "\x1b[20;70H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drawn d(caps);
    d.put(20, 8, colour::LightGrey, colour::Black, "A");
    d.frame();
    d.put(c.x, c.y, colour::LightGrey, colour::Black, "B");
    EXPECT_EQ(d.frame(), std::string(c.move) + "B");
  }
}

TEST(ScreenWriter, FiguresThatLineUpAreWrittenDownTheirColumns) {
  // One digit changed in each of five rows, in two columns: each column
  // written down by a line feed and a backspace, rather than row by row
  // with a hop along each row.
  const TermCaps caps = capsOf("xterm-256color");
  Drawn d(caps);
  for (int row = 5; row <= 9; ++row) {
    d.put(30, row, colour::LightGrey, colour::Black, "1");
    d.put(60, row, colour::LightGrey, colour::Black, "2");
  }
  const std::string out = d.frame();
  EXPECT_NE(out.find("1\n\b1\n\b1\n\b1\n\b1"), std::string::npos) << out;
  EXPECT_NE(out.find("2\n\b2\n\b2\n\b2\n\b2"), std::string::npos) << out;
  EXPECT_EQ(d.frame(), "") << "every cell is known";
  // One row alone is written along its row (its gap written again).
  d.put(30, 12, colour::LightGrey, colour::Black, "3");
  d.put(33, 12, colour::LightGrey, colour::Black, "4");
  EXPECT_EQ(d.frame(), "\x1b[12;30H3  4");
}

TEST(ScreenWriter, BlanksNeedNoPenOfTheirOwnWhereTheirForegroundShowsNowhere) {
  // Text, blanks of another foreground on the same background, text: the
  // blanks go in the text's pen. On another background they get theirs.
  const TermCaps caps = capsOf("xterm-256color");
  auto sgrs = [](const std::string& s) {
    size_t n = 0;
    for (size_t at = s.find("\x1b["); at != std::string::npos;
         at = s.find("\x1b[", at + 1)) {
      size_t end = at + 2;
      while (end < s.size() && (std::isdigit(s[end]) != 0 || s[end] == ';'))
        ++end;
      if (end < s.size() && s[end] == 'm') ++n;
    }
    return n;
  };
  struct Case {
    const char* what;
    int blanksBg;
    size_t sgrs;
  } cases[] = {{"the same background", colour::Blue, 1},
               {"another background", colour::Red, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drawn d(caps);
    d.put(10, 5, colour::Yellow, colour::Blue, "AB");
    d.put(12, 5, colour::LightCyan, c.blanksBg, " ");
    d.put(13, 5, colour::Yellow, colour::Blue, "C");
    const std::string out = d.frame();
    EXPECT_EQ(sgrs(out), c.sgrs) << out;
    EXPECT_EQ(d.frame(), "") << "the blank is known to show as it should";
    // Passed by writing it again in another pen, where that is shorter
    // than moving over it.
    d.put(11, 5, colour::White, colour::Blue, "D");
    d.put(13, 5, colour::White, colour::Blue, "E");
    const std::string again = d.frame();
    EXPECT_EQ(again.find("D E") != std::string::npos,
              c.blanksBg == colour::Blue)
        << again;
    EXPECT_EQ(d.frame(), "");
  }
}

TEST(ScreenWriter, ALineFeedIsUsedOnlyWhereItMovesStraightDown) {
  const TermCaps caps = capsOf("xterm-256color");
  Drawn d(caps, false);
  d.put(20, 8, colour::LightGrey, colour::Black, "A");
  d.frame();
  d.put(21, 9, colour::LightGrey, colour::Black, "B");
  const std::string out = d.frame();
  EXPECT_EQ(out.find('\n'), std::string::npos) << out;
  EXPECT_EQ(out.back(), 'B');
}

TEST(ScreenWriter, WithoutSafeMovesInStandoutTheAttributesGoFirst) {
  TermCaps caps = capsOf("xterm");  // 8 colours: bright text is bold
  caps.msgr = false;
  Drawn d(caps);
  d.put(10, 5, colour::Yellow, colour::Black, "A");
  d.put(40, 12, colour::Yellow, colour::Black, "B");
  const std::string out = d.frame();
  const size_t a = out.find('A'), b = out.find('B');
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  // Between them: the reset, then the move, then bold and brown again.
  const std::string between = out.substr(a + 1, b - a - 1);
  EXPECT_EQ(between.find("\x1b(B\x1b[m"), 0u) << between;
  EXPECT_NE(between.find("\x1b[12;40H"), std::string::npos) << between;
  EXPECT_NE(between.find("1;33"), std::string::npos) << between;

  caps.msgr = true;
  Drawn safe(caps);
  safe.put(10, 5, colour::Yellow, colour::Black, "A");
  safe.put(40, 12, colour::Yellow, colour::Black, "B");
  const std::string moved = safe.frame();
  EXPECT_NE(moved.find("A\x1b[12;40HB"), std::string::npos) << moved;
}

TEST(ScreenWriter, TheLastCellIsFilledWithoutScrollingTheScreen) {
  // A terminal of 24 lines, whose last cell shows grid row 24: "Z" there,
  // after the "Y" drawn before in the cell before it, the cursor after Y.
  struct Case {
    const char* what;
    const char* term;
    bool xenl, autoMarginsOff;
    const char* out;
  } cases[] = {
      {"xenl: written", "xterm-256color", true, true, "Z"},
      {"auto margins off for the cell", "xterm-256color", false, true,
       "\x1b[?7lZ\x1b[?7h"},
      // Neither xenl nor rmam (ansi, cons25): "Z" written in the cell
      // before and pushed on by inserting "Y" before it.
      {"inserting a character", "ansi", false, false, "\x1b[DZ\x1b[D\x1b[1@Y"},
      {"insert mode", "xterm-256color", false, false, "\bZ\b\x1b[4hY\x1b[4l"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TermCaps caps = capsOf(c.term);
    caps.xenl = c.xenl;
    if (!c.autoMarginsOff) caps.rmam.clear();
    Drawn d(caps);
    d.writer.setSize(kColumns, 24);
    d.put(79, 24, colour::LightGrey, colour::Black, "Y");
    d.frame();
    d.put(80, 24, colour::LightGrey, colour::Black, "Z");
    EXPECT_EQ(d.frame(), c.out);
    EXPECT_EQ(d.frame(), "") << "the cell is known";
  }
  // Where the terminal cannot insert either, the cell is left.
  TermCaps caps = capsOf("xterm-256color");
  caps.xenl = false;
  caps.rmam.clear();
  caps.smir.clear();
  caps.ich.clear();
  caps.ich1.clear();
  Drawn d(caps);
  d.writer.setSize(kColumns, 24);
  d.put(80, 24, colour::LightGrey, colour::Black, "Z");
  EXPECT_EQ(d.frame().find('Z'), std::string::npos);
}

TEST(ScreenWriter, EachTerminalTypeGetsItsLook) {
  struct Case {
    const char* term;
    int fg, bg;  // a console colour
    Look look;
  } cases[] = {
      {"xterm-256color", colour::Yellow, colour::Blue, {11, 4, 0}},
      {"xterm-256color", colour::DarkGrey, colour::Black, {8, 0, 0}},
      {"xterm", colour::Yellow, colour::Red, {3, 1, attr::Bold}},
      // Bold black stays black on xterm: light grey, dim.
      {"xterm", colour::DarkGrey, colour::Black, {7, 0, attr::Dim}},
      // The Linux console shows bold black as dark grey.
      {"linux", colour::DarkGrey, colour::Black, {0, 0, attr::Bold}},
      {"linux", colour::LightGrey, colour::Black, {7, 0, 0}},
      {"vt100",
       colour::Yellow,
       colour::Blue,
       {-1, -1, attr::Bold | attr::Reverse}},
      {"vt100", colour::LightGrey, colour::Black, {-1, -1, 0}},
      // cons25's dim is bold black: its dark grey.
      {"cons25", colour::DarkGrey, colour::Black, {0, 0, attr::Bold}},
      {"xterm-direct", colour::LightRed, colour::Black, {9, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + std::to_string(c.fg) + "/" +
                 std::to_string(c.bg));
    const ScreenWriter w(capsOf(c.term), true);
    const Look got = w.lookOf(
        Cell{'x', static_cast<uint8_t>(c.fg), static_cast<uint8_t>(c.bg)});
    EXPECT_EQ(got.fg, c.look.fg);
    EXPECT_EQ(got.bg, c.look.bg);
    EXPECT_EQ(got.attrs, c.look.attrs);
  }
  // Where an attribute takes a cell of its own, none is used.
  TermCaps glitch = capsOf("vt100");
  glitch.xmc = 1;
  const ScreenWriter w(glitch, true);
  EXPECT_EQ(w.lookOf(Cell{'x', colour::Yellow, colour::Blue}).attrs, 0);
}

TEST(ScreenWriter, OnlyTheTerminalWithBackgroundErasingIsClearedToTheBlank) {
  // xterm erases with the background colour: the screen is cleared in
  // light grey on black and its blanks are not sent; screen does not, so
  // every cell of the grid is.
  const TermCaps bce = capsOf("xterm-256color");
  const Drawn a(bce);
  EXPECT_LT(a.first.size(), 100u) << a.first;
  const TermCaps plain = capsOf("screen");
  const Drawn b(plain);
  EXPECT_GE(b.first.size(), static_cast<size_t>(kColumns * kRows))
      << "every blank drawn";
}

TEST(ScreenWriter, AStretchOfBlanksIsErasedWhereThatIsShorter) {
  // A help window's two rows of 25 cells, yellow on red, then closed.
  for (const char* term : {"xterm-256color", "screen"}) {
    SCOPED_TRACE(term);
    const TermCaps caps = capsOf(term);
    Drawn d(caps);
    d.put(1, 1, colour::LightGrey, colour::Black, "Q");  // not a blank screen
    const std::string blanks(25, ' ');
    d.put(26, 17, colour::Yellow, colour::Red, blanks.c_str());
    d.put(26, 18, colour::Yellow, colour::Red, blanks.c_str());
    d.frame();
    d.put(26, 17, colour::LightGrey, colour::Black, blanks.c_str());
    d.put(26, 18, colour::LightGrey, colour::Black, blanks.c_str());
    const std::string out = d.frame();
    if (caps.bce) {
      // Erased in light grey on black to the end of the row (the window was
      // erased in its colours too, and the cursor stayed at the start of
      // its second row): that row first, where the cursor is, then the one
      // above it.
      EXPECT_EQ(out, "\x1b[37;40m\x1b[K\x1b[A\x1b[K");
    } else {
      // screen erases in its own colours: the blanks are written.
      EXPECT_NE(out.find(blanks), std::string::npos) << out;
      EXPECT_EQ(out.find("X"), std::string::npos) << out;
    }
    EXPECT_EQ(d.frame(), "") << "the erased cells are known";
  }
  // A few blanks are written: erasing them would cost more.
  Drawn d(capsOf("xterm-256color"));
  d.put(10, 5, colour::Yellow, colour::Red, "   ");
  EXPECT_NE(d.frame().find("   "), std::string::npos);
}

TEST(ScreenWriter, LeavingResetsAndShowsTheCursor) {
  const TermCaps caps = capsOf("xterm-256color");
  Drawn d(caps);
  d.put(10, 5, colour::Yellow, colour::Blue, "AB");
  d.frame();
  d.writer.leave();
  const std::string out = d.writer.take();
  EXPECT_EQ(out.find("\x1b(B\x1b[m"), 0u) << out;
  EXPECT_NE(out.find("\x1b[?25h"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos) << out;
  // Back on the screen, everything is drawn again from a clear one.
  d.writer.enter();
  d.writer.frame(d.con);
  const std::string again = d.writer.take();
  EXPECT_NE(again.find("\x1b[H\x1b[2J"), std::string::npos) << again;
  EXPECT_NE(again.find("AB"), std::string::npos) << again;
}

TEST(ScreenWriter, WhereTheCursorCannotBeHiddenItEndsOnTheProgramsCursor) {
  for (const char* term : {"vt100", "ansi", "xterm-256color"}) {
    SCOPED_TRACE(term);
    const TermCaps caps = capsOf(term);
    Drawn d(caps);  // the cursor hidden
    d.put(10, 5, colour::LightGrey, colour::Black, "AB");
    d.con.gotoxy(30, 12);
    const std::string out = d.frame();
    if (caps.civis.empty())
      EXPECT_EQ(out.substr(out.size() - 8), "\x1b[12;30H") << out;
    else
      EXPECT_EQ(out.substr(out.size() - 2), "AB") << out;
  }
}

TEST(ScreenWriter, DelaysArePaddedOnlyWhereCursesWouldPadThem) {
  struct Case {
    const char* what;
    const char* cap;
    Padding padding;
    size_t pads;
  } cases[] = {
      // 3 ms at 38400 baud, 9 bits a character: 12 pad characters.
      {"no flow control", "\x1b[K$<3>", {false, -1, false, '\0', 38400}, 12},
      {"xon", "\x1b[K$<3>", {true, -1, false, '\0', 38400}, 0},
      {"below pb", "\x1b[K$<3>", {false, 9600, false, '\0', 4800}, 0},
      {"at pb", "\x1b[K$<3>", {false, 9600, false, '\0', 9600}, 3},
      {"mandatory, with xon",
       "\x1b[?5h$<200/>\x1b[?5l",
       {true, -1, false, '\0', 9600},
       213},
      {"no pad character", "\x1b[K$<3>", {false, -1, true, '\0', 38400}, 0},
      {"speed unknown", "\x1b[K$<3>", {false, -1, false, '\0', 0}, 0},
      {"a tenth and a proportional mark",
       "\x1b[K$<2.5*>",
       {false, -1, false, '\0', 38400},
       10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    putCap(out, c.cap, c.padding);
    EXPECT_EQ(static_cast<size_t>(std::count(out.begin(), out.end(), '\0')),
              c.pads);
    EXPECT_EQ(out.find('$'), std::string::npos) << "the delay left out";
    EXPECT_EQ(out.find('>'), std::string::npos) << "the delay left out";
  }
  // The bell is padded as curses pads it, flow control or not.
  TermCaps caps = capsOf("vt220");
  caps.bel = "\a$<10>";
  caps.padding = {true, 19200, false, '\0', 9600};
  ScreenWriter w(caps, true);
  w.bell();
  EXPECT_EQ(w.take(), "\a" + std::string(10, '\0'));
  // A pad character of its own.
  std::string out;
  putCap(out, "A$<1>", {false, -1, false, '*', 9000});
  EXPECT_EQ(out, "A*");
}

// Rows 6 to 15 of a page of lines, from line `first` on: 60 letters each,
// no two lines alike.
void drawPage(Drawn& d, int first) {
  for (int row = 6; row <= 15; ++row) {
    std::string text;
    unsigned n = static_cast<unsigned>(first + row) * 2654435761u;
    for (int i = 0; i < 60; ++i) {
      n = n * 1103515245u + 12345u;
      text += static_cast<char>('a' + (n >> 16) % 26);
    }
    d.put(1, row, colour::LightGrey, colour::Black, text.c_str());
  }
}

TEST(ScreenWriter, APageMovedByOneRowIsScrolled) {
  for (const char* term : {"xterm-256color", "vt220", "vt100", "linux"}) {
    SCOPED_TRACE(term);
    Drawn d(capsOf(term));
    drawPage(d, 0);
    d.frame();
    drawPage(d, 1);
    const std::string down = d.frame();
    drawPage(d, 11);
    const std::string page = d.frame();
    drawPage(d, 10);
    const std::string up = d.frame();
    EXPECT_LT(down.size() * 5, page.size()) << down;
    EXPECT_LT(up.size() * 5, page.size()) << up;
  }
}

TEST(ScreenWriter, APageMovedBySeveralRowsIsScrolledAtOnce) {
  for (const char* term : {"xterm-256color", "vt220", "vt100", "linux"}) {
    SCOPED_TRACE(term);
    for (const int rows : {3, 5}) {
      SCOPED_TRACE(rows);
      Drawn d(capsOf(term));
      drawPage(d, 0);
      d.frame();
      drawPage(d, rows);
      const std::string down = d.frame();
      drawPage(d, 0);
      const std::string up = d.frame();
      drawPage(d, 40);
      const std::string page = d.frame();
      // What the rows scrolled in hold (60 letters each) and little more.
      EXPECT_LT(down.size(), page.size() * (rows + 2) / 10) << down;
      EXPECT_LT(up.size(), page.size() * (rows + 2) / 10) << up;
    }
  }
  // Where the terminal scrolls by a count, one sequence does it.
  Drawn d(capsOf("xterm-256color"));
  drawPage(d, 0);
  d.frame();
  drawPage(d, 4);
  const std::string down = d.frame();
  EXPECT_TRUE(down.find("\x1b[4M") != std::string::npos ||
              down.find("\x1b[4S") != std::string::npos)
      << down;
}

TEST(ScreenWriter, AScrollIsSentOnlyWhereItTakesFewerBytes) {
  // Pages of rows that shift, that shift and change, and that change in a
  // few cells: never more bytes than drawing them without scrolling.
  struct Page {
    const char* what;
    int first;    // the row number the page starts with
    bool sparse;  // rows of a few letters on blank rows
  } pages[] = {{"shifted", 1, false},
               {"shifted back", 0, false},
               {"sparse, shifted", 1, true},
               {"sparse, back", 0, true},
               {"another page", 30, false}};
  auto draw = [](Drawn& d, int first, bool sparse) {
    if (!sparse) return drawPage(d, first);
    for (int row = 6; row <= 15; ++row) {
      char text[32];
      std::snprintf(text, sizeof text, "Unit %03d", first + row);
      d.put(1, row, colour::LightGrey, colour::Black, text);
    }
  };
  for (const char* term : {"xterm-256color", "vt100", "linux"}) {
    SCOPED_TRACE(term);
    TermCaps plain = capsOf(term);
    plain.csr.clear();
    plain.il1.clear();
    plain.dl1.clear();
    Drawn d(capsOf(term)), without(plain);
    for (const Page& p : pages) {
      SCOPED_TRACE(p.what);
      draw(d, p.first, p.sparse);
      draw(without, p.first, p.sparse);
      const std::string out = d.frame();
      EXPECT_LE(out.size(), without.frame().size()) << out;
    }
  }
}

TEST(ScreenWriter, DirectColourTerminalsGetTheConsolesColoursAsRgb) {
  struct Case {
    const char* term;
    int fg;
    const char* sgr;
  } cases[] = {
      {"xterm-direct2", colour::Yellow, "38:2:255:255:85"},
      {"xterm-direct2", colour::DarkGrey, "38:2:85:85:85"},
      {"konsole-direct", colour::LightCyan, "38;2;85;255;255"},
      {"st-direct", colour::LightGreen, "38;2;85;255;85"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + std::to_string(c.fg));
    const TermCaps caps = capsOf(c.term);
    Drawn d(caps);
    EXPECT_EQ(d.writer.mode(), ColourMode::Direct);
    d.put(10, 5, c.fg, colour::Blue, "A");
    const std::string out = d.frame();
    EXPECT_NE(out.find(c.sgr), std::string::npos) << out;
    EXPECT_TRUE(out.find("2:0:0:170") != std::string::npos ||
                out.find("2;0;0;170") != std::string::npos)
        << out;
  }
}

TEST(ScreenWriter, AnAttributeThatCannotGoWithColoursIsNotUsed) {
  // xterm with dim listed in ncv: dark grey is plain light grey.
  TermCaps caps = capsOf("xterm");
  caps.ncv = 16;
  const ScreenWriter w(caps, true);
  const Look look = w.lookOf(Cell{'x', colour::DarkGrey, colour::Black});
  EXPECT_EQ(look.fg, 7);
  EXPECT_EQ(look.attrs, 0);
  // cons25's dim is bold black, its dark grey: the cell is bold black, and
  // no light grey comes after it.
  Drawn d(capsOf("cons25"));
  d.put(10, 5, colour::DarkGrey, colour::Black, "A");
  const std::string out = d.frame();
  EXPECT_NE(out.find("1;30"), std::string::npos) << out;
  EXPECT_EQ(out.find("37"), std::string::npos) << out;
}

TEST(ScreenWriter, BlanksAreErasedWhereThatIsShorterAndRight) {
  struct Case {
    const char* term;
    const char* erase;  // what erases the end of the row
  } cases[] = {
      {"vt220", "\x1b[K"},  // no colours: erased in the default ones
      {"rxvt", "\x1b[K"},   // bce without ech
      {"xterm-mono", "\x1b[K"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    Drawn d(capsOf(c.term));
    // Rows above and below, so that nothing is to be gained by scrolling.
    d.put(1, 4, colour::LightGrey, colour::Black, "the row above it");
    d.put(1, 6, colour::LightGrey, colour::Black, "the row below it");
    d.put(10, 5, colour::LightGrey, colour::Black,
          "a line of text that will go away again");
    d.frame();
    d.put(10, 5, colour::LightGrey, colour::Black,
          "                                      ");
    const std::string out = d.frame();
    EXPECT_NE(out.find(c.erase), std::string::npos) << out;
    EXPECT_LT(out.size(), 20u) << out;
    EXPECT_EQ(d.frame(), "");
  }
  // A screen become blank is cleared.
  Drawn d(capsOf("vt220"));
  d.put(10, 5, colour::LightGrey, colour::Black, "text");
  d.put(10, 9, colour::LightGrey, colour::Black, "more text");
  d.frame();
  d.con.clrscr();
  const std::string out = d.frame();
  EXPECT_EQ(out.substr(out.size() - 6), "\x1b[H\x1b[J");
  EXPECT_LT(out.size(), 20u) << out;
}

}  // namespace
}  // namespace qm
