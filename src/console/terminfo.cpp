/*
 * Loads one terminfo entry into a TermCaps and turns its strings into the bytes a terminal takes.
 * loadTerminal has setupterm find the entry, copies its capabilities out and refuses a terminal
 * that cannot be drawn on. The entry stays current in the library's global cur_term, for fillCap
 * to expand parameters with, until unloadTerminal or another load frees it. putCap needs only the
 * string and the Padding it is given.
 */
#include "console/terminfo.h"

#include <curses.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace qm {

namespace {

// Gives "" for an absent capability too, so callers need only test empty(). The copy outlives the
// entry it came from.
std::string text(const char* name) {
  const char* s = tigetstr(name);
  // terminfo's "not a string capability" is the pointer (char*)-1.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

// tigetflag gives -1 for a name that is not a flag, which a plain truth test would take as set.
bool flag(const char* name) { return tigetflag(name) > 0; }

int number(const char* name) { return tigetnum(name); }

// Bits per character on the line, as curses counts them for padding.
constexpr long kBitsPerChar = 9;

// The bits per second of a termios speed, 0 when not known.
int baudOf(speed_t speed) {
  // POSIX does not promise that a speed's code equals its number, hence the table.
  static constexpr struct {
    speed_t code;
    int baud;
  } kSpeeds[] = {{B50, 50},       {B75, 75},         {B110, 110},
                 {B134, 134},     {B150, 150},       {B200, 200},
                 {B300, 300},     {B600, 600},       {B1200, 1200},
                 {B1800, 1800},   {B2400, 2400},     {B4800, 4800},
                 {B9600, 9600},   {B19200, 19200},   {B38400, 38400},
                 {B57600, 57600}, {B115200, 115200}, {B230400, 230400}};
  for (const auto& s : kSpeeds)
    if (s.code == speed) return s.baud;
  // At speed 0 putCap's count of pad characters comes out as 0.
  return 0;
}

}  // namespace

std::string loadTerminal(TermCaps& caps) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0')
    return "TERM is not set, so the type of this terminal is unknown; set "
           "TERM to it (for example TERM=xterm-256color) and start again";
  std::string problem = loadTerminal(term, caps);
  termios t{};
  // Must follow the load, which resets caps and its padding. Where standard output is not a
  // terminal, tcgetattr fails and the speed stays 0.
  if (problem.empty() && tcgetattr(1, &t) == 0)
    caps.padding.baud = baudOf(cfgetospeed(&t));
  return problem;
}

std::string loadTerminal(const std::string& name, TermCaps& caps) {
  unloadTerminal();
  int error = 0;
  // With somewhere to put the error code, setupterm returns on failure; given a null pointer it
  // would print a message and exit.
  if (setupterm(name.c_str(), 1, &error) != OK) {
    if (error == 1)
      return "the terminal type \"" + name +
             "\" is a printing terminal; run the program in a terminal "
             "with a screen, such as xterm";
    return "the terminal type \"" + name +
           "\" (TERM) is not known on this system; set TERM to the type of "
           "this terminal, or install its terminfo entry (Debian: "
           "ncurses-term)";
  }
  // Starts from the defaults, so nothing of an earlier load remains. An unknown type leaves caps
  // untouched, but a refusal for a missing cup or clear leaves it filled in.
  caps = TermCaps{};
  caps.name = name;
  caps.cup = text("cup");
  caps.hpa = text("hpa");
  caps.vpa = text("vpa");
  caps.cuf = text("cuf");
  caps.cuf1 = text("cuf1");
  caps.cub = text("cub");
  caps.cub1 = text("cub1");
  caps.cuu = text("cuu");
  caps.cuu1 = text("cuu1");
  caps.cud = text("cud");
  caps.cud1 = text("cud1");
  caps.cr = text("cr");
  caps.clear = text("clear");
  caps.ech = text("ech");
  caps.el = text("el");
  caps.csr = text("csr");
  caps.ind = text("ind");
  caps.ri = text("ri");
  caps.il1 = text("il1");
  caps.dl1 = text("dl1");
  caps.ich = text("ich");
  caps.ich1 = text("ich1");
  caps.smir = text("smir");
  caps.rmir = text("rmir");
  caps.rmam = text("rmam");
  caps.smam = text("smam");
  caps.smcup = text("smcup");
  caps.rmcup = text("rmcup");
  caps.civis = text("civis");
  caps.cnorm = text("cnorm");
  caps.rmkx = text("rmkx");
  caps.bel = text("bel");
  caps.flash = text("flash");
  caps.sgr0 = text("sgr0");
  caps.bold = text("bold");
  caps.dim = text("dim");
  caps.smul = text("smul");
  caps.rev = text("rev");
  caps.setaf = text("setaf");
  caps.setab = text("setab");
  caps.setf = text("setf");
  caps.setb = text("setb");
  caps.colors = number("colors");
  // Direct colour, as curses tells it: the RGB flag, or 2^24 colours.
  caps.rgb = flag("RGB") || caps.colors >= 0x1000000;
  // An absent ncv is negative, and as a bit mask -1 would bar every attribute from going with
  // colours.
  caps.ncv = std::max(number("ncv"), 0);
  caps.entryLines = number("lines");
  caps.entryColumns = number("cols");
  caps.padding.xon = flag("xon");
  caps.padding.pb = number("pb");
  caps.padding.npc = flag("npc");
  if (const std::string pad = text("pad"); !pad.empty())
    caps.padding.pad = pad[0];
  caps.xmc = number("xmc");
  caps.msgr = flag("msgr");
  caps.bce = flag("bce");
  caps.am = flag("am");
  caps.xenl = flag("xenl");
  // What the screen is drawn with: the cursor placed anywhere, the screen
  // cleared.
  if (caps.cup.empty() || caps.clear.empty()) {
    unloadTerminal();
    return "the terminal type \"" + name +
           "\" (TERM) cannot place the cursor or clear the screen, which "
           "this full-screen program needs; run it in a terminal such as "
           "xterm, or set TERM to the type of this terminal";
  }
  return {};
}

