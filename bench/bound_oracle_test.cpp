// The lower bound (bound.h) against the true fewest bytes on tiny
// terminals: a small terminal of known ways (cup, hpa, home, return, line
// feed, reverse index, backspace, steps and moves along the row and the
// column, printing, rep, SGR, el, ed, ich, dch, il, dl) is searched
// exhaustively (Dijkstra over the screen, the cursor, the pen and the last
// character printed) for the cheapest byte sequence from one picture to
// another; the bound given that terminal's costs must never be above it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bound.h"

namespace qm::bench {
namespace {

// The tiny terminal: every way it has and its bytes.
struct Tiny {
  int rows = 2, cols = 3;
  int glyphs = 2, looks = 2;          // cell codes: 0 blank, 1 + g * looks + l
  std::vector<int> glyphBytes{1, 2};  // per glyph
  std::vector<int> sgr{3, 5};         // per look
  int cup = 4, hpa = 3, home = 3, cr = 1, lf = 1, ri = 2, bs = 1;
  int cuf1 = 3, move = 4;  // cuf1; cuf, cub, cuu, cud by a count
  int rep = 3, el = 3, ed = 3, shift = 3, line = 3;  // line: il1, dl1
  // Where the terminal has them: printing the last column goes on at the
  // next row's start (and scrolls at the bottom); a tab to any column on
  // (the program set the stops); vpa; clear; the cursor restored to any
  // place (saved before the change, once) and saved and restored again.
  bool am = false;
  int tab = kNever, vpa = kNever, clear = kNever;
  int restore = kNever, saveRestore = kNever;
  int codes() const { return 1 + glyphs * looks; }
};

// The costs the bound is given for the tiny terminal.
Costs costsOf(const Tiny& t) {
  Costs c;
  c.rows = t.rows;
  c.cols = t.cols;
  c.cup.assign(static_cast<size_t>(t.rows * t.cols), t.cup);
  c.hpa.assign(static_cast<size_t>(t.cols), t.hpa);
  c.vpa.assign(static_cast<size_t>(t.rows), t.vpa);
  const int big = std::max(t.rows, t.cols) + 1;
  for (int n = 0; n < big; ++n) {
    c.cuf.push_back(n == 0 ? 0 : n == 1 ? t.cuf1 : t.move);
    c.cub.push_back(std::min(t.move, n * t.bs));
    c.cuu.push_back(std::min(t.move, n * t.ri));
    c.cud.push_back(std::min(t.move, n * t.lf));
  }
  c.home = t.home;
  c.cr = t.cr;
  c.lineFeed = t.lf;
  c.up1 = t.ri;
  c.am = t.am;
  c.tabs = t.tab;
  c.clear = t.clear;
  c.teleport = t.restore;
  c.teleportAgain = t.saveRestore;
  for (int n = 0; n <= t.cols; ++n) c.rep.push_back(n == 0 ? 0 : t.rep);
  c.scrollAgain = t.line;
  c.scroll = std::min({t.lf, t.ri, t.line});
  for (int n = 0; n <= t.rows; ++n)
    c.scrollBy.push_back(n * std::min({t.lf, t.ri, t.line}));
  c.shift = t.shift;
  c.erase = t.el;
  c.eraseBelow = t.ed;
  return c;
}

// The cells of a tiny screen (no more than 9), codes row by row, kept
// without allocating: the search copies states by the million.
class Cells {
 public:
  void push_back(int code) { codes_[size_++] = code; }
  void assign(size_t n, int code) {
    size_ = n;
    std::fill(codes_.begin(), codes_.begin() + static_cast<long>(n), code);
  }
  size_t size() const { return size_; }
  int& operator[](size_t i) { return codes_[i]; }
  int operator[](size_t i) const { return codes_[i]; }
  const int* begin() const { return codes_.data(); }
  const int* end() const { return codes_.data() + size_; }
  int* begin() { return codes_.data(); }
  int* end() { return codes_.data() + size_; }
  bool operator==(const Cells& o) const {
    return std::equal(begin(), end(), o.begin(), o.end());
  }

