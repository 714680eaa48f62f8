// The program's screen as the scripted back end keeps it, and the first
// cell where a terminal shows something else: for the end-to-end runs that
// play one session twice, on the scripted back end and through the real
// program.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "console/viewport.h"
#include "pty.h"

namespace qm::e2e {

// A screen of the program: each cell, whether it shows part of an inactive
// unit (which terminals without colours mark), and the character the
// terminal shows for it.
struct Shown {
  Cell cell;
  bool inactiveUnit;
  char32_t ch;
};
// The program's screen, and its cursor (where a terminal that cannot hide
// the cursor shows it).
struct Grid {
  std::vector<Shown> cells;
  int cursorX, cursorY;
};

// The types without colours, all of which underline inactive units (none
// has dim): there the key legend's line that says red marks inactive units
// says that they are underlined instead.
inline bool withoutColours(const std::string& term) {
  return term == "vt100" || term == "vt102" || term == "vt220" ||
         term == "xterm-mono";
}

inline Grid gridOf(const Console& con, const std::string& term) {
  Grid g{{}, con.wherex(), con.wherey()};
  for (int y = 1; y <= kRows; ++y) {
    const char* words = withoutColours(term)
                            ? legendWithoutColours(con, y, Mark::Underline)
                            : nullptr;
    for (int x = 1; x <= kColumns; ++x)
      g.cells.push_back(
          {con.cell(x, y), inactiveUnitCell(con, x, y),
           cp437ToUnicode(words != nullptr ? static_cast<uint8_t>(words[x - 1])
                                           : con.cell(x, y).ch)});
  }
  return g;
}

inline std::string codePoint(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// The first cell where the terminal differs from the grid, described; ""
// when it shows the grid exactly, and a cursor it shows on the program's.
inline std::string difference(const Terminal& t, const Grid& grid,
                              const std::string& term) {
  for (int y = 1; y <= kRows; ++y)
    for (int x = 1; x <= kColumns; ++x) {
      const Shown& shown =
          grid.cells[static_cast<size_t>((y - 1) * kColumns + x - 1)];
      const Cell& want = shown.cell;
      const VTermScreenCell got = t.cell(x, y);
      const char32_t ch = got.chars[0] == 0 ? U' ' : got.chars[0];
      const ShownLook look = shownLook(got);
      const ShownLook wanted = shownLook(want, term, shown.inactiveUnit);
      if (ch != shown.ch || !looksAlike(ch, look, wanted))
        return "column " + std::to_string(x) + ", row " + std::to_string(y) +
               ": shows " + codePoint(ch) + " " + testing::PrintToString(look) +
               ", the grid has " + codePoint(shown.ch) + " " +
               testing::PrintToString(wanted);
    }
  if (t.cursorVisible() &&
      (t.cursorColumn() != grid.cursorX || t.cursorRow() != grid.cursorY))
    return "the cursor shows at column " + std::to_string(t.cursorColumn()) +
           ", row " + std::to_string(t.cursorRow()) + ", the program's is at " +
           std::to_string(grid.cursorX) + ", " + std::to_string(grid.cursorY);
  return {};
}

// Bytes as they can be read in a message: ESC as \e.
inline std::string printable(const std::string& bytes) {
  std::string out;
  for (const char b : bytes) {
    if (b == '\x1b')
      out += "\\e";
    else if (b == '\r')
      out += "\\r";
    else if (b == '\x7f')
      out += "DEL";
    else
      out += b;
  }
  return out;
}

// The session played through the real program: the terminal shows
// grids[0] (the slot menu), then after "1" grids[1] (the roster), then
// grids[i + 2] after keys[i] is typed. `afterKey` runs after each key is
// sent, for a wait that key needs.
inline void playGrids(Terminal& t, const std::vector<Grid>& grids,
                      const std::vector<std::string>& keys,
                      const std::string& term,
                      const std::function<void(size_t)>& afterKey = {}) {
  auto shows = [&](size_t i) {
    return t.waitUntil([&] { return difference(t, grids[i], term).empty(); },
                       std::chrono::milliseconds(3000));
  };
  ASSERT_TRUE(shows(0)) << difference(t, grids[0], term);
  t.send("1");
  ASSERT_TRUE(shows(1)) << difference(t, grids[1], term);
  for (size_t i = 0; i < keys.size(); ++i) {
    t.send(keys[i]);
    if (afterKey) afterKey(i);
    ASSERT_TRUE(shows(i + 2))
        << "after key " << i + 1 << " (" << printable(keys[i])
        << "): " << difference(t, grids[i + 2], term) << "\n"
        << t.screenText();
  }
}

}  // namespace qm::e2e
