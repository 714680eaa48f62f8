#include "bound.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <queue>
#include <set>
#include <utility>

namespace qm::bench {

namespace {

constexpr int kBlank = -1;  // a row's source: a blank row

// The most entries counted as taken by jumps that are no motion.
constexpr size_t kFreed = 5;
// The most scrolls a way whose rows keep their order is charged.
constexpr int kMostScrolls = 4;
using Freed = std::array<long, kFreed + 1>;

// What one class of ways allows: for each row the old rows it may come
// from, and the moves that are no motion it takes at least (with their
// bytes each).
struct Way {
  std::vector<std::vector<int>> sources;  // per row
  int forced = 0;                         // moves that are no motion it needs
  int forcedCost = 0;                     // the bytes of all of them
  int blankFrom = kNever;  // the rows from here on erased by one ed
  // The rows from old rows in their order (as scrolls keep them), with at
  // least one scroll for every two places where the distance they moved
  // changes, and at least two scrolls.
  bool ordered = false;
  // The rows a cell may be printed at before the scrolls bring it to its
  // row y: y + slideFrom to y + slideTo.
  int slideFrom = 0, slideTo = 0;
};

class Bounder {
 public:
  Bounder(const Costs& c, const Picture& b, const Picture& a,
          const std::vector<int>& sgr)
      : c_(c), b_(b), a_(a), sgr_(sgr), rows_(c.rows), cols_(c.cols) {}

  int bound(const Way& way) const;

 private:
  const BoundCell& before(int x, int y) const {
    return b_.cells[static_cast<size_t>(y * cols_ + x)];
  }
  const BoundCell& after(int x, int y) const {
    return a_.cells[static_cast<size_t>(y * cols_ + x)];
  }
  // Whether the final cell at (x, y) is there already with row `src` moved
  // to y (kBlank: a blank row).
  bool given(int x, int y, int src) const {
    if (src == kBlank) return after(x, y).erasable;
    return before(x, src).value == after(x, y).value;
  }
  // The cells of row y that must be printed with row `src` moved there,
  // without those erasing makes where `erase`.
  std::vector<bool> printed(int y, int src, bool erase) const;
  // The least bytes of printing row y with row `src` moved there and part
  // of it shifted by inserting or deleting characters (one shift's own
  // bytes and the entries not counted; a second shift's counted).
  long shifted(int y, int src, int freePlaces) const;
  // The least bytes of printing row y with row `src` moved there and two
  // or more inserts or deletes in it, `least` the least of each cell
  // printed (one shift's bytes not counted), `freePlaces` the places
  // where the displacement changes that are not charged.
  long manyShifts(int y, int src, const std::vector<int>& least,
                  int freePlaces) const;
  // The least bytes of reaching each place from one of `from`; printing a
  // cell on the way costs glyph[cell].
  std::vector<int> distances(const std::vector<std::pair<int, int>>& from,
                             const std::vector<int>& glyph) const;
  // The least bytes of the rows in a way whose rows keep their order, with
  // the cursor's last move and the scrolls that takes: rowCost[y][i] is row
  // y's from way.sources[y][i].
  long inOrder(const Way& way, const std::vector<std::vector<Freed>>& rowCost,
               const Freed& cursor) const;
  // The least of `f` with the jumps `scrolls` scrolls give and one restore.
  long withJumps(const Freed& f, int scrolls) const;
  // Where a print can leave the cursor in `way`, and where it was; the
  // cells some way prints marked in `printable`.
  std::vector<std::pair<int, int>> fromPlaces(
      const Way& way, std::vector<bool>& printable) const;
  // The least bytes of making row y from row `src` (kBlank: a blank row;
  // `blanked`: erased by the way's ed), with none, one, two ... of its
  // entries taken by jumps; `entry(i)`: the least entry of the cell i.
  template <typename Entry>
  Freed sourceCost(int y, int src, bool blanked, int freePlaces,
                   const Entry& entry) const;
  // The looks row y made from `src` prints in every way: those of cells
  // that erasing cannot make and that no shift of the row brings.
  std::set<int> sourceLooks(int y, int src) const;
  // Bytes of printing the cells of row y that `m` marks, and each run's
  // start (its index) in `starts`.
  int printBytes(int y, const std::vector<bool>& m,
                 std::vector<int>& starts) const;