 private:
  std::array<int, 9> codes_{};
  size_t size_ = 0;
};

// A state of the tiny terminal.
struct State {
  Cells cells;
  int x = 0, y = 0, pen = 0;
  int last = 0;  // the last character printed: 0 none, 1 blank, 2 + glyph
  bool restored = false;  // the place saved before the change used
};

class Search {
 public:
  explicit Search(const Tiny& t) : t_(t) {
    size_ = 1;
    for (int i = 0; i < t.rows * t.cols; ++i) size_ *= t.codes();
    size_ *= t.rows * t.cols * t.looks * (t.glyphs + 2) * 2;
    dist_.assign(static_cast<size_t>(size_), kNever);
  }

  // The fewest bytes from `from` to a state with the cells `to` (and the
  // cursor at (toX, toY) where `cursor`).
  int fewest(const State& from, const Cells& to, bool cursor, int toX,
             int toY) {
    // The bytes to each state reached, set back when done.
    std::vector<long> reached;
    struct Reset {
      std::vector<int>& dist;
      std::vector<long>& reached;
      ~Reset() {
        for (long c : reached) dist[static_cast<size_t>(c)] = kNever;
      }
    } reset{dist_, reached};
    std::vector<int>& dist = dist_;
    std::vector<std::vector<long>> buckets(1);
    const long start = encode(from);
    dist[static_cast<size_t>(start)] = 0;
    reached.push_back(start);
    buckets[0].push_back(start);
    for (size_t d = 0; d < buckets.size(); ++d)
      for (size_t i = 0; i < buckets[d].size(); ++i) {
        const long code = buckets[d][i];
        if (dist[static_cast<size_t>(code)] != static_cast<int>(d)) continue;
        const State s = decode(code);
        if (s.cells == to && (!cursor || (s.x == toX && s.y == toY)))
          return static_cast<int>(d);
        next(s, [&](const State& n, int bytes) {
          const long c = encode(n);
          const int nd = static_cast<int>(d) + bytes;
          if (nd >= dist[static_cast<size_t>(c)]) return;
          if (dist[static_cast<size_t>(c)] == kNever) reached.push_back(c);
          dist[static_cast<size_t>(c)] = nd;
          if (buckets.size() <= static_cast<size_t>(nd))
            buckets.resize(static_cast<size_t>(nd) + 1);
          buckets[static_cast<size_t>(nd)].push_back(c);
        });
      }
    return kNever;
  }

 private:
  long encode(const State& s) const {
    long code = 0;
    for (int c : s.cells) code = code * t_.codes() + c;
    code = code * t_.rows + s.y;
    code = code * t_.cols + s.x;
    code = code * t_.looks + s.pen;
    code = code * (t_.glyphs + 2) + s.last;
    return code * 2 + (s.restored ? 1 : 0);
  }
  State decode(long code) const {
    State s;
    s.restored = code % 2 != 0;
    code /= 2;
    s.last = static_cast<int>(code % (t_.glyphs + 2));
    code /= t_.glyphs + 2;
    s.pen = static_cast<int>(code % t_.looks);
    code /= t_.looks;
    s.x = static_cast<int>(code % t_.cols);
    code /= t_.cols;
    s.y = static_cast<int>(code % t_.rows);
    code /= t_.rows;
    s.cells.assign(static_cast<size_t>(t_.rows * t_.cols), 0);
    for (int i = t_.rows * t_.cols - 1; i >= 0; --i) {
      s.cells[static_cast<size_t>(i)] = static_cast<int>(code % t_.codes());
      code /= t_.codes();
    }
    return s;
  }
  int& at(State& s, int x, int y) const {
    return s.cells[static_cast<size_t>(y * t_.cols + x)];
  }
  // Rows from `top` on moved down a row (a blank row in at `top`), or up
  // (a blank row in at the bottom).
  void insertRow(State& s, int top) const {
    for (int y = t_.rows - 1; y > top; --y)
      for (int x = 0; x < t_.cols; ++x) at(s, x, y) = at(s, x, y - 1);
    for (int x = 0; x < t_.cols; ++x) at(s, x, top) = 0;
  }
  void deleteRow(State& s, int top) const {
    for (int y = top; y + 1 < t_.rows; ++y)
      for (int x = 0; x < t_.cols; ++x) at(s, x, y) = at(s, x, y + 1);
    for (int x = 0; x < t_.cols; ++x) at(s, x, t_.rows - 1) = 0;
  }
  // Prints the character `last` (1 blank, 2 + glyph) with the pen.
  void print(State& s, int last) const {
    at(s, s.x, s.y) = last == 1 ? 0 : 1 + (last - 2) * t_.looks + s.pen;
    s.last = last;
    if (s.x + 1 < t_.cols) {
      ++s.x;
    } else if (t_.am) {
      s.x = 0;
      if (s.y + 1 < t_.rows)
        ++s.y;
      else
        deleteRow(s, 0);
    }
  }

