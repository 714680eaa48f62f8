// The screen the writer's bytes make, cell by cell, for a console drawn
// through its cells rather than through escape sequences: the Windows
// console that takes the virtual terminal mode but writes the sequences'
// bytes into its cells as characters (wine's console, which then shows them
// on its own terminal with its own cursor motions). The back end there hands
// the writer's bytes to a CellScreen and writes the cells that changed into
// the console with the console's own calls (console/terminal_windows.cpp).
//
// It acts on what the writer sends with a profile cut down to these
// operations (cellScreenCaps): cursor motion (CSI H, A, B, C, D, G, d,
// carriage return, backspace, and a line feed that also returns the
// carriage, as printed text expects), erasing (CSI 2J, K, X), colours
// and attributes (SGR: 30-37, 90-97, 39, 40-47, 100-107, 49, 38;5 and 48;5
// below 16, reverse, bold, underline and their resets), the cursor shown or
// hidden (CSI ?25h/l) and the bell. Other sequences are skipped whole.
// Writing the last column waits for the next character before moving on, as
// the writer's profile says (xenl).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/terminfo.h"

namespace qm {

// The writer's profile without what a CellScreen does not do: scrolling
// regions, inserting and deleting, the alternate screen, margins.
TermCaps cellScreenCaps(TermCaps caps);

class CellScreen {
 public:
  // A cell: a UTF-16 character and its colours in console order (0..15).
  struct Cell {
    char16_t ch = u' ';
    uint8_t fg = 7, bg = 0;
    bool operator==(const Cell&) const = default;
  };
  // The cells changed since the last take, as a rectangle (0-based,
  // inclusive); empty when left > right.
  struct Rect {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return left > right || top > bottom; }
  };

  // A screen of the given size, blank in the console's own colours.
  CellScreen(int width, int height, uint8_t fg, uint8_t bg);

  // Acts on the bytes; a sequence cut at the end is finished by the next
  // write.
  void write(const std::string& bytes);
  // A new size: the cells kept where they fit, the rest blank.
  void resize(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  const Cell& at(int x, int y) const { return cells_[index(x, y, width_)]; }
  int cursorX() const { return x_; }
  int cursorY() const { return y_; }
  bool cursorVisible() const { return visible_; }
  // The changed cells since the last call, and the bells rung since then.
  Rect takeChanged();
  int takeBells();

 private:
  // The place of cell (x, y) in a screen `width` cells wide.
  static size_t index(int x, int y, int width) {
    return static_cast<size_t>(y) * static_cast<size_t>(width) +
           static_cast<size_t>(x);
  }
  void act(char32_t c);
  void control(char c);
  void sequence(char final, const std::string& params);
  void sgr(const std::string& params);
  void put(char32_t c);
  void erase(int x, int y, int count);
  void lineFeed();
  void touch(int x, int y);
  // A cell of the character in the pen's colours (reversed, bright).
  Cell pen(char16_t ch) const;

  int width_, height_;
  uint8_t defaultFg_, defaultBg_;
  std::vector<Cell> cells_;
  int x_ = 0, y_ = 0;
  bool wrapPending_ = false;
  bool visible_ = true;
  int fg_ = -1, bg_ = -1;  // console order; -1: the console's own
  bool reverse_ = false, bold_ = false;
  Rect changed_;
  int bells_ = 0;

  // A sequence or UTF-8 character not finished yet.
  enum class State { Text, Escape, Csi, Skip } state_ = State::Text;
  std::string params_;
  char32_t utf8_ = 0;
  int utf8Left_ = 0;
};

}  // namespace qm
