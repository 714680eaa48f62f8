/*
 * Turns a stream of bytes into a grid of coloured cells, stored row after row in one vector. Bytes
 * enter at write, which assembles UTF-8 and feeds act, a state machine that passes characters to
 * put, control characters to control and finished CSI sequences to sequence, which leaves colours
 * and attributes to sgr. The parser's state is held in members, so a call may end in the middle of
 * a character or sequence. Changed cells widen one rectangle, which takeChanged returns and
 * empties.
 */
#include "console/cellscreen.h"

#include <algorithm>
#include <cstdlib>

namespace qm {

namespace {

// ANSI colour order (red 1, green 2, blue 4) and the console's (blue 1,
// green 2, red 4) swap red and blue; the table is its own inverse.
constexpr uint8_t kConsoleOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Splits CSI parameters at the semicolons, after dropping one leading private marker. A missing
// number becomes -1, so "5;;3" gives 5, -1, 3. Even an empty string gives one entry, which is why
// callers may read n[0] unchecked.
std::vector<int> numbers(const std::string& params) {
  std::vector<int> out;
  std::string p = params;
  if (!p.empty() && p[0] >= '<' && p[0] <= '?') p.erase(0, 1);
  size_t start = 0;
  for (;;) {
    const size_t end = p.find(';', start);
    // For the last parameter end is npos; the huge length that results is cut by substr to what is
    // left.
    const std::string one = p.substr(start, end - start);
    out.push_back(one.empty() ? -1 : std::atoi(one.c_str()));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// An SGR colour parameter from `base` (30: foreground, 40: background):
// base to base + 7, base + 60 to base + 67 bright, base + 9 the default.
bool sgrColour(int p, int base, int& colour) {
  // With base 30, 91 takes the second branch: 91 - 30 - 60 is 1, ANSI red, which maps to 4 and
  // then 12. On false, colour is untouched, so a caller can try one base after the other.
  if (p >= base && p <= base + 7)
    colour = kConsoleOfAnsi[p - base];
  else if (p >= base + 60 && p <= base + 67)
    colour = kConsoleOfAnsi[p - base - 60] + 8;
  else if (p == base + 9)
    colour = -1;
  else
    return false;
  return true;
}

// A count parameter: missing or 0 is 1.
int count(const std::vector<int>& n, size_t i) {
  return i < n.size() && n[i] > 0 ? n[i] : 1;
}

}  // namespace

TermCaps cellScreenCaps(TermCaps caps) {
  for (const StringCap& cap : stringCaps())
    if (cap.cellScreen == CellScreenUse::Dropped) (caps.*cap.field).clear();
  // put wraps at the right edge, but only once another character comes, so both flags must be set
  // whatever profile was passed in.
  caps.am = true;
  caps.xenl = true;
  return caps;
}

CellScreen::CellScreen(int width, int height, uint8_t fg, uint8_t bg)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      defaultFg_(fg),
      defaultBg_(bg),
      cells_(index(0, height_, width_), Cell{u' ', fg, bg}) {}

void CellScreen::resize(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  std::vector<Cell> cells(index(0, height, width),
                          Cell{u' ', defaultFg_, defaultBg_});
  // at() still indexes with the old width_, so the members may change only after this copy.
  for (int y = 0; y < std::min(height, height_); ++y)
    for (int x = 0; x < std::min(width, width_); ++x)
      cells[index(x, y, width)] = at(x, y);
  cells_.swap(cells);
  width_ = width;
  height_ = height;
  x_ = std::min(x_, width_ - 1);
  y_ = std::min(y_, height_ - 1);
  wrapPending_ = false;
  // The old rectangle may reach past the new edges, so it is replaced rather than widened.
  changed_ = {0, 0, width_ - 1, height_ - 1};
}

CellScreen::Rect CellScreen::takeChanged() {
  const Rect r = changed_;
  changed_ = Rect{};
  return r;
}

int CellScreen::takeBells() {
  const int n = bells_;
  bells_ = 0;
  return n;
}

void CellScreen::write(const std::string& bytes) {
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    if (state_ != State::Text) {
      act(b);
      continue;
    }
    if (utf8Left_ > 0 && (b & 0xC0) == 0x80) {
      // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
      utf8_ = utf8_ << 6 | (b & 0x3F);
      if (--utf8Left_ == 0) act(utf8_);
      continue;
    }
    // A character cut short by another byte is dropped, and that byte is read afresh; a stray
    // continuation byte ends up as '?'.
    utf8Left_ = 0;
    if (b < 0x80) {
      act(b);
    } else if ((b & 0xE0) == 0xC0) {
      utf8_ = b & 0x1F;
      utf8Left_ = 1;
    } else if ((b & 0xF0) == 0xE0) {
      utf8_ = b & 0x0F;
      utf8Left_ = 2;
    } else if ((b & 0xF8) == 0xF0) {
      utf8_ = b & 0x07;
      utf8Left_ = 3;
    } else {
      act(U'?');
    }
  }
}

void CellScreen::act(char32_t c) {
  switch (state_) {
    case State::Text:
      if (c == 0x1B)
        state_ = State::Escape;
      else if (c < 0x20 || c == 0x7F)
        control(static_cast<char>(c));
      else
        put(c);
      return;
    case State::Escape:
      if (c == '[') {
        state_ = State::Csi;
        params_.clear();
      } else if (c == '(' || c == ')' || c == '#') {
        state_ = State::Skip;  // a character set: one byte more
      } else {
        state_ = State::Text;  // a two-byte sequence, skipped
      }
      return;
    case State::Skip:
      state_ = State::Text;
      return;
    case State::Csi:
      // A byte from 0x40 to 0x7E ends the sequence; anything else is collected, to be judged when
      // the end comes.
      if (c >= 0x40 && c <= 0x7E) {
        state_ = State::Text;
        sequence(static_cast<char>(c), params_);
      } else {
        params_ += static_cast<char>(c);
      }
      return;
  }
}

void CellScreen::control(char c) {
  switch (c) {
    case '\r':
      x_ = 0;
      wrapPending_ = false;
      break;
    case '\n':  // to the start of the next row, as printed text expects
      x_ = 0;
      lineFeed();
      // A newline just after a full row moves down one row, not two, because the pending wrap is
      // cancelled.
      wrapPending_ = false;
      break;
    case '\b':
      if (x_ > 0 && !wrapPending_) --x_;
      wrapPending_ = false;
      break;
    case '\a':
      ++bells_;
      break;
    default:
      break;
  }
}

// Leaves the column alone; callers set x_ themselves.
void CellScreen::lineFeed() {
  if (y_ + 1 < height_) {
    ++y_;
    return;
  }
  // The bottom row: everything moves up one.
  std::copy(cells_.begin() + width_, cells_.end(), cells_.begin());
  std::fill(cells_.end() - width_, cells_.end(),
            Cell{u' ', defaultFg_, defaultBg_});
  changed_ = {0, 0, width_ - 1, height_ - 1};
}

void CellScreen::sequence(char final, const std::string& params) {
  const std::vector<int> n = numbers(params);
  // Private parameters (< = > ?): only the cursor's ?25 is acted on.
  if (!params.empty() && params[0] >= '<' && params[0] <= '?') {
    if (params[0] == '?' && (final == 'h' || final == 'l') &&
        std::find(n.begin(), n.end(), 25) != n.end())
      visible_ = final == 'h';
    return;
  }
  const auto clampX = [&](int x) { return std::clamp(x, 0, width_ - 1); };
  const auto clampY = [&](int y) { return std::clamp(y, 0, height_ - 1); };
  switch (final) {
    case 'H':
    case 'f':
      // Parameters count from 1 and cells from 0. On an 80 by 25 screen "5;200" gives row 4,
      // column 79, and no parameters give the top left corner.
      y_ = clampY(count(n, 0) - 1);
      x_ = clampX(count(n, 1) - 1);
      break;
    case 'A':
      y_ = clampY(y_ - count(n, 0));
      break;
    case 'B':
      y_ = clampY(y_ + count(n, 0));
      break;
    case 'C':
      x_ = clampX(x_ + count(n, 0));
      break;
    case 'D':
      x_ = clampX(x_ - count(n, 0));
      break;
    case 'G':
      x_ = clampX(count(n, 0) - 1);
      break;
    case 'd':
      y_ = clampY(count(n, 0) - 1);
      break;
    case 'J':
      if (n[0] == 2)
        for (int y = 0; y < height_; ++y) erase(0, y, width_);
      else if (n[0] <= 0) {
        erase(x_, y_, width_ - x_);
        for (int y = y_ + 1; y < height_; ++y) erase(0, y, width_);
      }
      break;
    case 'K':
      if (n[0] <= 0) erase(x_, y_, width_ - x_);
      break;
    case 'X':
      erase(x_, y_, std::min(count(n, 0), width_ - x_));
      break;
    case 'm':
      sgr(params);
      break;
    default:
      break;
  }
  wrapPending_ = false;
}

void CellScreen::sgr(const std::string& params) {
  const std::vector<int> n = numbers(params);
  for (size_t i = 0; i < n.size(); ++i) {
    const int p = n[i];
    // A missing parameter is -1, so an empty SGR resets just as 0 does.
    if (p <= 0) {
      fg_ = bg_ = -1;
      reverse_ = bold_ = false;
    } else if (p == 1) {
      bold_ = true;
    } else if (p == 22) {
      bold_ = false;
    } else if (p == 7) {
      reverse_ = true;
    } else if (p == 27) {
      reverse_ = false;
    } else if (sgrColour(p, 30, fg_) || sgrColour(p, 40, bg_)) {
      // a foreground or a background
    } else if ((p == 38 || p == 48) && i + 2 < n.size() && n[i + 1] == 5) {
      const int c = n[i + 2];
      if (c >= 0 && c < 16) {
        const int console = kConsoleOfAnsi[c & 7] + (c & 8);
        (p == 38 ? fg_ : bg_) = console;
      }
      // Steps over the 5 and the colour number even when the colour is 16 or above and ignored;
      // otherwise a colour number of 1 would be read as bold.
      i += 2;
    }
    // Underline and the rest have no cell colours of their own.
  }
}

CellScreen::Cell CellScreen::pen(char16_t ch) const {
  int fg = fg_ < 0 ? defaultFg_ : fg_;
  // Bold brightens the foreground before any swap, so 7 on 0, bold and reversed, becomes 0 on 15.
  if (bold_ && fg < 8) fg += 8;
  const int bg = bg_ < 0 ? defaultBg_ : bg_;
  const auto f = static_cast<uint8_t>(reverse_ ? bg : fg);
  const auto b = static_cast<uint8_t>(reverse_ ? fg : bg);
  return Cell{ch, f, b};
}

void CellScreen::put(char32_t c) {
  // The wrap put off by the last column happens here, so filling the bottom right cell scrolls
  // nothing until one more character arrives.
  if (wrapPending_) {
    wrapPending_ = false;
    x_ = 0;
    lineFeed();
  }
  Cell& cell = cells_[index(x_, y_, width_)];
  cell = pen(c <= 0xFFFF ? static_cast<char16_t>(c) : u'?');
  touch(x_, y_);
  if (x_ + 1 < width_)
    ++x_;
  else
    wrapPending_ = true;
}

// Erasing leaves blanks in the pen's background, as the console's own
// profile says (bce).
void CellScreen::erase(int x, int y, int n) {
  // The width check keeps a long count from running on into the next row's cells.
  for (int i = 0; i < n && x + i < width_; ++i) {
    cells_[index(x + i, y, width_)] = pen(u' ');
    touch(x + i, y);
  }
}

void CellScreen::touch(int x, int y) {
  // An empty rectangle has left and top at 0, so merging cell (5, 3) into it would wrongly take in
  // everything from the origin.
  if (changed_.empty()) {
    changed_ = {x, y, x, y};
    return;
  }
  changed_.left = std::min(changed_.left, x);
  changed_.top = std::min(changed_.top, y);
  changed_.right = std::max(changed_.right, x);
  changed_.bottom = std::max(changed_.bottom, y);
}

}  // namespace qm