void unloadTerminal() {
  // Freeing the current entry also leaves none current.
  if (cur_term != nullptr) del_curterm(cur_term);
}

std::string fillCap(const std::string& cap, int a, int b) {
  if (cap.empty()) return {};
#if QM_HAVE_TIPARM
  const char* filled = tiparm(cap.c_str(), a, b);
#else
  // An older terminfo (macOS's ncurses 5.7): tparm, with the nine long
  // parameters of its oldest form and a string it may not take as const.
  std::string copy = cap;
  const char* filled =
      tparm(copy.data(), long{a}, long{b}, 0L, 0L, 0L, 0L, 0L, 0L, 0L);
#endif
  // Copied at once, because the library may use its buffer again at the next call.
  return filled != nullptr ? std::string(filled) : std::string();
}

void putCap(std::string& out, const std::string& cap, const Padding& padding) {
  // With pb at 9600, a line at 38400 is padded and one at 1200 is not.
  const bool padded =
      !padding.xon && (padding.pb < 0 || padding.baud >= padding.pb);
  for (size_t i = 0; i < cap.size(); ++i) {
    // A delay: $<, milliseconds (with one decimal), * and / in any order, >.
    if (cap[i] == '$' && i + 1 < cap.size() && cap[i + 1] == '<') {
      size_t j = i + 2;
      long tenths = 0;
      bool digits = false, mandatory = false;
      while (j < cap.size() && cap[j] >= '0' && cap[j] <= '9') {
        tenths = tenths * 10 + (cap[j++] - '0');
        digits = true;
      }
      // From here the delay is in tenths: $<5> gives 50 and $<5.57> gives 55, as digits after the
      // first decimal are skipped.
      tenths *= 10;
      if (j < cap.size() && cap[j] == '.') {
        ++j;
        if (j < cap.size() && cap[j] >= '0' && cap[j] <= '9') {
          tenths += cap[j++] - '0';
          digits = true;
        }
        while (j < cap.size() && cap[j] >= '0' && cap[j] <= '9') ++j;
      }
      while (j < cap.size() && (cap[j] == '*' || cap[j] == '/'))
        if (cap[j++] == '/') mandatory = true;
      // Without a digit or the closing >, i has not moved and the text is copied as it stands, as
      // with "$<>".
      if (digits && j < cap.size() && cap[j] == '>') {
        if ((padded || mandatory) && !padding.npc) {
          // The line sends baud / 9 characters a second, and a second has 10000 tenths of a
          // millisecond: $<5> at 9600 gives 50 * 9600 / 90000, so 5 characters, the fraction
          // dropped.
          const long count = tenths * padding.baud / (kBitsPerChar * 10000);
          out.append(static_cast<size_t>(count), padding.pad);
        }
        // Leaves i on the >, which the loop's own step then passes.
        i = j;
        continue;
      }
    }
    out += cap[i];
  }
}

}  // namespace qm
