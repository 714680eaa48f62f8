// The screen writer's orders of writing, checked by what its bytes show: a
// page of figures in columns whose cells change a few at a time (the case
// the writer visits in an order of its own choosing, down the columns,
// back up, across), played into libvterm frame after frame and compared
// cell by cell with the grid, at each terminal type.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <random>
#include <string>

#include "console/terminfo.h"
#include "emulated.h"
#include "grids.h"
#include "pty.h"
#include "scripted.h"

namespace qm::e2e {
namespace {

// The first cell where the emulated screen differs from the console's
// grid, or a shown cursor from the program's, described; "" when none.
std::string mismatch(const Emulated& e, const Console& con,
                     const std::string& term) {
  const Grid grid = gridOf(con, term);
  for (int y = 1; y <= kRows; ++y)
    for (int x = 1; x <= kColumns; ++x) {
      const Shown& want =
          grid.cells[static_cast<size_t>((y - 1) * kColumns + x - 1)];
      const VTermScreenCell got = e.cell(x, y);
      const char32_t ch = got.chars[0] == 0 ? U' ' : got.chars[0];
      const ShownLook look = shownLook(got);
      const ShownLook wanted = shownLook(want.cell, term, want.inactiveUnit);
      if (ch != want.ch || !looksAlike(ch, look, wanted))
        return "column " + std::to_string(x) + ", row " + std::to_string(y) +
               ": shows " + codePoint(ch) + " " + testing::PrintToString(look) +
               ", the grid has " + codePoint(want.ch) + " " +
               testing::PrintToString(wanted);
    }
  const VTermPos at = e.cursor();
  if (e.cursorVisible() &&
      (at.col + 1 != con.wherex() || at.row + 1 != con.wherey()))
    return "the cursor shows at column " + std::to_string(at.col + 1) +
           ", row " + std::to_string(at.row + 1);
  return {};
}

// A page like the roster's: rows of a name and eight figures right-aligned
// in columns, the marked row in colours of its own.
struct Page {
  int first = 0;   // the number of the page's first row
  int marked = 8;  // the row in colours of its own
  unsigned salt = 0;
};

int figure(int row, int column, unsigned salt) {
  unsigned n = static_cast<unsigned>(row * 131 + column * 17) * 2654435761u;
  n ^= salt * 40503u * static_cast<unsigned>(column + 1);
  return static_cast<int>(n >> 22) % (column % 3 == 0 ? 600 : 40);
}

void drawPage(Console& con, const Page& p) {
  for (int row = 6; row <= 20; ++row) {
    const int n = p.first + row;
    const bool marked = row == p.marked;
    con.textbackground(marked ? colour::Blue : colour::Black);
    con.textcolor(marked ? colour::Yellow : colour::LightCyan);
    char text[96];
    int at = std::snprintf(text, sizeof text, "Unit %03d           ", n);
    for (int c = 0; c < 8; ++c)
      at += std::snprintf(text + at, sizeof text - static_cast<size_t>(at),
                          "%7d", figure(n, c, (n + c) % 5 == 0 ? p.salt : 0));
    con.gotoxy(1, row);
    con.cprintf("%-80.80s", text);
  }
}

TEST(WritingOrders, ScatteredChangesShowTheGridExactlyAtEachType) {
  std::setlocale(LC_ALL, "C.UTF-8");
  for (const char* term : {"xterm-256color", "tmux-256color", "screen", "linux",
                           "vt100", "vt220"}) {
    if (!haveTerminfo(term)) continue;
    // Under wine the Windows build has its one console profile whatever
    // the type: xterm-256color's run stands for it.
    if (underWine() && std::string(term) != "xterm-256color") continue;
    SCOPED_TRACE(term);
    TermCaps caps;
    ASSERT_EQ(loadTerminal(term, caps), "");
    Emulated e(caps);
    ScriptedBackend backend;
    Console con{backend};
    std::mt19937 random(35);
    Page p;
    for (int step = 0; step < 60; ++step) {
      SCOPED_TRACE("frame " + std::to_string(step));
      // A few figures changed, the marker moved, the page moved by a few
      // rows, or a page of its own: in turn, at random.
      switch (random() % 4) {
        case 0:
          p.salt = static_cast<unsigned>(random());
          break;
        case 1:
          p.marked = 6 + static_cast<int>(random() % 15);
          break;
        case 2:
          p.first += static_cast<int>(random() % 7) - 3;
          break;
        default:
          p.first += 15;
          break;
      }
      drawPage(con, p);
      // The cursor hidden, or shown on a figure.
      if (random() % 2 == 0) {
        con._setcursortype(0);
      } else {
        con._setcursortype(2);
        con.gotoxy(27 + 7 * static_cast<int>(random() % 8), p.marked);
      }
      e.frame(con);
      ASSERT_EQ(mismatch(e, con, term), "");
    }
    unloadTerminal();
  }
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace qm::e2e
