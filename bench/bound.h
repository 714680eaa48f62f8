// A true lower bound for the bytes that take a terminal's screen from one
// picture to another: no byte sequence of any program, written in any
// order, can be shorter. Built from the terminal's costs (Costs, filled
// from its terminfo entry by least.h, or by hand in the tests) and the two
// screens alone, never from the writer it measures.
//
// What any sequence must do, and what the bound charges for it (wherever
// a way is not sure to be impossible, the cheaper side is taken):
//  - every cell that ends different from what it would be after the
//    screen's rows were moved (scrolled: rows from old rows in their order,
//    or blank) and its characters shifted (one insert or delete in the row:
//    the cells from some column on moved by any distance, blanks in the
//    gap an insert opens or at the end a delete frees; more than one: see
//    below) is printed, in its glyph's bytes, a run of one character
//    printed once and repeated where the terminal repeats (rep); blank
//    cells may instead be erased;
//  - each run of printed cells is entered once, from wherever the cursor
//    can be just before: the cheapest path of motions (absolute, along a
//    row or a column, one step, a return, a line feed, a tab to any column,
//    or printing the cells in between) from any place a print can leave the
//    cursor, or where it was before the key; a move that cannot be paid
//    for by motion (the cursor restored, a scroll) costs at least the
//    cheapest of those and may take any entry's place. Where rows move, a
//    cell may be printed before the scroll that brings it, at any row it
//    passes (between its old and its new row for a scroll by one count,
//    any row for several): its entry is the least over those rows, the
//    places a print leaves the cursor are taken at all of them too.
//    Printing a cell on the way costs its glyph's bytes, but a byte where
//    rows move (what is there then is not known) or where some way prints
//    the cell (its own print may come later, any character before);
//  - each look that some row must print (in every way that row can be
//    made) and the pen does not have costs one SGR of one parameter;
//  - rows moved cost at least one scroll (two where rows come from more
//    than one distance, and one more for every two places where the
//    distance changes; a scroll up nothing where printing the last column
//    goes on at the next row, since printing the bottom row's last cell
//    does it), characters shifted one insert or delete (or two),
//    erasing one erase in each row (or one ed for the rows below);
//  - the cursor's last move where it shows, and its switch on or off.
//
// A row made with more than one insert or delete (ich, dch, or printing in
// insert mode; each costs at least `shift` or is a print there). Its line
// moves whole when rows scroll, so each of its cells ends as one of: an
// old cell of the row moved by some displacement (its column now less its
// column before), a cell printed (and perhaps moved since: printed once
// all the same), or a blank (erased, or brought in by an insert or a
// delete: charged nothing). Old cells never pass one another, and each
// insert or delete adds one displacement to the old cells from some column
// on, a last part of those that are left in the end; so, taking the
// displacement as 0 before the first of them, it changes from one old cell
// to the next (in the row's final order) at no more places than there are
// inserts and deletes, each place changed by one of its own. Those are one
// shift at least (counted), and for each place past the first an insert
// or delete of its own (at least `shift`) or a print in insert mode at a
// new place, which takes the cursor's move there since the print before it
// (prints in insert mode one after another, and inserts, deletes and
// erases at the cursor, all act at one place): a byte at least, no other
// row's entry (it ends in this row before one of its prints) and no
// print. Some of those moves may be counted elsewhere: the one insert
// mode's start counted as the row's shift, a print at the end of the row
// above going on into the row (am), and a scroll bringing the row under
// the cursor, where the way counts that scroll; so the row is charged a
// byte (`shift` where less) for each place past two and the scrolls its
// way counts. What the characters printed cost together is their bytes
// each or one repeat at least (for each look and character): a printed
// cell costs no more than what is left of that after the cells like it
// before it in the row, whatever order printing and shifting took. The least
// over the row's cells of those and the places' bytes (over the displacement of
// the last old cell taken and the places so far) is what the row costs above
// its one shift.
//
// Checked on hand-worked changes and, on tiny terminals, against the true
// fewest bytes found by a search over every state (bound_oracle_test.cpp).
// Where it is loose: the entries, each charged from the nearest place any
// print leaves the cursor, as if the writing could branch; the order a
// single cursor must take is not charged.
#pragma once

#include <cstdint>
#include <vector>

namespace qm::bench {

// A number of bytes too large to be the least: a way the terminal has not.
constexpr int kNever = 1 << 20;

// The bytes of each way the terminal has, kNever where it has none.
struct Costs {
  int rows = 0, cols = 0;
  // Absolute (index: row * cols + column; column; row) and relative motions
  // (index: the distance, 1 to cols or rows).
  std::vector<int> cup, hpa, vpa, cuf, cub, cuu, cud;
  int home = kNever, cr = kNever;
  int lineFeed = kNever;  // down one row, the column kept or returned to 0
  int up1 = kNever;       // up one row (cuu1, ri)
  int nel = kNever;       // to column 0 of the next row
  // A tab (ht) forward, a back tab (cbt) back: to any column, since a
  // program may set its tab stops where it likes (hts).
  int tabs = kNever, backTab = kNever;
  bool am = false;  // printing the last column goes on at the next row
  // rep: the bytes that repeat the last character n more times (index n).
  std::vector<int> rep;
  // A jump that is no motion: the cursor restored (rc) to a place saved
  // before the change, and again to one saved during it (sc and rc).
  int teleport = kNever, teleportAgain = kNever;
  // The least of one scroll: a line feed at the bottom of a scrolling
  // region left set before the change (or of the screen), a reverse index,
  // lines deleted or inserted. Of a second one: lines deleted or inserted,
  // or a region set (csr) and indexed.
  int scroll = kNever, scrollAgain = kNever;
  std::vector<int> scrollBy;  // the least of one scroll by n rows (index n)
  int shift = kNever;         // the least of one ich or dch
  int erase = kNever;         // the least of one erase in a row (el, el1, ech)
  int eraseBelow = kNever;    // ed: the rest of the screen
  int clear = kNever;         // clear (to the top left)
  int show = 0, hide = 0;     // cnorm, civis
};

// A cell as the bound sees it.
struct BoundCell {
  // The same number: the same look on the screen. A blank that is neither
  // underlined nor reversed (nor struck through) shows no foreground and
  // no bold: the caller gives it the same number in any of them.
  uint64_t value = 0;
  int bytes = 1;          // its glyph's bytes
  int look = 0;           // the pen it is printed with (index into sgr)
  bool erasable = false;  // a blank that erasing (or a scroll) can make
};

struct Picture {
  std::vector<BoundCell> cells;  // row by row
  int x = 0, y = 0;              // the cursor
  bool cursorShown = false;
  int pen = 0;  // the look the pen has (before: as it is)
};

// The bound for the change from `before` to `after` on a terminal of
// `costs`; sgr[look]: the fewest bytes of an SGR that sets the pen to that
// look from any other.
int lowerBound(const Costs& costs, const Picture& before, const Picture& after,
               const std::vector<int>& sgr);

}  // namespace qm::bench
