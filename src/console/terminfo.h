// What the program knows of the terminal it draws on: the terminfo entry
// that TERM names, loaded once (in a file of its own: <term.h> defines a
// macro for every terminfo capability, bell and lines among them).
#pragma once

#include <span>
#include <string>

namespace qm {

// When the delays a capability string asks for ($<5>) are sent as pad
// characters, as curses decides it: a delay marked mandatory ($<5/>)
// always; any other only on a terminal without XON/XOFF flow control
// (xon), and, where the entry gives a padding baud rate (pb), only at that
// output speed or above. Each delay takes as many pad characters as the
// line sends in that time; none at an unknown speed (0), and none where the
// terminal has no pad character (npc), since the bytes are built ahead of
// their sending and a sleep cannot be put among them.
struct Padding {
  bool xon = false;  // the terminal needs no padding
  int pb = -1;       // the lowest speed that is padded; -1: any
  bool npc = false;  // no pad character
  char pad = '\0';   // the pad character
  int baud = 0;      // the line's output speed
};

// The capabilities the screen writer and the terminal back end use, as the
// terminfo entry gives them ("" where the terminal has none; parameterised
// ones unfilled).
struct TermCaps {
  std::string name;  // the terminal type, as TERM gives it
  // Cursor motion.
  std::string cup, hpa, vpa, cuf, cuf1, cub, cub1, cuu, cuu1, cud, cud1, cr;
  // Screen and cursor.
  std::string clear, ech, el, smcup, rmcup, civis, cnorm, rmkx, bel, flash;
  // Scrolling part of the screen: a scrolling region with index and reverse
  // index (by one row, or by a count), or deleting and inserting lines.
  std::string csr, ind, ri, indn, rin, il1, dl1, il, dl;
  // Inserting a character (to fill the last cell), auto margins off and on.
  std::string ich, ich1, smir, rmir, rmam, smam;
  // Attributes and colours.
  std::string sgr0, bold, dim, smul, rev, setaf, setab, setf, setb;
  int colors = 0;     // -1 or 0: none
  bool rgb = false;   // colours are given as 0xRRGGBB (direct colour)
  int ncv = 0;        // attributes that cannot go with colours (curses bits)
  int xmc = -1;       // cells an attribute change takes; -1: none
  bool msgr = false;  // moving in standout (and colour) modes is safe
  bool bce = false;   // erasing fills with the current background colour
  bool am = false;    // writing the last column moves to the next row
  bool xenl = false;  // ... only when the next character comes
  int entryLines = -1, entryColumns = -1;  // the screen size; -1: none
  Padding padding;
};

// Whether the cell screen (console/cellscreen.h) acts on a capability.
enum class CellScreenUse : bool { Kept, Dropped };
// Whether a capability is sent as it is or filled with numbers (fillCap).
enum class Filled : bool { Plain, WithNumbers };

// A string capability the program uses: its terminfo name, where TermCaps
// keeps it, the Windows console's string for it (nullptr: none), whether
// the cell screen acts on it, and whether it is filled with parameters. A new
// capability is a TermCaps member, a row of this table and its use.
struct StringCap {
  const char* name;
  std::string TermCaps::*field;
  const char* windows;
  CellScreenUse cellScreen;
  Filled filled;
};
// The table of them (console/capabilities.cpp).
std::span<const StringCap> stringCaps();

// Loads the terminfo entry of the terminal that TERM names into `caps` and
// keeps it loaded for tparm, with the output speed of standard output for
// the padding. Returns why that terminal cannot
// show the program (one sentence saying what is wrong and what to do), or
// "" when it can. Writes nothing.
std::string loadTerminal(TermCaps& caps);
// The same for a named type (for tests), at an unknown output speed.
std::string loadTerminal(const std::string& term, TermCaps& caps);
// Frees what loadTerminal loaded.
void unloadTerminal();

// A parameterised capability filled in (tparm), "" when `cap` is "" or
// cannot be filled.
std::string fillCap(const std::string& cap, int a, int b = 0);
// Appends a capability string as the terminal takes it: its delays
// ($<..>) as pad characters where `padding` calls for them, else left out.
void putCap(std::string& out, const std::string& cap, const Padding& padding);

}  // namespace qm
