#include "console/writer.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <numeric>

#include "console/writeorder.h"

namespace qm {

namespace {

// Console colour order to the terminal's (ANSI) order: blue and red, cyan
// and brown swap places.
constexpr int8_t kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The attribute of each Mark.
constexpr uint8_t kMarkAttribute[4] = {0, attr::Dim, attr::Underline,
                                       attr::Reverse};

// The console's colours as RGB, in its own order, for direct-colour
// terminals.
constexpr int kRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA,
                          0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                          0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                          0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The attributes of no_color_video (ncv) that the writer uses, as curses
// numbers them.
constexpr int kNcvUnderline = 2, kNcvReverse = 4, kNcvDim = 16, kNcvBold = 32;

// Whether a terminal's dim string is bold black (ESC [ 30 ; 1 m, either
// way round): its entry says that bold black is its dark grey, as on the
// BSD consoles (cons25 and its kin).
bool dimIsBoldBlack(const std::string& dim) {
  return dim == "\x1b[30;1m" || dim == "\x1b[1;30m";
}

// The terminal types whose bold black is dark grey: the Linux console, and
// those whose own dim says so.
bool boldBlackIsDarkGrey(const std::string& name, const std::string& dim) {
  return name == "linux" || name.rfind("linux-", 0) == 0 || dimIsBoldBlack(dim);
}

// The shortest of the candidates that are not empty ("" when all are).
const std::string& shortest(std::initializer_list<const std::string*> all) {
  static const std::string none;
  const std::string* best = &none;
  for (const std::string* s : all)
    if (!s->empty() && (best->empty() || s->size() < best->size())) best = s;
  return *best;
}

// Keeps c in `best` where it is a way (more than 0 bytes) and fewer bytes
// than best's (-1: none yet).
void keepLeast(int& best, int c) {
  if (c > 0 && (best < 0 || c < best)) best = c;
}

bool isSgr(const std::string& s, size_t i, size_t& end) {
  if (i + 1 >= s.size() || s[i] != '\x1b' || s[i + 1] != '[') return false;
  size_t j = i + 2;
  while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) ++j;
  if (j >= s.size() || s[j] != 'm') return false;
  end = j + 1;
  return true;
}

}  // namespace

std::string combineSgr(const std::string& s) {
  std::string params, rest;
  size_t at = std::string::npos;  // where the SGR goes in `rest`
  int count = 0;
  for (size_t i = 0; i < s.size();) {
    size_t end = 0;
    if (isSgr(s, i, end)) {
      // An empty parameter list is 0, and stays empty among others.
      const std::string p = s.substr(i + 2, end - i - 3);
      if (count++ > 0) params += ';';
      params += p;
      if (at == std::string::npos) at = rest.size();
      i = end;
    } else {
      rest += s[i++];
    }
  }
  if (count == 0) return s;
  std::string sgr = "\x1b[";
  // One reset alone is the shortest as the terminal's own ESC [ m.
  sgr += params == "0" ? std::string() : params;
  sgr += 'm';
  return rest.insert(at, sgr);
}

ScreenWriter::ScreenWriter(const TermCaps& caps, bool utf8) : caps_(caps) {
  const bool af = !caps_.setaf.empty() && !caps_.setab.empty();
  const bool f = !caps_.setf.empty() && !caps_.setb.empty();
  if (af && caps_.colors >= 16)
    mode_ = caps_.rgb ? ColourMode::Direct : ColourMode::Sixteen;
  else if ((af || f) && caps_.colors >= 8)
    mode_ = ColourMode::Eight;
  boldBrightens_ = boldBlackIsDarkGrey(caps_.name, caps_.dim);
  bceColours_ = caps_.bce && mode_ != ColourMode::None;
  putCap(el_, caps_.el, caps_.padding);
  putCap(cr_, caps_.cr, caps_.padding);
  putCap(cuu1_, caps_.cuu1, caps_.padding);
  putCap(cud1_, caps_.cud1, caps_.padding);
  // With colours, the attributes that cannot go with them are not used.
  if (mode_ != ColourMode::None) {
    const std::pair<int, uint8_t> bits[] = {{kNcvUnderline, attr::Underline},
                                            {kNcvReverse, attr::Reverse},
                                            {kNcvDim, attr::Dim},
                                            {kNcvBold, attr::Bold}};
    for (const auto& [ncv, a] : bits)
      if ((caps_.ncv & ncv) != 0) ncvAttrs_ |= a;
  }
  mark_ =
      inactiveMark(!caps_.dim.empty(), !caps_.smul.empty(), !caps_.rev.empty());
  // What each code page 437 byte is drawn as: its Unicode glyph in a UTF-8
  // locale (when the C library says it is one column wide), its ASCII
  // stand-in otherwise.
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    std::string g(1, cp437ToAscii(byte));
    if (utf8) {
      const char32_t u = cp437ToUnicode(byte);
      if (wcwidth(static_cast<wchar_t>(u)) == 1) {
        g.clear();
        appendUtf8(g, u);
      }
    }
    glyph_[b] = g;
  }
}

