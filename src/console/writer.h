// The screen writer: brings the terminal's screen to the console's grid with
// as few bytes as the terminal allows. It keeps the grid the terminal shows
// and, on each frame, sends only the cells that differ from the grid the
// program wants, reaching each run of them by the cheapest cursor motion
// the terminal has, and changing colours and attributes with one combined
// SGR where the terminal's strings are SGR sequences. It leaves the
// attributes as the last cell had them: they are reset only when the
// program leaves the screen (on exit, Ctrl-Z, before printing).
//
// Every string comes from the terminal's terminfo entry (console/terminfo.h),
// filled in with tparm and padded as curses pads. The writer only builds
// bytes; the terminal back end sends them all (take()).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "console/console.h"
#include "console/terminfo.h"
#include "console/viewport.h"
#include "console/writeorder.h"

namespace qm {

// Attributes of a terminal cell.
namespace attr {
constexpr uint8_t Bold = 1, Dim = 2, Reverse = 4, Underline = 8;
}

// How a cell is drawn: colour numbers as the terminal numbers them (ANSI
// order; -1: the terminal's default colour) and attributes.
struct Look {
  int8_t fg = -1, bg = -1;
  uint8_t attrs = 0;
  bool operator==(const Look&) const = default;
};

// Direct: sixteen colours, sent as the console's own RGB values.
enum class ColourMode { None, Eight, Sixteen, Direct };

class ScreenWriter {
 public:
  ScreenWriter(const TermCaps& caps, bool utf8);

  // The one decision of how a console cell is drawn on this terminal;
  // inactiveUnit: the cell shows part of an inactive unit
  // (console/viewport.h), which has a mark of its own without colours.
  Look lookOf(const Cell& c, bool inactiveUnit = false) const;
  // The same for the grid's cell at column x, row y: whether it shows part
  // of an inactive unit is asked only where that has a mark of its own.
  Look lookOf(const Console& console, int x, int y) const;
  // The one decision of which character the grid's cell at column x, row y
  // shows on this terminal: its own, but without colours on the key
  // legend's line that names red (console/viewport.h).
  uint8_t glyphOf(const Console& console, int x, int y) const;
  // The one mapping from a grid row (1..25) to the terminal's row (0-based),
  // -1 when the terminal does not show that grid row.
  int terminalRow(int gridRow) const;
  // The grid row the terminal's top row shows (console/viewport.h,
  // shownTop).
  void setTop(int top) { top_ = top; }

  // The terminal's size (for the last screen, and the rows shown).
  void setSize(int columns, int lines) {
    columns_ = columns;
    lines_ = lines;
  }
  // Whether a line feed only moves down a row (the terminal driver adds no
  // carriage return): then the terminal's cud1, where it is one, is used.
  void setLineFeedMovesDown(bool plain) { lineFeedDown_ = plain; }
  // The terminal's screen is unknown (a new window size, back from Ctrl-Z):
  // the next frame clears it and draws every cell.
  void forget();

  // Takes over the screen: the alternate screen where the terminal has one.
  void enter();
  // One frame: the cells of the console's grid the terminal does not show
  // yet, then the cursor (placed only when it is shown).
  void frame(const Console& console);
  // Lines of plain text from the top left of a cleared screen, the cursor
  // hidden (the message shown when the window is too small).
  void showText(const std::vector<std::string>& rows);
  // Rings the terminal's bell (or flashes, without one).
  void bell();
  // Gives the screen back: normal attributes, the cursor shown, the normal
  // screen and cursor keys.
  void leave();
  // The grid drawn from the top of the cleared normal screen, once the
  // program has left it: rows 1 to the last one with something on it (or
  // the row above the cursor, if that is further down), all 80 cells of
  // each, then the cursor to column 1 of the row after.
  void lastScreen(const Console& console);
  // Normal attributes and a clear screen (before the last screen).
  void clearForExit();

  // The bytes built so far, handed over to be sent.
  std::string take();

  ColourMode mode() const { return mode_; }

 private:
  struct Shown {
    uint8_t ch = ' ';
    Look look;
    bool operator==(const Shown&) const = default;
  };