  const Costs& c_;
  const Picture& b_;
  const Picture& a_;
  const std::vector<int>& sgr_;
  int rows_, cols_;
};

std::vector<bool> Bounder::printed(int y, int src, bool erase) const {
  std::vector<bool> m(static_cast<size_t>(cols_));
  for (int x = 0; x < cols_; ++x)
    m[static_cast<size_t>(x)] =
        !given(x, y, src) && !(erase && after(x, y).erasable);
  return m;
}

long Bounder::shifted(int y, int src, int freePlaces) const {
  // What a cell must cost at least: its bytes; nothing where erasing (or
  // the blanks an insert or delete leaves) can make it, or where it may
  // repeat the cell before it.
  // A stretch of blanks costs a byte at least (a space, or more to erase
  // it); a stretch of one character its bytes, and the repeat its own.
  int repeat = kNever;
  for (size_t n = 1; n < c_.rep.size(); ++n)
    repeat = std::min(repeat, c_.rep[n]);
  std::vector<int> least(static_cast<size_t>(cols_));
  for (int x = 0; x < cols_; ++x) {
    const BoundCell& a = after(x, y);
    const BoundCell* left = x > 0 ? &after(x - 1, y) : nullptr;
    const BoundCell* second = x > 1 ? &after(x - 2, y) : nullptr;
    int cost = a.bytes;
    if (a.erasable)
      cost = left != nullptr && left->erasable ? 0 : 1;
    else if (left != nullptr && left->value == a.value)
      cost = second != nullptr && second->value == a.value
                 ? (repeat < kNever ? 0 : a.bytes)
                 : std::min(a.bytes, repeat);
    least[static_cast<size_t>(x)] = cost;
  }
  // One insert or delete at column p moves the cells from p on by h: the
  // cells before p as they were, those after from p + h (blank where that
  // is off the row, or in the gap an insert opens).
  long best = kNever;
  std::vector<long> head(static_cast<size_t>(cols_) + 1);
  for (int x = 0; x < cols_; ++x)
    head[static_cast<size_t>(x) + 1] =
        head[static_cast<size_t>(x)] +
        (given(x, y, src) ? 0 : least[static_cast<size_t>(x)]);
  for (int h = -(cols_ - 1); h < cols_; ++h) {
    if (h == 0) continue;
    long tail = 0;  // the cells from p on, moved
    for (int p = cols_; p >= 0; --p) {
      if (p < cols_) {
        const int from = p + h;
        // An insert (h < 0) leaves blanks where it is (taken as anywhere
        // from p on); a delete brings them in at the row's end.
        const bool inRow = from >= 0 && from < cols_;
        const bool moved =
            (inRow && before(from, src).value == after(p, y).value) ||
            (after(p, y).erasable && (h < 0 || !inRow));
        tail += moved ? 0 : least[static_cast<size_t>(p)];
      }
      best = std::min(best, head[static_cast<size_t>(p)] + tail);
    }
  }
  return std::min(best, manyShifts(y, src, least, freePlaces));
}

long Bounder::manyShifts(int y, int src, const std::vector<int>& least,
                         int freePlaces) const {
  // Two or more inserts or deletes. A cell of the row comes from an old
  // cell moved by some distance (its displacement), is printed, or is a
  // blank; the old cells keep their order and every shift adds one
  // displacement to the old cells from some place on, so the displacement
  // (0 before the first) changes from one old cell to the next at no more
  // places than there are shifts, and each place past `freePlaces` costs
  // a byte at least (bound.h). A printed cell costs its share of what its
  // character's cells in the row cost together: its bytes each, or one
  // repeat (rep) at least. State: the displacement of the last old cell
  // taken (+ cols - 1) and the places it changed (up to freePlaces).
  const int spread = 2 * cols_ - 1;
  const int again = std::min(c_.shift, 1);
  const int counts = freePlaces + 1;
  int repeat = kNever;
  for (size_t n = 1; n < c_.rep.size(); ++n)
    repeat = std::min(repeat, c_.rep[n]);
  auto at = [&](int c, int d) { return static_cast<size_t>(c * spread + d); };
  std::vector<long> now(static_cast<size_t>(counts * spread), kNever),
      next(now.size());
  now[at(0, cols_ - 1)] = 0;
  for (int x = 0; x < cols_; ++x) {
    const BoundCell& a = after(x, y);
    // Printed (or a blank): the displacement as it was. The cells of its
    // character before it: printed before it at most.
    long cost = 0;
    if (!a.erasable) {
      long share = a.bytes;
      if (repeat < kNever) {
        long earlier = 0;
        for (int o = 0; o < x; ++o)
          if (after(o, y).value == a.value) earlier += a.bytes;
        share = std::clamp(repeat - earlier, 0L, share);
      }
      cost = std::min<long>(least[static_cast<size_t>(x)], share);
    }
    std::vector<long> lowest(static_cast<size_t>(counts), kNever);
    for (int c = 0; c < counts; ++c)
      for (int d = 0; d < spread; ++d) {
        const long here = now[at(c, d)];
        next[at(c, d)] = here + cost;
        lowest[static_cast<size_t>(c)] =
            std::min(lowest[static_cast<size_t>(c)], here);
      }
    // An old cell from column o: displacement x - o, kept or changed.
    for (int o = 0; o < cols_; ++o) {
      if (before(o, src).value != a.value) continue;
      const int d = x - o + cols_ - 1;
      for (int c = 0; c < counts; ++c) {
        long best = now[at(c, d)];
        if (c > 0) best = std::min(best, lowest[static_cast<size_t>(c - 1)]);
        if (c == counts - 1)
          best = std::min(best, lowest[static_cast<size_t>(c)] + again);
        next[at(c, d)] = std::min(next[at(c, d)], best);
      }
    }
    now.swap(next);
  }
  return *std::min_element(now.begin(), now.end());
}

std::vector<int> Bounder::distances(
    const std::vector<std::pair<int, int>>& from,
    const std::vector<int>& glyph) const {
  const int n = rows_ * cols_;
  std::vector<int> dist(static_cast<size_t>(n), kNever);
  using Item = std::pair<int, int>;  // distance, node
  std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
  auto relax = [&](int x, int y, int d) {
    if (x < 0 || y < 0 || x >= cols_ || y >= rows_ || d >= kNever) return;
    const auto i = static_cast<size_t>(y * cols_ + x);
    if (d < dist[i]) {
      dist[i] = d;
      queue.emplace(d, static_cast<int>(i));
    }
  };
  for (const auto& [x, y] : from) relax(x, y, 0);
  // From anywhere: cup, home.
  for (int y = 0; y < rows_; ++y)
    for (int x = 0; x < cols_; ++x)
      relax(x, y, c_.cup[static_cast<size_t>(y * cols_ + x)]);
  relax(0, 0, c_.home);
  std::vector<bool> rowDone(static_cast<size_t>(rows_)),
      colDone(static_cast<size_t>(cols_));
  while (!queue.empty()) {
    const auto [d, i] = queue.top();
    queue.pop();
    if (d != dist[static_cast<size_t>(i)]) continue;
    const int x = i % cols_, y = i / cols_;
    // Along the row and the column from the nearest of each.
    if (!rowDone[static_cast<size_t>(y)]) {
      rowDone[static_cast<size_t>(y)] = true;
      for (int t = 0; t < cols_; ++t)
        relax(t, y, d + c_.hpa[static_cast<size_t>(t)]);
    }
    if (!colDone[static_cast<size_t>(x)]) {
      colDone[static_cast<size_t>(x)] = true;
      for (int t = 0; t < rows_; ++t)
        relax(x, t, d + c_.vpa[static_cast<size_t>(t)]);
    }
    for (int t = 0; t < cols_; ++t) {
      if (t > x)
        relax(t, y, d + std::min(c_.cuf[static_cast<size_t>(t - x)], c_.tabs));
      if (t < x)
        relax(t, y,
              d + std::min(c_.cub[static_cast<size_t>(x - t)], c_.backTab));
    }
    for (int t = 0; t < rows_; ++t) {
      if (t > y) relax(x, t, d + c_.cud[static_cast<size_t>(t - y)]);
      if (t < y) relax(x, t, d + c_.cuu[static_cast<size_t>(y - t)]);
    }
    relax(0, y, d + c_.cr);
    relax(x, y + 1, d + c_.lineFeed);
    relax(0, y + 1, d + std::min(c_.lineFeed, c_.nel));
    relax(x, y - 1, d + c_.up1);
    // Printing the cell as it ends up.
    const int bytes = glyph[static_cast<size_t>(i)];
    if (x + 1 < cols_)
      relax(x + 1, y, d + bytes);
    else if (c_.am)
      relax(0, y + 1, d + bytes);
  }
  return dist;
}

int Bounder::printBytes(int y, const std::vector<bool>& m,
                        std::vector<int>& starts) const {
  int bytes = 0;
  for (int x = 0; x < cols_;) {
    if (!m[static_cast<size_t>(x)]) {
      ++x;
      continue;
    }
    starts.push_back(y * cols_ + x);
    // The run, a character repeated counted once and its repeats.
    while (x < cols_ && m[static_cast<size_t>(x)]) {
      const BoundCell& cell = after(x, y);
      int same = 1;
      while (x + same < cols_ && m[static_cast<size_t>(x + same)] &&
             after(x + same, y).value == cell.value)
        ++same;
      const int more = same - 1;
      int repeat = more * cell.bytes;
      if (more > 0 && static_cast<size_t>(more) < c_.rep.size())
        repeat = std::min(repeat, c_.rep[static_cast<size_t>(more)]);
      bytes += cell.bytes + repeat;
      x += same;
    }
  }
  return bytes;
}

// The bytes of a row (or of the cursor's last move) costing `cost` with
// none, one, two ... of its entries taken by jumps (index: how many).
Freed freedOf(long cost, std::vector<int> entries) {
  std::sort(entries.rbegin(), entries.rend());
  Freed f;
  for (size_t j = 0; j <= kFreed; ++j) {
    f[j] = cost;
    if (j < entries.size()) cost -= entries[j];
  }
  return f;
}

// Two sets of rows together, the jumps shared out between them.
Freed combined(const Freed& a, const Freed& b) {
  Freed f;
  f.fill(kNever);
  for (size_t i = 0; i <= kFreed; ++i)
    for (size_t j = 0; i + j <= kFreed; ++j)
      f[i + j] = std::min(f[i + j], a[i] + b[j]);
  return f;
}

}  // namespace

long Bounder::withJumps(const Freed& f, int scrolls) const {
  // The scrolls' own jumps are paid for; one more may be the cheap
  // restore; more than that save nothing (entries are capped at a jump).
  const auto k =
      static_cast<size_t>(std::min(scrolls, static_cast<int>(kFreed)));
  long best = kNever;
  for (size_t j = 0; j <= k; ++j) best = std::min(best, f[j]);
  if (k + 1 <= kFreed && c_.teleport < kNever)
    best = std::min(best, f[k + 1] + c_.teleport);
  return best;
}

long Bounder::inOrder(const Way& way,
                      const std::vector<std::vector<Freed>>& rowCost,
                      const Freed& cursor) const {
  // State: the last old row taken (index + 1, 0: none), the distance it
  // moved (+ rows), the changes of distance so far (capped: a way with
  // more is charged as many scrolls as the cap needs) and the entries
  // freed.
  constexpr int kChanges = 8;
  const int spans = rows_ + 1, distances = 2 * rows_ + 1;
  constexpr int kJ = static_cast<int>(kFreed) + 1;
  auto at = [&](int last, int d, int c, int j) {
    return static_cast<size_t>(
        ((last * distances + d) * (kChanges + 1) + c) * kJ + j);
  };
  const size_t states =
      static_cast<size_t>(spans * distances * (kChanges + 1) * kJ);
  std::vector<long> now(states, kNever), next(states, kNever);
  now[at(0, rows_, 0, 0)] = 0;
  for (int y = 0; y < rows_; ++y) {
    std::fill(next.begin(), next.end(), kNever);
    const std::vector<int>& sources = way.sources[static_cast<size_t>(y)];
    for (int last = 0; last < spans; ++last)
      for (int d = 0; d < distances; ++d)
        for (int c = 0; c <= kChanges; ++c)
          for (int j = 0; j < kJ; ++j) {
            const long here = now[at(last, d, c, j)];
            if (here >= kNever) continue;
            for (size_t i = 0; i < sources.size(); ++i) {
              const int src = sources[i];
              int toLast = last, toD = d, toC = c;
              if (src == kBlank) {
                toC = std::min(c + 1, kChanges);
              } else {
                if (src + 1 <= last) continue;  // rows keep their order
                toLast = src + 1;
                toD = src - y + rows_;
                toC = std::min(c + (toD != d ? 1 : 0), kChanges);
              }
              const Freed& row = rowCost[static_cast<size_t>(y)][i];
              for (int b = 0; j + b < kJ; ++b) {
                const size_t to = at(toLast, toD, toC, j + b);
                next[to] =
                    std::min(next[to], here + row[static_cast<size_t>(b)]);
              }
            }
          }
    now.swap(next);
  }
  long best = kNever;
  for (int last = 0; last < spans; ++last)
    for (int d = 0; d < distances; ++d)
      for (int c = 0; c <= kChanges; ++c) {
        Freed f;
        f.fill(kNever);
        for (int j = 0; j < kJ; ++j)
          f[static_cast<size_t>(j)] = now[at(last, d, c, j)];
        if (f[0] >= kNever && f[kFreed] >= kNever) continue;
        const int changes = std::min(c + (d != rows_ ? 1 : 0), kChanges);
        const int k = std::max(2, (changes + 1) / 2);
        static_assert(std::max(2, (kChanges + 1) / 2) <= kMostScrolls);
        const long cost = withJumps(combined(f, cursor), k) +
                          static_cast<long>(k - 2) * c_.scrollAgain;
        best = std::min(best, cost);
      }
  return best;
}

std::vector<std::pair<int, int>> Bounder::fromPlaces(
    const Way& way, std::vector<bool>& printable) const {
  // After each cell printed in any of the way's sources (after the last
  // column, there or at the next row's start), at every row it may be
  // printed at.
  std::vector<std::pair<int, int>> from = {{b_.x, b_.y}};
  for (int y = 0; y < rows_; ++y) {
    std::vector<bool> any(static_cast<size_t>(cols_));
    for (int src : way.sources[static_cast<size_t>(y)]) {
      const std::vector<bool> m = printed(y, src, false);
      for (int x = 0; x < cols_; ++x)
        if (m[static_cast<size_t>(x)]) any[static_cast<size_t>(x)] = true;
    }
    for (int x = 0; x < cols_; ++x) {
      if (!any[static_cast<size_t>(x)]) continue;
      printable[static_cast<size_t>(y * cols_ + x)] = true;
      for (int k = way.slideFrom; k <= way.slideTo; ++k) {
        const int at = y + k;
        if (at < 0 || at >= rows_) continue;
        from.emplace_back(std::min(x + 1, cols_ - 1), at);
        if (x + 1 == cols_ && c_.am && at + 1 < rows_)
          from.emplace_back(0, at + 1);
      }
    }
  }
  return from;
}

template <typename Entry>
Freed Bounder::sourceCost(int y, int src, bool blanked, int freePlaces,
                          const Entry& entry) const {
  Freed best;
  best.fill(kNever);
  for (const bool erase : {false, true}) {
    const std::vector<bool> m = printed(y, src, erase);
    std::vector<int> starts;
    const long cost =
        printBytes(y, m, starts) + (erase && !blanked ? c_.erase : 0);
    std::vector<int> entries;
    for (int s : starts) entries.push_back(entry(s));
    long all = cost;
    for (int e : entries) all += e;
    const Freed f = freedOf(all, entries);
    for (size_t j = 0; j <= kFreed; ++j) best[j] = std::min(best[j], f[j]);
  }
  if (c_.shift < kNever && src != kBlank) {
    const long cost = c_.shift + shifted(y, src, freePlaces);
    for (long& b : best) b = std::min(b, cost);
  }
  return best;
}

std::set<int> Bounder::sourceLooks(int y, int src) const {
  std::set<int> these;
  for (int x = 0; x < cols_; ++x) {
    const BoundCell& a = after(x, y);
    if (given(x, y, src) || a.erasable || a.look < 0) continue;
    bool anywhere = false;
    if (c_.shift < kNever && src != kBlank)
      for (int o = 0; o < cols_ && !anywhere; ++o)
        anywhere = before(o, src).value == a.value;
    if (!anywhere) these.insert(a.look);
  }
  return these;
}

int Bounder::bound(const Way& way) const {
  std::vector<bool> printable(static_cast<size_t>(rows_ * cols_));
  const std::vector<std::pair<int, int>> from = fromPlaces(way, printable);
  // Printing a cell on the way: its glyph's bytes; a byte where some way
  // prints it (its own print may come later) or where rows move (what is
  // there then is not known).
  const bool slides = way.slideFrom != 0 || way.slideTo != 0;
  std::vector<int> glyph(printable.size(), 1);
  for (size_t i = 0; i < glyph.size(); ++i)
    if (!slides && !printable[i]) glyph[i] = a_.cells[i].bytes;
  const std::vector<int> dist = distances(from, glyph);
  // A jump that is no motion may take any entry's place: the cursor
  // restored to where it was saved during the change (sc and rc), or a
  // scroll; so no entry costs more. The scrolls a way needs and one restore
  // to a place saved before the change (cheaper still) are counted in
  // withJumps.
  const int jumpAgain = std::min(c_.teleportAgain, c_.scrollAgain);
  auto entry = [&](int i) {
    int least = jumpAgain;
    for (int k = way.slideFrom; k <= way.slideTo; ++k) {
      const int at = i / cols_ + k;
      if (at >= 0 && at < rows_)
        least =
            std::min(least, dist[static_cast<size_t>(at * cols_ + i % cols_)]);
    }
    return least;
  };
  // The places a row's displacement changes that may be paid for by
  // bytes counted elsewhere: two, and each scroll the way counts (bound.h).
  const int freePlaces = 2 + (way.ordered ? kMostScrolls : way.forced);
  std::vector<std::vector<Freed>> rowCost;  // per row and source
  std::set<int> looks;  // looks every way of some row prints
  for (int y = 0; y < rows_; ++y) {
    rowCost.emplace_back();
    std::set<int> rowLooks;
    bool firstWay = true;
    std::vector<int> sources = way.sources[static_cast<size_t>(y)];
    const bool blanked = y >= way.blankFrom;
    if (blanked) sources.push_back(kBlank);
    for (int src : sources) {
      rowCost.back().push_back(sourceCost(y, src, blanked, freePlaces, entry));
      const std::set<int> these = sourceLooks(y, src);
      if (firstWay) {
        rowLooks = these;
        firstWay = false;
      } else {
        std::set<int> both;
        std::set_intersection(rowLooks.begin(), rowLooks.end(), these.begin(),
                              these.end(), std::inserter(both, both.begin()));
        rowLooks = both;
      }
    }
    looks.insert(rowLooks.begin(), rowLooks.end());
  }
  // The cursor's last move, where it shows.
  Freed cursor;
  cursor.fill(0);
  if (a_.cursorShown) {
    const int target =
        std::min(dist[static_cast<size_t>(a_.y * cols_ + a_.x)], jumpAgain);
    cursor = freedOf(target, {target});
  }
  long total = way.forcedCost;
  if (way.ordered) {
    total += inOrder(way, rowCost, cursor);
  } else {
    Freed rows = cursor;
    for (const std::vector<Freed>& r : rowCost) {
      Freed least;
      least.fill(kNever);
      for (const Freed& f : r)
        for (size_t j = 0; j <= kFreed; ++j)
          least[j] = std::min(least[j], f[j]);
      rows = combined(rows, least);
    }
    total += withJumps(rows, way.forced);
  }
  for (int look : looks)
    if (look != b_.pen) total += sgr_[static_cast<size_t>(look)];
  if (a_.cursorShown != b_.cursorShown)
    total += a_.cursorShown ? c_.show : c_.hide;
  return static_cast<int>(std::min<long>(total, kNever));
}

int lowerBound(const Costs& costs, const Picture& before, const Picture& after,
               const std::vector<int>& sgr) {
  const Bounder bounder(costs, before, after, sgr);
  const int rows = costs.rows;
  // Nothing moved.
  Way still;
  for (int y = 0; y < rows; ++y) still.sources.push_back({y});
  int best = bounder.bound(still);
  // The rows from some row on erased by one ed.
  if (costs.eraseBelow < kNever)
    for (int y = 0; y < rows; ++y) {
      Way erased = still;
      erased.blankFrom = y;
      erased.forcedCost = costs.eraseBelow;
      best = std::min(best, bounder.bound(erased));
    }
  if (costs.scroll < kNever) {
    // Rows moved by one distance d (one scroll at least). Where printing
    // the last column goes on at the next row, printing the bottom row's
    // last cell scrolls up at no more than the print's bytes.
    for (int d = -(rows - 1); d < rows; ++d) {
      if (d == 0) continue;
      Way moved{{},
                1,
                costs.am && d > 0
                    ? 0
                    : costs.scrollBy[static_cast<size_t>(std::abs(d))]};
      moved.slideFrom = std::min(0, d);
      moved.slideTo = std::max(0, d);
      for (int y = 0; y < rows; ++y) {
        std::vector<int> s = {y, kBlank};
        if (y + d >= 0 && y + d < rows) s.push_back(y + d);
        moved.sources.push_back(s);
      }
      best = std::min(best, bounder.bound(moved));
    }
  }
  if (costs.scroll < kNever && costs.scrollAgain < kNever) {
    // Rows from more than one distance: two scrolls at least.
    Way any{{}, 2, (costs.am ? 0 : costs.scroll) + costs.scrollAgain};
    any.ordered = true;
    any.slideFrom = -(rows - 1);
    any.slideTo = rows - 1;
    for (int y = 0; y < rows; ++y) {
      std::vector<int> s = {kBlank};
      for (int src = 0; src < rows; ++src) s.push_back(src);
      any.sources.push_back(s);
    }
    best = std::min(best, bounder.bound(any));
  }
  if (costs.clear < kNever) {
    Way cleared{{}, 1, costs.clear};
    for (int y = 0; y < rows; ++y) cleared.sources.push_back({kBlank});
    best = std::min(best, bounder.bound(cleared));
  }
  return best;
}

}  // namespace qm::bench