  template <typename F>
  void next(const State& s, F&& go) const {
    motions(s, go);
    edits(s, go);
  }
  template <typename F>
  void motions(const State& s, F&& go) const {
    auto to = [&](int x, int y, int bytes) {
      State n = s;
      n.x = x;
      n.y = y;
      go(n, bytes);
    };
    for (int y = 0; y < t_.rows; ++y)
      for (int x = 0; x < t_.cols; ++x) to(x, y, t_.cup);
    for (int x = 0; x < t_.cols; ++x) {
      to(x, s.y, t_.hpa);
      if (x > s.x) to(x, s.y, x == s.x + 1 ? t_.cuf1 : t_.move);
      if (x < s.x) to(x, s.y, t_.move);
    }
    for (int y = 0; y < t_.rows; ++y)
      if (y != s.y) to(s.x, y, t_.move);
    to(0, 0, t_.home);
    for (int x = s.x + 1; x < t_.cols; ++x) to(x, s.y, t_.tab);
    for (int y = 0; y < t_.rows; ++y) to(s.x, y, t_.vpa);
    for (int y = 0; y < t_.rows; ++y)
      for (int x = 0; x < t_.cols; ++x) {
        to(x, y, t_.saveRestore);
        if (s.restored) continue;
        State n = s;
        n.x = x;
        n.y = y;
        n.restored = true;
        go(n, t_.restore);
      }
    to(0, s.y, t_.cr);
    if (s.x > 0) to(s.x - 1, s.y, t_.bs);
    // The line feed and the reverse index, scrolling at the edges.
    State n = s;
    if (s.y + 1 < t_.rows)
      ++n.y;
    else
      deleteRow(n, 0);
    go(n, t_.lf);
    n = s;
    if (s.y > 0)
      --n.y;
    else
      insertRow(n, 0);
    go(n, t_.ri);
  }
  template <typename F>
  void edits(const State& s, F&& go) const {
    for (int last = 1; last < t_.glyphs + 2; ++last) {
      State n = s;
      print(n, last);
      go(n, last == 1 ? 1 : t_.glyphBytes[static_cast<size_t>(last - 2)]);
    }
    if (s.last != 0)
      for (int k = 1; k < t_.cols; ++k) {
        State n = s;
        for (int i = 0; i < k; ++i) print(n, s.last);
        go(n, t_.rep);
      }
    for (int l = 0; l < t_.looks; ++l) {
      State n = s;
      n.pen = l;
      go(n, t_.sgr[static_cast<size_t>(l)]);
    }
    State n = s;
    for (int x = s.x; x < t_.cols; ++x) at(n, x, s.y) = 0;
    go(n, t_.el);
    for (int y = s.y + 1; y < t_.rows; ++y)
      for (int x = 0; x < t_.cols; ++x) at(n, x, y) = 0;
    go(n, t_.ed);
    n = s;
    for (int x = t_.cols - 1; x > s.x; --x) at(n, x, s.y) = at(n, x - 1, s.y);
    at(n, s.x, s.y) = 0;
    go(n, t_.shift);
    n = s;
    for (int x = s.x; x + 1 < t_.cols; ++x) at(n, x, s.y) = at(n, x + 1, s.y);
    at(n, t_.cols - 1, s.y) = 0;
    go(n, t_.shift);
    n = s;
    std::fill(n.cells.begin(), n.cells.end(), 0);
    n.x = n.y = 0;
    go(n, t_.clear);
    n = s;
    insertRow(n, s.y);
    go(n, t_.line);
    n = s;
    deleteRow(n, s.y);
    go(n, t_.line);
  }