  // Whether a cell showing `a` looks as one showing `b`: the same, or
  // both blanks on the same background without underline or reverse,
  // whose foreground and bold show nowhere.
  // The attributes a blank shows.
  static constexpr uint8_t kSeenOnBlanks = attr::Underline | attr::Reverse;
  static bool alike(const Shown& a, const Shown& b) {
    if (a == b) return true;
    return a.ch == ' ' && b.ch == ' ' && a.look.bg == b.look.bg &&
           ((a.look.attrs | b.look.attrs) & kSeenOnBlanks) == 0;
  }

  // Rows top..bottom scrolled `count` rows up (or down), and the cells that
  // spares.
  struct Scroll {
    int gain = 0, top = 0, bottom = 0, count = 1;
    bool up = true;
    // The pen set first to the look most of the rows' blanks have, so that
    // the rows scrolled in come in that look (erasing in the pen's colours).
    bool penFirst = false;
  };
  // The ways the terminal scrolls part of the screen.
  struct ScrollWays {
    bool region = false;  // a scrolling region with index and reverse index
    bool lines = false;   // deleting and inserting lines
  };
  // The bytes of one way to make a scroll, and whether the cursor is known
  // after them (at column 0 of the first row scrolled in).
  struct ScrollPlan {
    std::string bytes;
    bool cursorKnown = false;
  };
  // Where the cursor is, as the writer knows it.
  struct Place {
    int x = 0, y = 0;
  };
  // The order the changed cells are written in: row by row, or each next
  // stretch the one the cursor reaches cheapest nearby (down a column of
  // figures that line up, say).
  // Searched: the cheapest order found by counting the bytes of each step
  // (console/writeorder.h).
  enum class Order : uint8_t { Rows, Nearest, Searched };
  // A stretch of cells of terminal row y, columns from..to-1, that differ.
  struct Run {
    int y = 0, from = 0, to = 0;
  };
  // A move along terminal row y from column `from` to column `to`.
  struct Move {
    int y = 0, from = 0, to = 0;
  };
  // One step of a path through the stretches (console/writeorder.h): from
  // the end of stretch `from` (or from the cursor, kPathStart) to the start
  // of stretch `to` (or to where the frame leaves the cursor, kPathEnd).
  struct Step {
    int from = 0, to = 0;
  };
  // A way to draw a frame: after `scroll` where there is one, the stretches
  // in `order`.
  struct Drawing {
    const Scroll* scroll = nullptr;
    Order order = Order::Rows;
  };
  // A stretch of blanks better erased than written: how many cells (0:
  // none), and the string that erases them (ech, or el to the end of the
  // row).
  struct Erasure {
    int cells = 0;
    std::string how;
  };
  // Per wanted row of the first `rows`, the cells that differ from each
  // shown row (differ[wanted][shown]), and from a row scrolled in
  // (blanked).
  struct Differences {
    int rows = 0;
    int differ[kRows][kRows] = {};
    int blanked[kRows] = {};
  };
  // For a scroll by n rows up (or down): per row, summed from the top, the
  // cells a row spares by taking the row n away (moved), and by being blank
  // (cleared).
  struct Spared {
    int moved[kRows + 1] = {}, cleared[kRows + 1] = {};
  };
  // Whether a move along a row may rewrite the cells it passes.
  enum class Between : bool { Skipped, Rewritten };
  // Which colour of a cell.
  enum class Layer : bool { Foreground, Background };

