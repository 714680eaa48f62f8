/*
 * Keeps a text screen as a grid of characters and colours in memory, and translates between
 * characters and key codes. Text written to the screen changes the grid and the cursor, which the
 * backend is given to show when the program pauses or waits for a key. Text from printf bypasses
 * the grid and collects in a separate string. Cursor positions are 1-based, while the grid's
 * indices start at 0.
 */
#include "console/console.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace qm {

namespace key {

int digitOf(uint16_t code) {
  for (int d = 0; d < 10; ++d)
    if (code == Digit[d] || code == KeypadDigit[d]) return d;
  return -1;
}

// The scan code goes in the high byte and the character in the low one: 'a' gives 0x1E61 and 'A'
// 0x1E41. A character not in the table gives 0.
uint16_t fromAscii(unsigned char c) {
  // US layout: for each scan code, the unshifted and the shifted character.
  struct Row {
    uint8_t scan;
    char plain, shifted;
  };
  static constexpr Row kRows[] = {
      {0x02, '1', '!'},  {0x03, '2', '@'}, {0x04, '3', '#'},  {0x05, '4', '$'},
      {0x06, '5', '%'},  {0x07, '6', '^'}, {0x08, '7', '&'},  {0x09, '8', '*'},
      {0x0A, '9', '('},  {0x0B, '0', ')'}, {0x0C, '-', '_'},  {0x0D, '=', '+'},
      {0x10, 'q', 'Q'},  {0x11, 'w', 'W'}, {0x12, 'e', 'E'},  {0x13, 'r', 'R'},
      {0x14, 't', 'T'},  {0x15, 'y', 'Y'}, {0x16, 'u', 'U'},  {0x17, 'i', 'I'},
      {0x18, 'o', 'O'},  {0x19, 'p', 'P'}, {0x1A, '[', '{'},  {0x1B, ']', '}'},
      {0x1E, 'a', 'A'},  {0x1F, 's', 'S'}, {0x20, 'd', 'D'},  {0x21, 'f', 'F'},
      {0x22, 'g', 'G'},  {0x23, 'h', 'H'}, {0x24, 'j', 'J'},  {0x25, 'k', 'K'},
      {0x26, 'l', 'L'},  {0x27, ';', ':'}, {0x28, '\'', '"'}, {0x29, '`', '~'},
      {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'},  {0x2E, 'c', 'C'},
      {0x2F, 'v', 'V'},  {0x30, 'b', 'B'}, {0x31, 'n', 'N'},  {0x32, 'm', 'M'},
      {0x33, ',', '<'},  {0x34, '.', '>'}, {0x35, '/', '?'},  {0x39, ' ', ' '},
  };
  for (const Row& r : kRows)
    if (c == static_cast<unsigned char>(r.plain) ||
        c == static_cast<unsigned char>(r.shifted))
      return static_cast<uint16_t>(r.scan << 8 | c);
  return 0;
}

}  // namespace key

void Console::clrscr() {
  for (auto& row : grid_)
    for (Cell& c : row) c = Cell{' ', fg_, bg_};
  x_ = y_ = 1;
}

void Console::gotoxy(int x, int y) {
  // Out-of-range positions are ignored, as on the console.
  if (x < 1 || x > kColumns || y < 1 || y > kRows) return;
  x_ = x;
  y_ = y;
}

void Console::normvideo() {
  fg_ = colour::LightGrey;
  bg_ = colour::Black;
}

// The column is kept, so text needs "\r\n" to start a new line at the left. On the last row the
// grid scrolls instead, and the blank row takes the current colours.
void Console::lineFeed() {
  if (y_ < kRows) {
    ++y_;
    return;
  }
  for (int r = 0; r + 1 < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) grid_[r][c] = grid_[r + 1][c];
  for (Cell& c : grid_[kRows - 1]) c = Cell{' ', fg_, bg_};
}

void Console::put(uint8_t b) {
  grid_[y_ - 1][x_ - 1] = Cell{b, fg_, bg_};
  // The wrap is immediate: writing the bottom right cell scrolls the screen at once.
  if (++x_ > kColumns) {
    x_ = 1;
    lineFeed();
  }
}

void Console::putglyph(uint8_t b) { put(b); }

void Console::write(const char* text, int length) {
  for (int i = 0; i < length; ++i) {
    auto b = static_cast<uint8_t>(text[i]);
    if (b == '\r')
      x_ = 1;
    else if (b == '\n')
      lineFeed();
    else if (b == '\a')
      backend_.bell();
    else
      put(b);
  }
}

namespace {
// vsnprintf into a string; the length counts zero bytes that %c produced.
std::string format(const char* fmt, va_list args) {
  char small[256];
  va_list copy;
  // Formatting uses up a va_list, so the first pass works on a copy and leaves `args` for a
  // second.
  va_copy(copy, args);
  // `copy` is made just above; the analyser does not follow a va_list that
  // was handed in.
  // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized)
  int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) return {};
  // The terminating zero needs room as well: 255 characters fit in the small buffer, 256 take the
  // second pass.
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, n);
  std::vector<char> big(static_cast<size_t>(n) + 1);
  std::vsnprintf(big.data(), big.size(), fmt, args);
  return std::string(big.data(), n);
}
}  // namespace

void Console::cprintf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string s = format(fmt, args);
  va_end(args);
  // Passing the length keeps zero bytes in the text, which become cells like other characters.
  write(s.data(), static_cast<int>(s.size()));
}

void Console::printf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string s = format(fmt, args);
  va_end(args);
  for (char c : s) {
    if (c == '\a')
      backend_.bell();
    else
      stdout_ += c;
  }
}

int Console::bioskey(int cmd) {
  // Command 1 asks whether a key is there, but waits until one is and doesn't take it, so a loop
  // polling for keys rests here instead of spinning.
  if (cmd == 1) {
    backend_.waitForKey(*this);
    return 1;
  }
  if (!backend_.keyWaiting()) backend_.waitForKey(*this);
  return backend_.takeKey();
}

void Console::delay(int ms) {
  // The grid is shown first, so that what was just drawn is visible during the pause.
  backend_.present(*this);
  backend_.sleepMs(ms);
}

void Console::exit(int status) {
  // The tone is stopped before the throw, as it could otherwise sound on while the stack unwinds.
  backend_.toneOff();
  throw ProgramExit{status};
}

// Both ends are included and 1-based; `from` beyond `to` gives an empty string.
std::string Console::text(int y, int from, int to) const {
  std::string s;
  for (int x = from; x <= to; ++x) s += static_cast<char>(cell(x, y).ch);
  return s;
}

}  // namespace qm