  const Tiny& t_;
  long size_;
  std::vector<int> dist_;
};

Picture pictureOf(const Tiny& t, const State& s, bool shown) {
  Picture p;
  for (int code : s.cells) {
    if (code == 0) {
      p.cells.push_back({0, 1, -1, true});
      continue;
    }
    const int g = (code - 1) / t.looks, l = (code - 1) % t.looks;
    p.cells.push_back({static_cast<uint64_t>(code),
                       t.glyphBytes[static_cast<size_t>(g)], l, false});
  }
  p.x = s.x;
  p.y = s.y;
  p.pen = s.pen;
  p.cursorShown = shown;
  return p;
}

// A state as text: the rows (. blank, a letter per glyph, upper case in
// the second look), the cursor and the pen.
std::string shownOf(const Tiny& t, const State& s) {
  std::string out;
  for (int y = 0; y < t.rows; ++y) {
    for (int x = 0; x < t.cols; ++x) {
      const int code = s.cells[static_cast<size_t>(y * t.cols + x)];
      const int g = (code - 1) / t.looks, l = (code - 1) % t.looks;
      out += code == 0 ? '.' : static_cast<char>((l == 0 ? 'a' : 'A') + g);
    }
    out += '|';
  }
  return out + " at " + std::to_string(s.x) + "," + std::to_string(s.y) +
         " pen " + std::to_string(s.pen);
}

// A change: a random screen, and that screen with a few things done to
// it (cells changed, rows moved, a row shifted, a row blanked).
std::pair<State, State> randomChange(const Tiny& t, std::mt19937& random) {
  State b;
  const int n = t.rows * t.cols;
  auto any = [&](int below) {
    return static_cast<int>(random() % static_cast<unsigned>(below));
  };
  for (int i = 0; i < n; ++i)
    b.cells.push_back(any(3) == 0 ? 0 : 1 + any(t.codes() - 1));
  b.x = static_cast<int>(random() % static_cast<unsigned>(t.cols));
  b.y = static_cast<int>(random() % static_cast<unsigned>(t.rows));
  b.pen = static_cast<int>(random() % static_cast<unsigned>(t.looks));
  State a = b;
  auto cell = [&](int x, int y) -> int& {
    return a.cells[static_cast<size_t>(y * t.cols + x)];
  };
  const auto what = static_cast<unsigned>(random() % 5);
  if (what == 1) {  // rows moved up or down a row
    const int row = static_cast<int>(random() % static_cast<unsigned>(t.rows));
    for (int x = 0; x < t.cols; ++x) {
      if (random() % 2 == 0) {
        for (int y = row; y + 1 < t.rows; ++y) cell(x, y) = cell(x, y + 1);
        cell(x, t.rows - 1) = 0;
      } else {
        for (int y = t.rows - 1; y > row; --y) cell(x, y) = cell(x, y - 1);
        cell(x, row) = 0;
      }
    }
  } else if (what == 2) {  // a row shifted by a cell
    const int y = static_cast<int>(random() % static_cast<unsigned>(t.rows));
    for (int x = t.cols - 1; x > 0; --x) cell(x, y) = cell(x - 1, y);
    cell(0, y) = 0;
  } else if (what == 4) {  // a row's characters inserted and deleted
    const int y = static_cast<int>(random() % static_cast<unsigned>(t.rows));
    for (int k = 0; k < 2 + any(2); ++k) {
      const int p = any(t.cols);
      if (random() % 2 == 0) {
        for (int x = t.cols - 1; x > p; --x) cell(x, y) = cell(x - 1, y);
        cell(p, y) = 0;
      } else {
        for (int x = p; x + 1 < t.cols; ++x) cell(x, y) = cell(x + 1, y);
        cell(t.cols - 1, y) = 0;
      }
    }
  } else if (what == 3) {  // a row blanked from some column
    const int y = static_cast<int>(random() % static_cast<unsigned>(t.rows));
    for (int x = static_cast<int>(random() % static_cast<unsigned>(t.cols));
         x < t.cols; ++x)
      cell(x, y) = 0;
  }
  const int changes = 1 + any(3);
  for (int i = 0; i < changes; ++i)
    a.cells[random() % a.cells.size()] =
        static_cast<int>(random() % static_cast<unsigned>(t.codes()));
  a.x = static_cast<int>(random() % static_cast<unsigned>(t.cols));
  a.y = static_cast<int>(random() % static_cast<unsigned>(t.rows));
  return {b, a};
}

TEST(LowerBound, NeverAboveTheFewestBytesOnTinyTerminals) {
  Tiny wide;  // 4 x 2, one look
  wide.cols = 4;
  wide.looks = 1;
  wide.sgr = {3};
  Tiny tall;  // 3 x 3, one glyph in two looks
  tall.rows = 3;
  tall.glyphs = 1;
  tall.glyphBytes = {1};
  Tiny rich;  // 3 x 2 with am, tabs, vpa, clear and the cursor restored
  rich.am = true;
  rich.tab = 1;
  rich.vpa = 3;
  rich.clear = 4;
  rich.restore = 2;
  rich.saveRestore = 4;
  Tiny row;  // 5 x 2, glyphs dear to print, characters cheap to shift
  row.cols = 5;
  row.looks = 1;
  row.glyphBytes = {2, 3};
  row.sgr = {3};
  row.shift = 1;
  Tiny shifting = row;  // 4 x 2, shifts dearer, and tabs
  shifting.cols = 4;
  shifting.glyphBytes = {1, 3};
  shifting.shift = 2;
  shifting.tab = 1;
  const Tiny terminals[] = {Tiny{}, wide, tall, rich, row, shifting};
  // More rounds where asked (QM_ORACLE_ROUNDS), for a long run by hand.
  const char* asked = std::getenv("QM_ORACLE_ROUNDS");
  const int rounds = asked != nullptr ? std::max(1, std::atoi(asked)) : 50;
  std::mt19937 random(35);
  double ratios = 0;
  int cases = 0, exact = 0, all = 0;
  for (const Tiny& t : terminals) {
    Search search(t);
    const Costs costs = costsOf(t);
    for (int round = 0; round < rounds; ++round) {
      const auto [b, a] = randomChange(t, random);
      const bool shown = round % 3 == 0;
      const int fewest = search.fewest(b, a.cells, shown, a.x, a.y);
      const int bound = lowerBound(costs, pictureOf(t, b, shown),
                                   pictureOf(t, a, shown), t.sgr);
      ASSERT_LT(fewest, kNever);
      EXPECT_LE(bound, fewest) << t.cols << "x" << t.rows << " round " << round
                               << ": " << shownOf(t, b) << " to "
                               << shownOf(t, a) << (shown ? " shown" : "");
      EXPECT_GE(bound, 0);
      if (fewest > 0) {
        ratios += static_cast<double>(bound) / fewest;
        ++cases;
      }
      if (bound == fewest) ++exact;
      ++all;
    }
  }
  std::printf(
      "the bound over the fewest bytes: %.3f on average, exact in %d "
      "of %d\n",
      ratios / cases, exact, all);
}

}  // namespace
}  // namespace qm::bench