  void clearScreen();
  // Whether this frame starts from a cleared screen: the screen is unknown,
  // or all of it is to be blank and some of it is not.
  bool clearsFirst(const Shown (&want)[kRows][kColumns], int rows) const;
  // Writes the cells of stretch `run` (terminal row run.y, columns
  // run.from..run.to-1) that differ from `want`.
  void drawRow(const Console& console, const Shown (&want)[kColumns],
               const Run& run);
  // The stretches of the first `rows` rows that differ from `want`.
  std::vector<Run> runs(const Shown (&want)[kRows][kColumns], int rows) const;
  // Writes the stretches that differ, each next the one nearby that the
  // cursor reaches in the fewest bytes.
  void drawNearest(const Console& console, const Shown (&want)[kRows][kColumns],
                   int rows);
  // Per stretch of `all` (in row order), those worth trying next to it.
  static Near nearby(const std::vector<Run>& all);
  // Writes the stretches that differ in the order of fewest bytes found.
  void drawSearched(const Console& console,
                    const Shown (&want)[kRows][kColumns], int rows);
  // The bytes of `step` between the stretches of `all`: the motion and the
  // pen's change.
  int stepCost(const Console& console, const std::vector<Run>& all,
               const Shown (&want)[kRows][kColumns], const Step& step) const;
  // The length of motion(from, x, y, pen), counted without building it.
  int motionCost(const std::optional<Place>& from, int x, int y,
                 const std::optional<Look>& pen) const;
  // The same of along() with the cells between rewritten where they can
  // be, and of vertical(); -1 where there is no such way.
  int alongCost(int y, int from, int to, const std::optional<Look>& pen) const;
  int verticalCost(int from, int to) const;
  // The bytes of writing the cells of row y from `from` to before `to`
  // again in `pen`, -1 where one would not look alike.
  int rewrittenCost(int y, int from, int to, const Look& pen) const;
  // The length of `cap` filled with a and b, kept in `slot`.
  int lengthOf(const std::string& cap, int16_t& slot, int a, int b = 0) const;
  // Of the stretches not yet written, the one to write next.
  size_t nearestRun(const std::vector<Run>& all,
                    const std::vector<bool>& done) const;
  // The cursor at the end of a frame: placed where it shows, then shown or
  // hidden.
  void placeCursor(const Console& console);
  // Where the cursor goes at the end of a frame: where it shows, and where
  // it cannot be hidden (no civis), at the program's cursor.
  bool cursorPlaced(const Console& console) const;
  // The grid the program wants, row by row as the terminal shows them;
  // returns how many terminal rows show grid rows.
  int wanted(const Console& console, Shown (&want)[kRows][kColumns]) const;
  // The scrolls worth trying for this frame: those that spare the most
  // cells, at most a few.
  std::vector<Scroll> scrolls(const Shown (&want)[kRows][kColumns],
                              int rows) const;
  // What each of the first `rows` wanted rows differs in.
  Differences differences(const Shown (&want)[kRows][kColumns], int rows) const;
  // The cells each row spares in a scroll by n rows up (or down).
  static Spared sparedBy(const Differences& d, int n, bool up);
  // Keeps `s` among the few scrolls that spare the most cells.
  static void keepBest(std::vector<Scroll>& best, const Scroll& s);
  // What a row scrolled in shows (a cell no grid has where that is not
  // sure), with the pen as it is before the scroll.
  Shown scrolledInBlank() const;
  // The shorter way to make `scroll`.
  ScrollPlan scrollBytes(const Scroll& scroll, const ScrollWays& ways) const;
  // Sends `scroll` and keeps the screen as known after it.
  void scrollBy(const Scroll& scroll, const Shown (&want)[kRows][kColumns]);
  // The look most blanks of the rows `scroll` brings in have.
  Look blanksLook(const Scroll& scroll,
                  const Shown (&want)[kRows][kColumns]) const;
  // The frame's cells and cursor, drawn `way`.
  void draw(const Console& console, const Shown (&want)[kRows][kColumns],
            int rows, const Drawing& way);
  // Fills the last cell of a screen that moves on after it (am without
  // xenl): the cell written before it and pushed there by inserting one.
  // False when the terminal cannot.
  bool fillLastCell(int x, int y, const Shown& want);
  // What erasing leaves in a cell (a blank without attributes, in the pen's
  // colours where the terminal erases with them, else in its default ones),
  // and whether a cell of that look may be erased.
  bool erasesTo(const Look& look) const;
  void resetPen();
  void setLook(const Look& want);
  void moveTo(int x, int y);
  // Where on the cursor's row the motion `m` to column x writes cells
  // again from (the cursor's column, or 0 after a carriage return); x
  // where it writes none.
  int passedFrom(const std::string& m, int x) const;
  // The cheapest motion from `from`, or from anywhere without it, to
  // (x, y).
  // `pen`: the pen's look before the motion, where it is known.
  std::string motion(const std::optional<Place>& from, int x, int y,
                     const std::optional<Look>& pen) const;
  std::optional<Look> pen() const {
    return penKnown_ ? std::optional<Look>(pen_) : std::nullopt;
  }
  // The SGR that takes the pen from `pen` (unknown without it) to `want`.
  std::string sgrFor(const std::optional<Look>& pen, const Look& want) const;
  std::optional<Place> cursor() const {
    return cursorKnown_ ? std::optional<Place>(Place{x_, y_}) : std::nullopt;
  }
  // Where the next bytes of this frame go after column x of grid row gy:
  // the next cell that differs, else the cursor if it shows; none where
  // neither is.
  std::optional<Place> nextChange(const Console& console, int gy, int x) const;
  // The cells from `at` on (terminal row at.y) in `look` better erased
  // than written, and how.
  Erasure erasable(const Console& console, const Place& at,
                   const Look& look) const;
  // The cheapest way to make `move` ("" when it goes nowhere).
  std::string along(const Move& move, Between between,
                    const std::optional<Look>& pen) const;
  // The cells of row y from `from` to before `to` as they are, when the pen
  // shows each alike; else "".
  std::string rewritten(int y, int from, int to, const Look& pen) const;
  // A carriage return and the way along from column 0, "" where that
  // cannot be.
  std::string byReturn(const Move& move, Between between,
                       const std::optional<Look>& pen) const;
  std::string vertical(int from, int to) const;
  std::string colour(Layer layer, int c) const;
  void put(const std::string& cap) { putCap(out_, cap, caps_.padding); }
  void putCapTo(std::string& out, const std::string& cap) const {
    putCap(out, cap, caps_.padding);
  }
  // `cap` filled with a and b, and padded.
  const std::string& fill(const std::string& cap, int a, int b = 0) const;

