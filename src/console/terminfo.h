// What the program knows of the terminal it draws on: the terminfo entry
// that TERM names, loaded once (in a file of its own: <term.h> defines a
// macro for every terminfo capability, bell and lines among them).
#pragma once

#include <string>

namespace qm {

// The capabilities the screen writer and the terminal back end use, as the
// terminfo entry gives them ("" where the terminal has none; parameterised
// ones unfilled).
struct TermCaps {
  std::string name;  // the terminal type, as TERM gives it
  // Cursor motion.
  std::string cup, hpa, vpa, cuf, cuf1, cub, cub1, cuu, cuu1, cud, cud1, cr;
  // Screen and cursor.
  std::string clear, ech, smcup, rmcup, civis, cnorm, rmkx, bel, flash;
  // Attributes and colours.
  std::string sgr0, bold, dim, smul, rev, setaf, setab, setf, setb;
  int colors = 0;     // -1 or 0: none
  int xmc = -1;       // cells an attribute change takes; -1: none
  bool msgr = false;  // moving in standout (and colour) modes is safe
  bool bce = false;   // erasing fills with the current background colour
  bool am = false;    // writing the last column moves to the next row
  bool xenl = false;  // ... only when the next character comes
};

// Loads the terminfo entry of the terminal that TERM names into `caps` and
// keeps it loaded for tparm and tputs. Returns why that terminal cannot
// show the program (one sentence saying what is wrong and what to do), or
// "" when it can. Writes nothing.
std::string loadTerminal(TermCaps& caps);
// The same for a named type (for tests).
std::string loadTerminal(const std::string& term, TermCaps& caps);
// Frees what loadTerminal loaded.
void unloadTerminal();

// A parameterised capability filled in (tparm), "" when `cap` is "" or
// cannot be filled.
std::string fillCap(const std::string& cap, int a, int b = 0);
// Appends a capability string as the terminal takes it (tputs, which
// drops the padding a terminal with flow control does not need).
void putCap(std::string& out, const std::string& cap);

}  // namespace qm
