// What the added keys draw over the roster, each put back exactly as it was
// found: the prompt and message line (row 19, blank between the game label
// line and the key legend), and the screens of keys and of changes over rows
// 3 to 24.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"

namespace qm::more {

// The console's cursor and pen (its text colour and background) as they are
// now, put back when it goes: whatever is drawn meanwhile leaves the console
// as it was found.
class PenKept {
 public:
  explicit PenKept(Console& con);
  ~PenKept();
  PenKept(const PenKept&) = delete;
  PenKept& operator=(const PenKept&) = delete;

 private:
  Console& con_;
  int x_, y_, fg_, bg_;
};

// Rows `from` to `to` of the screen as they are now, every cell's glyph and
// colours; restore() draws them back (leaving the cursor and pen as they are
// then).
class KeptCells {
 public:
  KeptCells(const Console& con, int from, int to);
  void restore(Console& con) const;

 private:
  int from_, to_;
  std::vector<Cell> cells_;
};

// A pen's colours: console colour `fg` on `bg`.
struct Colours {
  int fg = 0, bg = 0;
};

// A row of the screen drawn whole: `text` (bytes drawn as glyphs) from
// column 1 in `colours`, blanks after it to column 80.
void drawRow(Console& con, int y, const std::string& text,
             const Colours& colours);

}  // namespace qm::more