  const TermCaps caps_;
  ColourMode mode_ = ColourMode::None;
  Mark mark_ = Mark::None;      // without colours: how inactive units show
  bool boldBrightens_ = false;  // bold black is dark grey (the Linux console)
  uint8_t ncvAttrs_ = 0;        // attributes not used with colours (ncv)
  // Erasing fills with the pen's colours (bce, with colours).
  bool bceColours_ = false;
  std::string el_;  // el as sent
  // cr, cuu1 and cud1 as sent.
  std::string cr_, cuu1_, cud1_;
  std::string glyph_[256];
  int columns_ = kColumns, lines_ = kRows;
  int top_ = 1;
  bool lineFeedDown_ = false;

  // The capabilities filled so far (fill), shared by the copies a frame
  // tries its ways of drawing on.
  // The lengths of the motions filled in, -1 until asked (motionCost).
  struct Lengths {
    int16_t cup[kRows][kColumns], cuf[kColumns + 1], cub[kColumns + 1],
        hpa[kColumns + 1], cud[kRows + 1], cuu[kRows + 1], vpa[kRows + 1];
  };
  struct Fills {
    std::unordered_map<uint64_t, std::string> byPlace;
    std::unordered_map<std::string, std::string> byText;
    Lengths lengths;
    Fills() { std::memset(&lengths, 0xff, sizeof lengths); }
  };
  std::shared_ptr<Fills> fills_ = std::make_shared<Fills>();

  std::string out_;
  Shown shown_[kRows][kColumns];
  bool screenKnown_ = false;
  Look pen_;
  bool penKnown_ = false;
  int x_ = 0, y_ = 0;  // the terminal's cursor, 0-based
  bool cursorKnown_ = false;
  int cursorShown_ = -1;  // -1: unknown
};

// SGR sequences in `s` (ESC [ digits and semicolons m) made into one, in
// place of the first; every other byte kept in its order. An empty
// parameter list (a reset) stays an empty parameter.
std::string combineSgr(const std::string& s);

}  // namespace qm