Look ScreenWriter::lookOf(const Cell& c, bool inactiveUnit) const {
  Look look;
  const bool bright = c.fg >= 8;
  switch (mode_) {
    case ColourMode::Direct:
    case ColourMode::Sixteen:
      look.fg = static_cast<int8_t>(kAnsi[c.fg & 7] + (bright ? 8 : 0));
      look.bg = kAnsi[c.bg & 7];
      break;
    case ColourMode::Eight:
      look.fg = kAnsi[c.fg & 7];
      look.bg = kAnsi[c.bg & 7];
      if (c.fg == colour::DarkGrey && !boldBrightens_) {
        // Bold black stays black here: light grey, dim where it can be.
        look.fg = 7;
        if (!caps_.dim.empty()) look.attrs |= attr::Dim;
      } else if (bright && !caps_.bold.empty()) {
        look.attrs |= attr::Bold;
      }
      break;
    case ColourMode::None:
      // Something legible without colour: coloured backgrounds (the
      // marker's row, the edit and help windows, the legend) in reverse,
      // bright text in bold, but inactive units (whose light red would be
      // bold like the active ones) in a mark of their own.
      if (c.bg != colour::Black && !caps_.rev.empty())
        look.attrs |= attr::Reverse;
      if (inactiveUnit && mark_ != Mark::None)
        look.attrs |= kMarkAttribute[static_cast<int>(mark_)];
      else if (bright && !caps_.bold.empty())
        look.attrs |= attr::Bold;
      break;
  }
  // A terminal whose attribute changes take a cell of their own (xmc)
  // gets colours only.
  if (caps_.xmc >= 0) look.attrs = 0;
  look.attrs &= static_cast<uint8_t>(~ncvAttrs_);
  return look;
}

Look ScreenWriter::lookOf(const Console& console, int x, int y) const {
  return lookOf(console.cell(x, y),
                mode_ == ColourMode::None && inactiveUnitCell(console, x, y));
}

uint8_t ScreenWriter::glyphOf(const Console& console, int x, int y) const {
  if (mode_ == ColourMode::None)
    if (const char* words = legendWithoutColours(console, y, mark_))
      return static_cast<uint8_t>(words[x - 1]);
  return console.cell(x, y).ch;
}

int ScreenWriter::terminalRow(int gridRow) const {
  const int row = gridRow - top_;
  return row >= 0 && row < lines_ ? row : -1;
}

void ScreenWriter::forget() {
  screenKnown_ = false;
  penKnown_ = false;
  cursorKnown_ = false;
  cursorShown_ = -1;
}

void ScreenWriter::enter() {
  put(caps_.smcup);
  forget();
}

const std::string& ScreenWriter::fill(const std::string& cap, int a,
                                      int b) const {
  // Filled once for each capability of the entry and numbers: the motions
  // of a frame's trial orders ask for the same ones many times. Known by
  // the capability's place among the entry's and the two numbers.
  constexpr int kBits = 24;
  const auto at = reinterpret_cast<uintptr_t>(&cap),
             base = reinterpret_cast<uintptr_t>(&caps_);
  const bool small = a >= 0 && b >= 0 && a < (1 << kBits) && b < (1 << kBits);
  if (at < base || at >= base + sizeof caps_ || !small) {
    // Any other, by its text.
    std::string text = cap;
    text += '\0';
    text += std::to_string(a) + ';' + std::to_string(b);
    auto [it, added] = fills_->byText.try_emplace(std::move(text));
    if (added) putCap(it->second, fillCap(cap, a, b), caps_.padding);
    return it->second;
  }
  const uint64_t key = (static_cast<uint64_t>(at - base) << (2 * kBits)) |
                       (static_cast<uint64_t>(a) << kBits) |
                       static_cast<uint64_t>(b);
  auto [it, added] = fills_->byPlace.try_emplace(key);
  if (added) putCap(it->second, fillCap(cap, a, b), caps_.padding);
  return it->second;
}

std::string ScreenWriter::colour(Layer layer, int c) const {
  // setf and setb number the colours in the console's order, and so does
  // the table of their RGB values.
  const bool foreground = layer == Layer::Foreground;
  const int console = kAnsi[c & 7] + (c & 8);
  if (mode_ == ColourMode::Direct)
    return fill(foreground ? caps_.setaf : caps_.setab, kRgb[console]);
  if (foreground && !caps_.setaf.empty()) return fill(caps_.setaf, c);
  if (!foreground && !caps_.setab.empty()) return fill(caps_.setab, c);
  return fill(foreground ? caps_.setf : caps_.setb, console);
}

void ScreenWriter::resetPen() {
  put(caps_.sgr0);
  pen_ = Look{};
  penKnown_ = true;
}

std::string ScreenWriter::sgrFor(const std::optional<Look>& pen,
                                 const Look& want) const {
  if (pen && *pen == want) return {};
  std::string s;
  Look from = pen ? *pen : Look{};
  const bool reset = !pen || (from.attrs & ~want.attrs) != 0 ||
                     (want.fg < 0 && from.fg >= 0) ||
                     (want.bg < 0 && from.bg >= 0);
  if (reset) {
    putCapTo(s, caps_.sgr0);
    from = Look{};
  }
  const uint8_t added = static_cast<uint8_t>(want.attrs & ~from.attrs);
  if (added & attr::Bold) putCapTo(s, caps_.bold);
  if (added & attr::Dim) putCapTo(s, caps_.dim);
  if (added & attr::Underline) putCapTo(s, caps_.smul);
  if (added & attr::Reverse) putCapTo(s, caps_.rev);
  if (want.fg >= 0 && want.fg != from.fg)
    s += colour(Layer::Foreground, want.fg);
  if (want.bg >= 0 && want.bg != from.bg)
    s += colour(Layer::Background, want.bg);
  return combineSgr(s);
}

void ScreenWriter::setLook(const Look& want) {
  out_ += sgrFor(pen(), want);
  pen_ = want;
  penKnown_ = true;
}

