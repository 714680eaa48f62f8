// The screen writer's bytes, for terminal types as their terminfo entries
// describe them (and with one capability changed, to show what it does).
#include "console/writer.h"

#include <gtest/gtest.h>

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
      {"\x1b(B\x1b[m\x1b[1m\x1b[33m", "\x1b(B\x1b[0;1;33m"},
      {"\x1b[m\x0f\x1b[1m\x1b[37m", "\x1b[0;1;37m\x0f"},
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

TEST(ScreenWriter, TheLastCellIsNeverWrittenWhereItWouldScroll) {
  TermCaps caps = capsOf("xterm-256color");
  for (bool xenl : {true, false}) {
    SCOPED_TRACE(xenl ? "xenl" : "no xenl");
    caps.xenl = xenl;
    Drawn d(caps);
    // A terminal of 24 lines, whose last cell shows grid row 24.
    d.writer.setSize(kColumns, 24);
    d.put(80, 24, colour::LightGrey, colour::Black, "Z");
    const std::string out = d.frame();
    EXPECT_EQ(out.find('Z') != std::string::npos, xenl) << out;
  }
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
    const std::string blanks(25, ' ');
    d.put(26, 17, colour::Yellow, colour::Red, blanks.c_str());
    d.put(26, 18, colour::Yellow, colour::Red, blanks.c_str());
    d.frame();
    d.put(26, 17, colour::LightGrey, colour::Black, blanks.c_str());
    d.put(26, 18, colour::LightGrey, colour::Black, blanks.c_str());
    const std::string out = d.frame();
    if (caps.bce) {
      // Erased in light grey on black (the window was erased in its colours
      // too, and the cursor stayed at the start of its second row), the
      // cursor left at the start of the first row for the line feed.
      EXPECT_EQ(out, "\x1b[A\x1b[37;40m\x1b[25X\n\x1b[25X");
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

}  // namespace
}  // namespace qm
