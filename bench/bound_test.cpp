// The lower bound (bound.h) on hand-worked changes whose fewest bytes are
// known, and never above the bytes of a plain writer on random changes.
#include "bound.h"

#include <gtest/gtest.h>

#include <random>

namespace qm::bench {
namespace {

// A terminal that has only what a case gives it: cup (6 bytes anywhere)
// and nothing else.
Costs bare(int rows, int cols) {
  Costs c;
  c.rows = rows;
  c.cols = cols;
  c.cup.assign(static_cast<size_t>(rows * cols), 6);
  c.hpa.assign(static_cast<size_t>(cols), kNever);
  c.vpa.assign(static_cast<size_t>(rows), kNever);
  const size_t big = static_cast<size_t>(std::max(rows, cols) + 1);
  c.cuf.assign(big, kNever);
  c.cub.assign(big, kNever);
  c.cuu.assign(big, kNever);
  c.cud.assign(big, kNever);
  return c;
}

// A screen of blanks (value 0, erasable), the cursor at the top left.
Picture blank(int rows, int cols) {
  Picture p;
  p.cells.assign(static_cast<size_t>(rows * cols), BoundCell{0, 1, -1, true});
  return p;
}

void put(Picture& p, int cols, int x, int y, uint64_t value, int look = 0) {
  p.cells[static_cast<size_t>(y * cols + x)] = {value, 1, look, false};
}

const std::vector<int> kSgr = {3, 5, 5};  // the default pen, two colours

TEST(LowerBound, HandWorkedChanges) {
  struct Case {
    const char* what;
    int bound;
  };
  std::vector<std::pair<Case, int>> results;
  {
    // Nothing changes: nothing is sent.
    const Picture p = blank(3, 10);
    EXPECT_EQ(lowerBound(bare(3, 10), p, p, kSgr), 0);
  }
  {
    // One cell elsewhere: ESC[2;6HA, 7 bytes, and nothing shorter.
    const Picture b = blank(3, 10);
    Picture a = b;
    put(a, 10, 5, 1, 1);
    EXPECT_EQ(lowerBound(bare(3, 10), b, a, kSgr), 7);
    // From the start of its row the five blanks before it are printed
    // instead: 6 bytes.
    Picture from = b;
    from.y = 1;
    EXPECT_EQ(lowerBound(bare(3, 10), from, a, kSgr), 6);
    // With a tab (one byte, to wherever the program set its stops):
    // a tab and the cell.
    Costs tabs = bare(3, 10);
    tabs.tabs = 1;
    EXPECT_EQ(lowerBound(tabs, from, a, kSgr), 2);
  }
  {
    // A row of one character, repeated: x ESC[9b, 5 bytes.
    const Picture b = blank(3, 10);
    Picture a = b;
    for (int x = 0; x < 10; ++x) put(a, 10, x, 0, 1);
    Costs rep = bare(3, 10);
    rep.rep.assign(11, 4);
    EXPECT_EQ(lowerBound(rep, b, a, kSgr), 5);
    EXPECT_EQ(lowerBound(bare(3, 10), b, a, kSgr), 10);
  }
  {
    // A cell in another colour: ESC[31mA, 6 bytes; two such cells one
    // SGR.
    const Picture b = blank(3, 10);
    Picture a = b;
    put(a, 10, 0, 0, 1, 1);
    EXPECT_EQ(lowerBound(bare(3, 10), b, a, kSgr), 6);
    put(a, 10, 1, 0, 2, 1);
    EXPECT_EQ(lowerBound(bare(3, 10), b, a, kSgr), 7);
  }
  {
    // A full row erased: ESC[K, 3 bytes, where writing takes 10.
    Picture b = blank(3, 10);
    for (int x = 0; x < 10; ++x) put(b, 10, x, 0, 1);
    const Picture a = blank(3, 10);
    Costs erase = bare(3, 10);
    EXPECT_EQ(lowerBound(erase, b, a, kSgr), 10);
    erase.erase = 3;
    EXPECT_EQ(lowerBound(erase, b, a, kSgr), 3);
  }
  {
    // The screen scrolled up a row: one line feed at the bottom.
    Picture b = blank(4, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        put(b, 4, x, y, 10 + static_cast<uint64_t>(y));
    Picture a = blank(4, 4);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x)
        put(a, 4, x, y, 11 + static_cast<uint64_t>(y));
    b.y = 3;
    Costs scrolls = bare(4, 4);
    scrolls.lineFeed = 1;
    scrolls.scroll = 1;
    scrolls.scrollAgain = 3;
    scrolls.scrollBy = {0, 1, 2, 3, 4};
    EXPECT_EQ(lowerBound(scrolls, b, a, kSgr), 1);
    // Without scrolling: twelve letters and four spaces printed, rows 0 to
    // 2 each reached by cup (no other motion here), row 3 where the cursor
    // is.
    EXPECT_EQ(lowerBound(bare(4, 4), b, a, kSgr), 3 * 6 + 12 + 4);
  }
  {
    // A character inserted at the start of a row: ESC[@ and the character,
    // 4 bytes, where printing the row takes 10.
    Picture b = blank(3, 10);
    for (int x = 0; x < 10; ++x)
      put(b, 10, x, 0, 10 + static_cast<uint64_t>(x));
    Picture a = b;
    put(a, 10, 0, 0, 1);
    for (int x = 1; x < 10; ++x) put(a, 10, x, 0, 9 + static_cast<uint64_t>(x));
    Costs shifts = bare(3, 10);
    EXPECT_EQ(lowerBound(shifts, b, a, kSgr), 10);
    shifts.shift = 3;
    EXPECT_EQ(lowerBound(shifts, b, a, kSgr), 4);
  }
  {
    // The row's characters reversed: every one is in the old row, but old
    // cells keep their order as inserts and deletes move them, so each one
    // brought needs a shift of its own (a byte at least past two), and
    // printing the row from the cursor, 10 bytes, is the least.
    Picture b = blank(3, 10);
    for (int x = 0; x < 10; ++x)
      put(b, 10, x, 0, 10 + static_cast<uint64_t>(x));
    Picture a = b;
    for (int x = 0; x < 10; ++x)
      put(a, 10, x, 0, 19 - static_cast<uint64_t>(x));
    Costs shifts = bare(3, 10);
    shifts.shift = 3;
    EXPECT_EQ(lowerBound(shifts, b, a, kSgr), 10);
  }
  {
    // A character inserted at the start of the row leaves a blank there:
    // ESC[@, 3 bytes, where printing the row takes 6.
    Picture b = blank(2, 6);
    for (int x = 0; x < 6; ++x) put(b, 6, x, 0, 10 + static_cast<uint64_t>(x));
    Picture a = blank(2, 6);
    for (int x = 1; x < 6; ++x) put(a, 6, x, 0, 9 + static_cast<uint64_t>(x));
    Costs shifts = bare(2, 6);
    shifts.shift = 3;
    EXPECT_EQ(lowerBound(shifts, b, a, kSgr), 3);
  }
  {
    // Where printing the last column goes on at the next row, the last
    // cell of the bottom row printed scrolls the screen up: the row
    // "ab" and a new cell taken to the top by printing that cell, 1 byte.
    Picture b = blank(2, 3);
    put(b, 3, 0, 1, 1);
    put(b, 3, 1, 1, 2);
    b.x = 2;
    b.y = 1;
    Picture a = blank(2, 3);
    put(a, 3, 0, 0, 1);
    put(a, 3, 1, 0, 2);
    put(a, 3, 2, 0, 3);
    Costs wraps = bare(2, 3);
    wraps.am = true;
    wraps.lineFeed = 1;
    wraps.scroll = 1;
    wraps.scrollAgain = 3;
    wraps.scrollBy = {0, 1, 2};
    EXPECT_EQ(lowerBound(wraps, b, a, kSgr), 1);
    // Without the wrap: the cell printed where the cursor is (before the
    // scroll brings it up) and one line feed, 2 bytes.
    wraps.am = false;
    EXPECT_EQ(lowerBound(wraps, b, a, kSgr), 2);
  }
  {
    // The cursor shown in another place: ESC[3;4H and cnorm.
    const Picture b = blank(3, 10);
    Picture a = b;
    a.x = 3;
    a.y = 2;
    a.cursorShown = true;
    Costs shows = bare(3, 10);
    shows.show = 6;
    EXPECT_EQ(lowerBound(shows, b, a, kSgr), 12);
  }
}

// The bytes of a plain writer: every run of changed cells in row order,
// reached by cup, one SGR before each change of pen.
int plainWriter(const Picture& b, const Picture& a, int rows, int cols) {
  int bytes = 0, pen = b.pen;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) {
      const BoundCell& want = a.cells[static_cast<size_t>(y * cols + x)];
      if (b.cells[static_cast<size_t>(y * cols + x)].value == want.value)
        continue;
      const bool follows =
          x > 0 && b.cells[static_cast<size_t>(y * cols + x - 1)].value !=
                       a.cells[static_cast<size_t>(y * cols + x - 1)].value;
      if (!follows) bytes += 6;
      if (want.look >= 0 && want.look != pen) {
        bytes += kSgr[static_cast<size_t>(want.look)];
        pen = want.look;
      }
      bytes += want.bytes;
    }
  return bytes;
}

TEST(LowerBound, NeverAboveAPlainWriter) {
  std::mt19937 random(35);
  constexpr int kRows = 6, kCols = 12;
  Costs c = bare(kRows, kCols);
  c.lineFeed = 1;
  c.cr = 1;
  c.scroll = 1;
  c.scrollAgain = 3;
  c.erase = 3;
  c.shift = 3;
  for (int n = 0; n <= kRows; ++n) c.scrollBy.push_back(n);
  for (int round = 0; round < 200; ++round) {
    Picture b = blank(kRows, kCols);
    for (BoundCell& cell : b.cells)
      if (random() % 2 != 0)
        cell = {1 + random() % 4, 1, static_cast<int>(random() % 3), false};
    Picture a = b;
    // Some rows moved, some cells changed.
    const int moved = static_cast<int>(random() % 3);
    for (int y = 0; y + moved < kRows; ++y)
      for (int x = 0; x < kCols; ++x)
        a.cells[static_cast<size_t>(y * kCols + x)] =
            b.cells[static_cast<size_t>((y + moved) * kCols + x)];
    for (int i = 0; i < 8; ++i)
      a.cells[random() % a.cells.size()] = {
          1 + random() % 4, 1, static_cast<int>(random() % 3), false};
    b.x = static_cast<int>(random() % kCols);
    b.y = static_cast<int>(random() % kRows);
    const int bound = lowerBound(c, b, a, kSgr);
    EXPECT_LE(bound, plainWriter(b, a, kRows, kCols)) << round;
    EXPECT_GE(bound, 0);
  }
}

}  // namespace
}  // namespace qm::bench