std::string ScreenWriter::along(const Move& move, Between between,
                                const std::optional<Look>& pen) const {
  const int y = move.y, from = move.from, to = move.to;
  if (from == to) return {};
  std::string best;
  auto consider = [&](const std::string& s) {
    if (!s.empty() && (best.empty() || s.size() < best.size())) best = s;
  };
  const int n = to - from;
  if (n > 0) {
    if (n == 1) consider(caps_.cuf1);
    consider(fill(caps_.cuf, n));
    if (between == Between::Rewritten && pen && n <= 16)
      consider(rewritten(y, from, to, *pen));
  } else {
    std::string back;
    if (!caps_.cub1.empty() && -n <= 8)
      for (int i = 0; i < -n; ++i) back += caps_.cub1;
    consider(back);
    consider(fill(caps_.cub, -n));
  }
  consider(fill(caps_.hpa, to));
  consider(byReturn(move, between, pen));
  return best;
}

std::string ScreenWriter::rewritten(int y, int from, int to,
                                    const Look& pen) const {
  std::string cells;
  for (int x = from; x < to; ++x) {
    const Shown& s = shown_[y][x];
    if (!alike(Shown{s.ch, pen}, s)) return {};
    cells += glyph_[s.ch];
  }
  return cells;
}

std::string ScreenWriter::byReturn(const Move& move, Between between,
                                   const std::optional<Look>& pen) const {
  if (caps_.cr.empty()) return {};
  std::string cr;
  putCapTo(cr, caps_.cr);
  if (move.to == 0) return cr;
  if (move.from == 0) return {};
  const std::string rest = along(Move{move.y, 0, move.to}, between, pen);
  return rest.empty() ? std::string() : cr + rest;
}

std::string ScreenWriter::vertical(int from, int to) const {
  if (from == to) return {};
  const int n = to - from;
  std::string one;
  if (n == -1) one = caps_.cuu1;
  // A line feed only where the terminal driver adds no carriage return.
  if (n == 1 && (caps_.cud1 != "\n" || lineFeedDown_)) one = caps_.cud1;
  std::string o;
  putCapTo(o, one);
  const std::string u = n < 0 ? fill(caps_.cuu, -n) : fill(caps_.cud, n);
  const std::string v = fill(caps_.vpa, to);
  return shortest({&o, &u, &v});
}

std::string ScreenWriter::motion(const std::optional<Place>& from, int x, int y,
                                 const std::optional<Look>& pen) const {
  if (from && x == from->x && y == from->y) return {};
  std::string best = fill(caps_.cup, y, x);
  if (from) {
    const std::string v = vertical(from->y, y);
    if (y == from->y || !v.empty()) {
      const std::string h = along(Move{y, from->x, x}, Between::Rewritten, pen);
      if ((x == from->x || !h.empty()) && v.size() + h.size() < best.size())
        best = v + h;
    }
  }
  return best;
}

int ScreenWriter::passedFrom(const std::string& m, int x) const {
  // Only a motion that starts with a glyph, or with a carriage return and
  // a glyph, can be cells written again.
  auto glyphAt = [&](size_t i) {
    return i < m.size() && static_cast<unsigned char>(m[i]) >= 0x20 &&
           m[i] != 0x7f;
  };
  if (x > x_ && glyphAt(0) && m == rewritten(y_, x_, x, pen_)) return x_;
  const bool returned = !cr_.empty() && m.compare(0, cr_.size(), cr_) == 0;
  if (x > 0 && returned && glyphAt(cr_.size()) &&
      m == cr_ + rewritten(y_, 0, x, pen_))
    return 0;
  return x;
}

void ScreenWriter::moveTo(int x, int y) {
  if (cursorKnown_ && x == x_ && y == y_) return;
  // Where moving in standout is not safe, the attributes go first.
  if (!caps_.msgr && !(penKnown_ && pen_ == Look{})) resetPen();
  const std::string m = motion(cursor(), x, y, pen());
  // Blanks passed by writing them again show in the pen now (from the
  // cursor on, or from column 0 after a carriage return).
  if (cursorKnown_ && penKnown_ && y == y_) {
    const int from = passedFrom(m, x);
    for (int c = from; c < x; ++c) shown_[y][c].look = pen_;
  }
  out_ += m;
  x_ = x;
  y_ = y;
  cursorKnown_ = true;
}

std::optional<ScreenWriter::Place> ScreenWriter::nextChange(
    const Console& console, int gy, int x) const {
  for (; gy <= kRows; ++gy, x = 0) {
    const int y = terminalRow(gy);
    if (y < 0 || y >= kRows) continue;
    for (; x < kColumns; ++x) {
      const Shown want{glyphOf(console, x + 1, gy), lookOf(console, x + 1, gy)};
      if (alike(shown_[y][x], want)) continue;
      return Place{x, y};
    }
  }
  if (!cursorPlaced(console)) return std::nullopt;
  const Place at{console.wherex() - 1, std::max(console.wherey() - top_, 0)};
  if (at.y >= lines_) return std::nullopt;
  return at;
}

bool ScreenWriter::cursorPlaced(const Console& console) const {
  return console.cursorShown() || caps_.civis.empty();
}

bool ScreenWriter::erasesTo(const Look& look) const {
  // Erasing gives a cell no attribute, and the pen's colours where the
  // terminal erases with them, else its default ones.
  if (look.attrs != 0) return false;
  return bceColours_ || (look.fg < 0 && look.bg < 0);
}

