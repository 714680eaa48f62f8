#include "console/writer.h"

#include <algorithm>
#include <cwchar>

namespace qm {

namespace {

// Console colour order to the terminal's (ANSI) order: blue and red, cyan
// and brown swap places.
constexpr int8_t kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The attribute of each Mark.
constexpr uint8_t kMarkAttribute[4] = {0, attr::Dim, attr::Underline,
                                       attr::Reverse};

// The terminal types whose bold black is dark grey.
bool boldBlackIsDarkGrey(const std::string& name) {
  return name == "linux" || name.rfind("linux-", 0) == 0;
}

// The shortest of the candidates that are not empty ("" when all are).
const std::string& shortest(std::initializer_list<const std::string*> all) {
  static const std::string none;
  const std::string* best = &none;
  for (const std::string* s : all)
    if (!s->empty() && (best->empty() || s->size() < best->size())) best = s;
  return *best;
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
      std::string p = s.substr(i + 2, end - i - 3);
      if (p.empty()) p = "0";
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
    mode_ = ColourMode::Sixteen;
  else if ((af || f) && caps_.colors >= 8)
    mode_ = ColourMode::Eight;
  boldBrightens_ = boldBlackIsDarkGrey(caps_.name);
  erases_ = caps_.bce && !caps_.ech.empty() && mode_ != ColourMode::None;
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

std::string ScreenWriter::fill(const std::string& cap, int a, int b) const {
  std::string out;
  putCap(out, fillCap(cap, a, b));
  return out;
}

std::string ScreenWriter::colour(bool foreground, int c) const {
  if (foreground && !caps_.setaf.empty()) return fill(caps_.setaf, c);
  if (!foreground && !caps_.setab.empty()) return fill(caps_.setab, c);
  // setf and setb number the colours in the console's order.
  const int console = kAnsi[c & 7] + (c & 8);
  return fill(foreground ? caps_.setf : caps_.setb, console);
}

void ScreenWriter::resetPen() {
  put(caps_.sgr0);
  pen_ = Look{};
  penKnown_ = true;
}

void ScreenWriter::setLook(const Look& want) {
  if (penKnown_ && pen_ == want) return;
  std::string s;
  Look from = pen_;
  const bool reset = !penKnown_ || (pen_.attrs & ~want.attrs) != 0 ||
                     (want.fg < 0 && pen_.fg >= 0) ||
                     (want.bg < 0 && pen_.bg >= 0);
  if (reset) {
    putCap(s, caps_.sgr0);
    from = Look{};
  }
  const uint8_t added = static_cast<uint8_t>(want.attrs & ~from.attrs);
  if (added & attr::Bold) putCap(s, caps_.bold);
  if (added & attr::Dim) putCap(s, caps_.dim);
  if (added & attr::Underline) putCap(s, caps_.smul);
  if (added & attr::Reverse) putCap(s, caps_.rev);
  if (want.fg >= 0 && want.fg != from.fg) s += colour(true, want.fg);
  if (want.bg >= 0 && want.bg != from.bg) s += colour(false, want.bg);
  out_ += combineSgr(s);
  pen_ = want;
  penKnown_ = true;
}

std::string ScreenWriter::along(int y, int from, int to, bool gap) const {
  if (from == to) return {};
  std::string best;
  auto consider = [&](const std::string& s) {
    if (!s.empty() && (best.empty() || s.size() < best.size())) best = s;
  };
  const int n = to - from;
  if (n > 0) {
    if (n == 1) consider(caps_.cuf1);
    consider(fill(caps_.cuf, n));
    // The cells on the way written again, as they are, when that is
    // shorter and the pen already has their look.
    if (gap && penKnown_ && n <= 16) {
      std::string cells;
      bool same = true;
      for (int x = from; x < to && same; ++x) {
        const Shown& s = shown_[y][x];
        same = s.look == pen_;
        cells += glyph_[s.ch];
      }
      if (same) consider(cells);
    }
  } else {
    std::string back;
    if (!caps_.cub1.empty() && -n <= 8)
      for (int i = 0; i < -n; ++i) back += caps_.cub1;
    consider(back);
    consider(fill(caps_.cub, -n));
  }
  consider(fill(caps_.hpa, to));
  if (!caps_.cr.empty()) {
    std::string cr;
    putCap(cr, caps_.cr);
    if (to == 0) {
      consider(cr);
    } else if (from != 0) {
      const std::string rest = along(y, 0, to, gap);
      if (!rest.empty()) consider(cr + rest);
    }
  }
  return best;
}

std::string ScreenWriter::vertical(int from, int to) const {
  if (from == to) return {};
  const int n = to - from;
  std::string one;
  if (n == -1) one = caps_.cuu1;
  // A line feed only where the terminal driver adds no carriage return.
  if (n == 1 && (caps_.cud1 != "\n" || lineFeedDown_)) one = caps_.cud1;
  std::string o;
  putCap(o, one);
  const std::string u = n < 0 ? fill(caps_.cuu, -n) : fill(caps_.cud, n);
  const std::string v = fill(caps_.vpa, to);
  return shortest({&o, &u, &v});
}

std::string ScreenWriter::motion(bool known, int fromX, int fromY, int x,
                                 int y) const {
  if (known && x == fromX && y == fromY) return {};
  std::string best = fill(caps_.cup, y, x);
  if (known) {
    const std::string v = vertical(fromY, y);
    if (y == fromY || !v.empty()) {
      const std::string h = along(y, fromX, x, true);
      if ((x == fromX || !h.empty()) && v.size() + h.size() < best.size())
        best = v + h;
    }
  }
  return best;
}

void ScreenWriter::moveTo(int x, int y) {
  if (cursorKnown_ && x == x_ && y == y_) return;
  // Where moving in standout is not safe, the attributes go first.
  if (!caps_.msgr && !(penKnown_ && pen_ == Look{})) resetPen();
  out_ += motion(cursorKnown_, x_, y_, x, y);
  x_ = x;
  y_ = y;
  cursorKnown_ = true;
}

bool ScreenWriter::nextChange(const Console& console, int gy, int x, int& toX,
                              int& toY) const {
  for (; gy <= kRows; ++gy, x = 0) {
    const int y = terminalRow(gy);
    if (y < 0 || y >= kRows) continue;
    for (; x < kColumns; ++x) {
      const Shown want{glyphOf(console, x + 1, gy), lookOf(console, x + 1, gy)};
      if (shown_[y][x] == want) continue;
      toX = x;
      toY = y;
      return true;
    }
  }
  if (!console.cursorShown()) return false;
  toX = console.wherex() - 1;
  toY = std::max(console.wherey() - top_, 0);
  return toY < lines_;
}

int ScreenWriter::erasable(const Console& console, int gy, int x, int y,
                           const Look& look) const {
  // Erasing gives a cell the pen's colours and no attribute.
  if (!erases_ || look.attrs != 0) return 0;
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
    if (!(shown_[y][x + i] == Shown{' ', look})) changed = i + 1;
  n = changed;
  if (n == 0) return 0;
  // Worth it when erasing and then going on to the next change is shorter
  // than writing the cells and going on from after them.
  const size_t written = static_cast<size_t>(n) * glyph_[0x20].size();
  const size_t erased = fill(caps_.ech, n).size();
  int toX = 0, toY = 0;
  if (!nextChange(console, gy, x + n, toX, toY))
    return erased < written ? n : 0;
  const bool past = x + n >= columns_;  // then where the cursor is depends
  const size_t afterWriting =
      written + motion(!past, x + n, y, toX, toY).size();
  const size_t afterErasing = erased + motion(true, x, y, toX, toY).size();
  return afterErasing < afterWriting ? n : 0;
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

void ScreenWriter::frame(const Console& console) {
  if (!screenKnown_) clearScreen();
  for (int gy = 1; gy <= kRows; ++gy) {
    const int y = terminalRow(gy);
    if (y < 0 || y >= kRows) continue;
    for (int x = 0; x < kColumns; ++x) {
      const Shown want{glyphOf(console, x + 1, gy), lookOf(console, x + 1, gy)};
      Shown& shown = shown_[y][x];
      if (shown == want) continue;
      // The last cell of the screen on a terminal that moves on at once
      // after it would scroll the whole screen: never written.
      if (caps_.am && !caps_.xenl && x == columns_ - 1 && y == lines_ - 1)
        continue;
      moveTo(x, y);
      setLook(want.look);
      // A stretch of blanks is erased in the background colour, where the
      // terminal does that; the cursor stays.
      if (const int n = erasable(console, gy, x, y, want.look); n > 0) {
        out_ += fill(caps_.ech, n);
        for (int i = 0; i < n; ++i) shown_[y][x + i] = want;
        x += n - 1;
        continue;
      }
      out_ += glyph_[want.ch];
      shown = want;
      // After the last column, where the cursor is depends on the terminal.
      if (++x_ >= columns_) cursorKnown_ = false;
    }
  }
  const int shownNow = console.cursorShown() ? 1 : 0;
  if (shownNow == 1) {
    // A cursor above the rows shown waits on the top one.
    const int y = std::max(console.wherey() - top_, 0);
    if (y < lines_) moveTo(console.wherex() - 1, y);
  }
  if (shownNow != cursorShown_) {
    put(shownNow ? caps_.cnorm : caps_.civis);
    cursorShown_ = shownNow;
  }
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

void ScreenWriter::bell() { put(caps_.bel.empty() ? caps_.flash : caps_.bel); }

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
