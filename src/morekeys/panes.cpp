/*
 * Console state is copied at construction and written back later: by PenKept at the end of its
 * scope, by KeptCells when restore is called.
 */
#include "morekeys/panes.h"

namespace qm::more {

PenKept::PenKept(Console& con)
    : con_(con),
      x_(con.wherex()),
      y_(con.wherey()),
      fg_(con.foreground()),
      bg_(con.background()) {}

PenKept::~PenKept() {
  con_.textcolor(fg_);
  con_.textbackground(bg_);
  con_.gotoxy(x_, y_);
}

KeptCells::KeptCells(const Console& con, int from, int to)
    : from_(from), to_(to) {
  // Row by row from the left, the order restore counts through with its single index.
  for (int y = from; y <= to; ++y)
    for (int x = 1; x <= kColumns; ++x) cells_.push_back(con.cell(x, y));
}

void KeptCells::restore(Console& con) const {
  // Drawing the cells moves the cursor and changes the colours, so the caller's are kept
  // meanwhile.
  const PenKept pen(con);
  size_t i = 0;
  for (int y = from_; y <= to_; ++y) {
    con.gotoxy(1, y);
    for (int x = 1; x <= kColumns; ++x, ++i) {
      con.textcolor(cells_[i].fg);
      con.textbackground(cells_[i].bg);
      con.putglyph(cells_[i].ch);
    }
  }
}

void drawRow(Console& con, int y, const std::string& text,
             const Colours& colours) {
  const PenKept pen(con);
  con.gotoxy(1, y);
  con.textcolor(colours.fg);
  con.textbackground(colours.bg);
  // Text past the last column is cut.
  for (size_t x = 0; x < static_cast<size_t>(kColumns); ++x)
    con.putglyph(x < text.size() ? static_cast<uint8_t>(text[x]) : ' ');
}

}  // namespace qm::more