ScreenWriter::Erasure ScreenWriter::erasable(const Console& console,
                                             const Place& at,
                                             const Look& look) const {
  const int x = at.x, y = at.y, gy = y + top_;
  if (!erasesTo(look) || (caps_.ech.empty() && el_.empty())) return {};
  int n = 0;
  while (x + n < kColumns) {
    if (glyphOf(console, x + n + 1, gy) != ' ' ||
        !(lookOf(console.cell(x + n + 1, gy)) == look))
      break;
    ++n;
  }
  // Only changed cells make it worth anything.
  int changed = 0;
  for (int i = 0; i < n; ++i)
    if (!alike(shown_[y][x + i], Shown{' ', look})) changed = i + 1;
  if (changed == 0) return {};
  // el takes the whole stretch when it runs to the end of the row.
  const bool toEnd = x + n == kColumns && !el_.empty();
  const std::string ech = fill(caps_.ech, changed);
  const bool byEl = toEnd && (ech.empty() || el_.size() <= ech.size());
  const std::string& erase = byEl ? el_ : ech;
  if (erase.empty()) return {};
  // Worth it when erasing and then going on to the next change is shorter
  // than writing the cells and going on from after them.
  const size_t written = static_cast<size_t>(changed) * glyph_[0x20].size();
  size_t afterWriting = written, afterErasing = erase.size();
  if (const std::optional<Place> to = nextChange(console, gy, x + changed)) {
    const bool past = x + changed >= columns_;  // then where it is depends
    afterWriting += motion(past ? std::nullopt
                                : std::optional<Place>(Place{x + changed, y}),
                           to->x, to->y, pen())
                        .size();
    afterErasing += motion(Place{x, y}, to->x, to->y, pen()).size();
  }
  if (afterErasing >= afterWriting) return {};
  return Erasure{byEl ? n : changed, erase};
}

void ScreenWriter::clearScreen() {
  // On a terminal that erases with the background colour, the screen is
  // cleared to the console's own blank, and blank cells need not be sent.
  const Look blank = lookOf(Cell{});
  const bool filled = caps_.bce && mode_ != ColourMode::None;
  if (filled)
    setLook(blank);
  else
    resetPen();
  put(caps_.clear);
  for (auto& row : shown_)
    for (Shown& s : row) s = Shown{' ', filled ? blank : Look{}};
  screenKnown_ = true;
  x_ = y_ = 0;
  cursorKnown_ = true;
}

int ScreenWriter::wanted(const Console& console,
                         Shown (&want)[kRows][kColumns]) const {
  int rows = 0;
  for (int gy = 1; gy <= kRows; ++gy) {
    const int y = terminalRow(gy);
    if (y < 0 || y >= kRows) continue;
    for (int x = 0; x < kColumns; ++x)
      want[y][x] = {glyphOf(console, x + 1, gy), lookOf(console, x + 1, gy)};
    rows = std::max(rows, y + 1);
  }
  return rows;
}

ScreenWriter::Shown ScreenWriter::scrolledInBlank() const {
  // The row scrolled in is blank in the pen's colours where the terminal
  // fills with them, else in its default ones, and without attributes.
  // Where that is not sure, the row is taken as unknown and drawn whole:
  // when the pen has attributes (some emulators fill with them too) or, on
  // a terminal of the latter kind, colours (which emulators fill with all
  // the same). Without msgr the pen is reset before moving anyway.
  const bool resets = !caps_.msgr && !(penKnown_ && pen_ == Look{});
  const Look pen = resets ? Look{} : pen_;
  const bool penBlank =
      (resets || penKnown_) && pen.attrs == 0 && (bceColours_ || pen == Look{});
  const Shown unknown{0, Look{-2, -2, 0}};
  return penBlank ? Shown{' ', bceColours_ ? Look{pen.fg, pen.bg, 0} : Look{}}
                  : unknown;
}

ScreenWriter::Spared ScreenWriter::sparedBy(const Differences& d, int n,
                                            bool up) {
  Spared s;
  for (int y = 0; y < d.rows; ++y) {
    const int src = up ? y + n : y - n;
    const int now = d.differ[y][y];
    s.moved[y + 1] =
        s.moved[y] + (src >= 0 && src < d.rows ? now - d.differ[y][src] : 0);
    s.cleared[y + 1] = s.cleared[y] + now - d.blanked[y];
  }
  return s;
}

ScreenWriter::Differences ScreenWriter::differences(
    const Shown (&want)[kRows][kColumns], int rows) const {
  Differences d;
  d.rows = rows;
  const Shown blank = scrolledInBlank();
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < kColumns; ++x) {
      for (int src = 0; src < rows; ++src)
        d.differ[y][src] += alike(shown_[src][x], want[y][x]) ? 0 : 1;
      d.blanked[y] += alike(blank, want[y][x]) ? 0 : 1;
    }
  return d;
}

void ScreenWriter::keepBest(std::vector<Scroll>& best, const Scroll& s) {
  // The few that spare the most cells; of those that spare as many, the
  // smallest regions.
  constexpr size_t kTried = 3;
  if (s.gain <= 0) return;
  best.push_back(s);
  std::stable_sort(
      best.begin(), best.end(), [](const Scroll& a, const Scroll& b) {
        return a.gain > b.gain ||
               (a.gain == b.gain && a.bottom - a.top < b.bottom - b.top);
      });
  if (best.size() > kTried) best.pop_back();
}

std::vector<ScreenWriter::Scroll> ScreenWriter::scrolls(
    const Shown (&want)[kRows][kColumns], int rows) const {
  const Differences d = differences(want, rows);
  std::vector<Scroll> best;
  for (int n = 1; n < rows; ++n)
    for (const bool up : {true, false}) {
      const Spared s = sparedBy(d, n, up);
      // Up: rows top..bottom-n take the rows below, the last n are blank;
      // down: rows top+n..bottom take the rows above, the first n blank.
      for (int top = 0; top < rows; ++top)
        for (int bottom = top + n; bottom < rows; ++bottom) {
          const int gain = up ? s.moved[bottom - n + 1] - s.moved[top] +
                                    s.cleared[bottom + 1] -
                                    s.cleared[bottom - n + 1]
                              : s.moved[bottom + 1] - s.moved[top + n] +
                                    s.cleared[top + n] - s.cleared[top];
          keepBest(best, Scroll{gain, top, bottom, n, up});
        }
    }
  return best;
}

ScreenWriter::ScrollPlan ScreenWriter::scrollBytes(
    const Scroll& scroll, const ScrollWays& ways) const {
  // A scrolling region with index or reverse index, a count at once or one
  // row at a time (after which the cursor is anywhere), or lines deleted
  // and inserted (after which it is known): the shorter.
  const int top = scroll.top, bottom = scroll.bottom, n = scroll.count;
  auto times = [&](const std::string& one, const std::string& many) {
    std::string each;
    for (int i = 0; i < n; ++i) putCapTo(each, one);
    const std::string counted = n > 1 ? fill(many, n) : std::string();
    return !counted.empty() && counted.size() < each.size() ? counted : each;
  };
  ScrollPlan byRegion, byLines;
  if (ways.region) {
    byRegion.bytes = fill(caps_.csr, top, bottom) +
                     fill(caps_.cup, scroll.up ? bottom : top, 0) +
                     (scroll.up ? times(caps_.ind, caps_.indn)
                                : times(caps_.ri, caps_.rin)) +
                     fill(caps_.csr, 0, lines_ - 1);
  }
  if (ways.lines) {
    // Up: the top n rows deleted, n inserted at the region's bottom; down:
    // the bottom n deleted, n inserted at the top.
    const int gone = scroll.up ? top : bottom - n + 1;
    const int in = scroll.up ? bottom - n + 1 : top;
    byLines.bytes =
        motion(cursor(), 0, gone, pen()) + times(caps_.dl1, caps_.dl) +
        motion(Place{0, gone}, 0, in, pen()) + times(caps_.il1, caps_.il);
    byLines.cursorKnown = true;
  }
  if (!ways.lines) return byRegion;
  if (!ways.region) return byLines;
  return byLines.bytes.size() <= byRegion.bytes.size() ? byLines : byRegion;
}

Look ScreenWriter::blanksLook(const Scroll& scroll,
                              const Shown (&want)[kRows][kColumns]) const {
  const int first = scroll.up ? scroll.bottom - scroll.count + 1 : scroll.top;
  std::vector<std::pair<Look, int>> counts;
  for (int y = first; y < first + scroll.count; ++y)
    for (const Shown& w : want[y]) {
      // Blanks whose foreground and bold show nowhere, as the pen without
      // attributes shows them.
      if (w.ch != ' ' || (w.look.attrs & kSeenOnBlanks) != 0) continue;
      const Look look{w.look.fg, w.look.bg, 0};
      auto it = std::find_if(counts.begin(), counts.end(),
                             [&](const auto& c) { return c.first == look; });
      if (it == counts.end())
        counts.emplace_back(look, 1);
      else
        ++it->second;
    }
  if (counts.empty()) return pen_;
  return std::max_element(
             counts.begin(), counts.end(),
             [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

void ScreenWriter::scrollBy(const Scroll& scroll,
                            const Shown (&want)[kRows][kColumns]) {
  const ScrollWays ways{
      !caps_.csr.empty() && !caps_.ind.empty() && !caps_.ri.empty(),
      !caps_.il1.empty() && !caps_.dl1.empty()};
  if (scroll.penFirst) setLook(blanksLook(scroll, want));
  const Shown blank = scrolledInBlank();
  if (!caps_.msgr && !(penKnown_ && pen_ == Look{})) resetPen();
  const ScrollPlan plan = scrollBytes(scroll, ways);
  out_ += plan.bytes;
  const int n = scroll.count;
  Shown moved[kRows][kColumns];
  for (int y = 0; y < kRows; ++y)
    std::copy(shown_[y], shown_[y] + kColumns, moved[y]);
  for (int y = scroll.top; y <= scroll.bottom; ++y) {
    const int src = scroll.up ? y + n : y - n;
    if (src >= scroll.top && src <= scroll.bottom)
      std::copy(moved[src], moved[src] + kColumns, shown_[y]);
    else
      std::fill(shown_[y], shown_[y] + kColumns, blank);
  }
  x_ = 0;
  y_ = scroll.up ? scroll.bottom - n + 1 : scroll.top;
  cursorKnown_ = plan.cursorKnown;
}

bool ScreenWriter::fillLastCell(int x, int y, const Shown& want) {
  if (!caps_.rmam.empty() && !caps_.smam.empty()) {
    // Without auto margins for the one cell.
    moveTo(x, y);
    setLook(want.look);
    put(caps_.rmam);
    out_ += glyph_[want.ch];
    put(caps_.smam);
    shown_[y][x] = want;
    cursorKnown_ = false;
    return true;
  }
  // Written in the cell before, and pushed on by inserting that cell's own
  // glyph before it: in insert mode, or after inserting a blank.
  const bool insertMode = !caps_.smir.empty() && !caps_.rmir.empty();
  std::string insert;
  if (!insertMode) {
    putCapTo(insert, caps_.ich1);
    if (insert.empty()) insert = fill(caps_.ich, 1);
  }
  if (x == 0 || (!insertMode && insert.empty())) return false;
  const Shown before = shown_[y][x - 1];
  moveTo(x - 1, y);
  setLook(want.look);
  out_ += glyph_[want.ch];
  x_ = x;
  moveTo(x - 1, y);
  if (insertMode) put(caps_.smir);
  out_ += insert;
  setLook(before.look);
  out_ += glyph_[before.ch];
  if (insertMode) put(caps_.rmir);
  x_ = x;
  shown_[y][x] = want;
  return true;
}

bool ScreenWriter::clearsFirst(const Shown (&want)[kRows][kColumns],
                               int rows) const {
  if (!screenKnown_) return true;
  // A blank screen is cleared rather than erased cell by cell.
  const Shown cleared{' ', bceColours_ ? lookOf(Cell{}) : Look{}};
  bool changed = false;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < kColumns; ++x) {
      if (!alike(cleared, want[y][x])) return false;
      changed = changed || !alike(shown_[y][x], cleared);
    }
  return changed;
}

void ScreenWriter::drawRow(const Console& console,
                           const Shown (&want)[kColumns], const Run& run) {
  const int y = run.y;
  for (int x = run.from; x < run.to; ++x) {
    const Shown& w = want[x];
    Shown& shown = shown_[y][x];
    if (alike(shown, w)) continue;
    // The last cell of the screen on a terminal that moves on at once
    // after it would scroll the whole screen: never written there, but
    // pushed in from the cell before where the terminal can insert.
    if (caps_.am && !caps_.xenl && x == columns_ - 1 && y == lines_ - 1) {
      fillLastCell(x, y, w);
      continue;
    }
    moveTo(x, y);
    // A stretch of blanks is erased where the terminal does that right
    // and it is shorter; the cursor stays.
    if (const Erasure e = erasable(console, Place{x, y}, w.look); e.cells > 0) {
      const int n = e.cells;
      setLook(w.look);
      out_ += e.how;
      for (int i = 0; i < n; ++i) shown_[y][x + i] = w;
      x += n - 1;
      continue;
    }
    // A blank that the pen as it is shows alike is written in it.
    if (!penKnown_ || !alike(Shown{w.ch, pen_}, w)) setLook(w.look);
    out_ += glyph_[w.ch];
    shown = Shown{w.ch, pen_};
    // After the last column, where the cursor is depends on the terminal.
    if (++x_ >= columns_) cursorKnown_ = false;
  }
}

void ScreenWriter::placeCursor(const Console& console) {
  const int shownNow = console.cursorShown() ? 1 : 0;
  if (cursorPlaced(console)) {
    // A cursor above the rows shown waits on the top one.
    const int y = std::max(console.wherey() - top_, 0);
    if (y < lines_) moveTo(console.wherex() - 1, y);
  }
  if (shownNow != cursorShown_) {
    put(shownNow ? caps_.cnorm : caps_.civis);
    cursorShown_ = shownNow;
  }
}

std::vector<ScreenWriter::Run> ScreenWriter::runs(
    const Shown (&want)[kRows][kColumns], int rows) const {
  std::vector<Run> all;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < kColumns; ++x) {
      if (alike(shown_[y][x], want[y][x])) continue;
      if (!all.empty() && all.back().y == y && all.back().to == x)
        ++all.back().to;
      else
        all.push_back(Run{y, x, x + 1});
    }
  return all;
}

size_t ScreenWriter::nearestRun(const std::vector<Run>& all,
                                const std::vector<bool>& done) const {
  // The first left in row order, unless one on the row above, this one or
  // the next, starting a few columns either side of the cursor, is reached
  // in fewer bytes.
  constexpr int kLeft = 8, kRight = 2;
  size_t best = 0;
  while (done[best]) ++best;
  if (!cursorKnown_) return best;
  size_t least = motion(cursor(), all[best].from, all[best].y, pen()).size();
  for (size_t i = best + 1; i < all.size(); ++i) {
    const Run& r = all[i];
    if (r.y > y_ + 1) break;
    if (done[i] || r.y < y_ - 1 || r.from < x_ - kLeft || r.from > x_ + kRight)
      continue;
    const size_t cost = motion(cursor(), r.from, r.y, pen()).size();
    if (cost < least) {
      least = cost;
      best = i;
    }
  }
  return best;
}

void ScreenWriter::drawNearest(const Console& console,
                               const Shown (&want)[kRows][kColumns], int rows) {
  const std::vector<Run> all = runs(want, rows);
  std::vector<bool> done(all.size(), false);
  for (size_t left = all.size(); left > 0; --left) {
    const size_t i = nearestRun(all, done);
    done[i] = true;
    drawRow(console, want[all[i].y], all[i]);
  }
}

int ScreenWriter::lengthOf(const std::string& cap, int16_t& slot, int a,
                           int b) const {
  if (slot < 0) slot = static_cast<int16_t>(fill(cap, a, b).size());
  return slot;
}

int ScreenWriter::verticalCost(int from, int to) const {
  if (from == to) return 0;
  Lengths& l = fills_->lengths;
  const int n = to - from;
  int best = -1;
  auto consider = [&](int c) { keepLeast(best, c); };
  if (n == -1) consider(static_cast<int>(cuu1_.size()));
  // A line feed only where the terminal driver adds no carriage return.
  if (n == 1 && (caps_.cud1 != "\n" || lineFeedDown_))
    consider(static_cast<int>(cud1_.size()));
  if (n < 0)
    consider(lengthOf(caps_.cuu, l.cuu[-n], -n));
  else
    consider(lengthOf(caps_.cud, l.cud[n], n));
  consider(lengthOf(caps_.vpa, l.vpa[to], to));
  return best;
}

int ScreenWriter::rewrittenCost(int y, int from, int to,
                                const Look& pen) const {
  int cells = 0;
  for (int x = from; x < to; ++x) {
    const Shown& s = shown_[y][x];
    if (!alike(Shown{s.ch, pen}, s)) return -1;
    cells += static_cast<int>(glyph_[s.ch].size());
  }
  return cells;
}

int ScreenWriter::alongCost(int y, int from, int to,
                            const std::optional<Look>& pen) const {
  if (from == to) return 0;
  Lengths& l = fills_->lengths;
  int best = -1;
  auto consider = [&](int c) { keepLeast(best, c); };
  const int n = to - from;
  if (n > 0) {
    if (n == 1) consider(static_cast<int>(caps_.cuf1.size()));
    consider(lengthOf(caps_.cuf, l.cuf[n], n));
    if (pen && n <= 16) consider(rewrittenCost(y, from, to, *pen));
  } else {
    if (!caps_.cub1.empty() && -n <= 8)
      consider(static_cast<int>(caps_.cub1.size()) * -n);
    consider(lengthOf(caps_.cub, l.cub[-n], -n));
  }
  consider(lengthOf(caps_.hpa, l.hpa[to], to));
  if (!cr_.empty() && (to == 0 || from != 0)) {
    const int rest = to == 0 ? 0 : alongCost(y, 0, to, pen);
    if (rest >= 0) consider(static_cast<int>(cr_.size()) + rest);
  }
  return best;
}

int ScreenWriter::motionCost(const std::optional<Place>& from, int x, int y,
                             const std::optional<Look>& pen) const {
  if (from && x == from->x && y == from->y) return 0;
  const bool inside = y >= 0 && y < kRows && x >= 0 && x < kColumns &&
                      (!from || (from->y >= 0 && from->y < kRows &&
                                 from->x >= 0 && from->x <= kColumns));
  if (!inside) return static_cast<int>(motion(from, x, y, pen).size());
  int best = lengthOf(caps_.cup, fills_->lengths.cup[y][x], y, x);
  if (from) {
    const int v = verticalCost(from->y, y);
    if (v >= 0) {
      const int h = alongCost(y, from->x, x, pen);
      if (h >= 0 && v + h < best) best = v + h;
    }
  }
  return best;
}

int ScreenWriter::stepCost(const Console& console, const std::vector<Run>& all,
                           const Shown (&want)[kRows][kColumns],
                           const Step& step) const {
  const int from = step.from, to = step.to;
  std::optional<Place> place = cursor();
  std::optional<Look> look = pen();
  if (from != kPathStart) {
    const Run& r = all[static_cast<size_t>(from)];
    look = want[r.y][r.to - 1].look;
    place =
        r.to < columns_ ? std::optional<Place>(Place{r.to, r.y}) : std::nullopt;
  }
  int x = 0, y = 0;
  if (to == kPathEnd) {
    // Only a cursor that is placed at the end goes anywhere.
    if (!cursorPlaced(console)) return 0;
    x = console.wherex() - 1;
    y = std::max(console.wherey() - top_, 0);
    if (y >= lines_) return 0;
  } else {
    x = all[static_cast<size_t>(to)].from;
    y = all[static_cast<size_t>(to)].y;
  }
  size_t cost = 0;
  if (!place || place->x != x || place->y != y) {
    // Where moving in standout is not safe, the attributes go first.
    if (!caps_.msgr && !(look && *look == Look{})) {
      std::string reset;
      putCapTo(reset, caps_.sgr0);
      cost += reset.size();
      look = Look{};
    }
    cost += static_cast<size_t>(motionCost(place, x, y, look));
  }
  if (to != kPathEnd) cost += sgrFor(look, want[y][x].look).size();
  return static_cast<int>(cost);
}

Near ScreenWriter::nearby(const std::vector<Run>& all) {
  // The stretches a few rows up or down that start a few columns either
  // side of where one ends, and the next and the one before on its row;
  // any other is reached as cheaply from anywhere (cup).
  constexpr int kRowsAway = 2, kColumnsAway = 12;
  Near nearby(all.size());
  size_t low = 0;  // the first stretch within reach of the rows above
  for (size_t i = 0; i < all.size(); ++i) {
    const Run& r = all[i];
    while (all[low].y < r.y - kRowsAway) ++low;
    for (size_t j = low; j < all.size() && all[j].y <= r.y + kRowsAway; ++j) {
      const Run& s = all[j];
      const bool sameRowNext = s.y == r.y && (j + 1 == i || j == i + 1);
      if (j != i && (sameRowNext || std::abs(s.from - r.to) <= kColumnsAway))
        nearby[i].push_back(static_cast<int>(j));
    }
  }
  return nearby;
}

void ScreenWriter::drawSearched(const Console& console,
                                const Shown (&want)[kRows][kColumns],
                                int rows) {
  const std::vector<Run> all = runs(want, rows);
  std::vector<int> byRows(all.size());
  std::iota(byRows.begin(), byRows.end(), 0);
  const StepCost cost = [&](int from, int to) {
    return stepCost(console, all, want, Step{from, to});
  };
  for (const int i : cheapestOrder(static_cast<int>(all.size()), cost, {byRows},
                                   nearby(all))) {
    const Run& r = all[static_cast<size_t>(i)];
    drawRow(console, want[r.y], r);
  }
}

void ScreenWriter::draw(const Console& console,
                        const Shown (&want)[kRows][kColumns], int rows,
                        const Drawing& way) {
  if (way.scroll != nullptr) scrollBy(*way.scroll, want);
  if (way.order == Order::Nearest)
    drawNearest(console, want, rows);
  else if (way.order == Order::Searched)
    drawSearched(console, want, rows);
  else
    for (int y = 0; y < rows; ++y)
      drawRow(console, want[y], Run{y, 0, kColumns});
  placeCursor(console);
}

void ScreenWriter::frame(const Console& console) {
  Shown want[kRows][kColumns];
  const int rows = wanted(console, want);
  if (clearsFirst(want, rows)) {
    clearScreen();
    draw(console, want, rows, Drawing{});
    return;
  }
  const bool canScroll =
      rows >= 2 &&
      ((!caps_.csr.empty() && !caps_.ind.empty() && !caps_.ri.empty()) ||
       (!caps_.il1.empty() && !caps_.dl1.empty()));
  std::vector<Scroll> tried =
      canScroll ? scrolls(want, rows) : std::vector<Scroll>{};
  // Where erasing takes the pen's colours, each also with the pen set
  // first to the look of the blanks it brings in.
  if (bceColours_ && caps_.msgr) {
    const size_t n = tried.size();
    for (size_t i = 0; i < n; ++i) {
      Scroll s = tried[i];
      s.penFirst = true;
      tried.push_back(s);
    }
  }
  // The frame drawn each way on a copy of the writer; the fewest bytes win
  // (drawing without a scroll where it is as short), each in both orders
  // of writing (row by row where that is as short).
  Drawing chosen;
  const size_t start = out_.size();
  size_t least = 0;
  bool first = true;
  auto tryDrawing = [&](const Drawing& way) {
    ScreenWriter trial = *this;
    trial.draw(console, want, rows, way);
    const size_t bytes = trial.out_.size() - start;
    if (first || bytes < least) {
      least = bytes;
      chosen = way;
      first = false;
    }
  };
  for (const Order o : {Order::Rows, Order::Nearest}) {
    tryDrawing(Drawing{nullptr, o});
    for (const Scroll& s : tried) tryDrawing(Drawing{&s, o});
  }
  // The search, the dearest to try, without a scroll and after the scroll
  // that won so far.
  const Scroll* best = chosen.scroll;
  tryDrawing(Drawing{nullptr, Order::Searched});
  if (best != nullptr) tryDrawing(Drawing{best, Order::Searched});
  draw(console, want, rows, chosen);
}

void ScreenWriter::showText(const std::vector<std::string>& rows) {
  resetPen();
  put(caps_.clear);
  for (size_t y = 0; y < rows.size(); ++y) {
    put(fillCap(caps_.cup, static_cast<int>(y), 0));
    out_ += rows[y];
  }
  put(caps_.civis);
  // What the message covers is not the grid: the next frame starts anew.
  forget();
  cursorShown_ = 0;
  penKnown_ = true;
}

void ScreenWriter::bell() {
  // Curses pads the bell and the flash whatever the flow control and the
  // speed.
  Padding always = caps_.padding;
  always.xon = false;
  always.pb = -1;
  putCap(out_, caps_.bel.empty() ? caps_.flash : caps_.bel, always);
}

void ScreenWriter::leave() {
  put(caps_.sgr0);
  // The cursor to the bottom row, as curses leaves it: on a terminal without
  // an alternate screen, what the shell prints next (on Ctrl-Z) scrolls up
  // beneath the editor's screen instead of landing on its rows.
  put(fillCap(caps_.cup, lines_ - 1, 0));
  put(caps_.cnorm);
  put(caps_.rmcup);
  put(caps_.rmkx);
  forget();
}

void ScreenWriter::clearForExit() {
  put(caps_.sgr0);
  put(caps_.clear);
  pen_ = Look{};
  penKnown_ = true;
}

void ScreenWriter::lastScreen(const Console& console) {
  int last = 0;
  for (int y = 1; y <= kRows; ++y)
    for (int x = 1; x <= kColumns; ++x)
      if (!blankCell(console.cell(x, y))) last = y;
  if (last == 0) return;
  if (console.wherey() - 1 > last) last = console.wherey() - 1;
  // The cursor to column 1 of row y (0-based): addressed while the row is
  // on the screen, by a new line below it.
  auto toRow = [&](int y) {
    if (y < lines_)
      put(fillCap(caps_.cup, y, 0));
    else
      out_ += "\n";
  };
  for (int y = 1; y <= last; ++y) {
    toRow(y - 1);
    for (int x = 1; x <= kColumns; ++x) {
      setLook(lookOf(console, x, y));
      out_ += glyph_[glyphOf(console, x, y)];
    }
    // Reset before the line ends, so that nothing below takes the colours.
    resetPen();
  }
  toRow(last);
}

std::string ScreenWriter::take() {
  std::string out;
  out.swap(out_);
  return out;
}

}  // namespace qm
