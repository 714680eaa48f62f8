#include <curses.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "console/terminfo.h"

namespace qm {

namespace {

std::string text(const char* name) {
  const char* s = tigetstr(name);
  // terminfo's "not a string capability" is the pointer (char*)-1.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

bool flag(const char* name) { return tigetflag(name) > 0; }

int number(const char* name) { return tigetnum(name); }

// Bits per character on the line, as curses counts them for padding.
constexpr long kBitsPerChar = 9;

// The bits per second of a termios speed, 0 when not known.
int baudOf(speed_t speed) {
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
  return 0;
}

// The longest delay sent as pad characters: one of more (no terminal asks
// for that much; an entry that does is wrong) is taken as this long, so
// that its pad characters stay a bounded number.
constexpr long kLongestDelayMs = 1000;

// A delay in a capability string: $<, milliseconds (with one decimal), *
// and / in any order, >.
struct Delay {
  size_t end = 0;          // the index of its >; 0: no delay starts here
  long tenths = 0;         // tenths of a millisecond
  bool mandatory = false;  // marked with /
};

// The delay that starts at cap[i], if one does.
Delay readDelay(const std::string& cap, size_t i) {
  const auto isDigit = [&cap](size_t j) {
    return j < cap.size() && cap[j] >= '0' && cap[j] <= '9';
  };
  Delay delay;
  if (cap[i] != '$' || i + 1 >= cap.size() || cap[i + 1] != '<') return delay;
  size_t j = i + 2;
  bool digits = false;
  long ms = 0;
  while (isDigit(j)) {
    ms = std::min(ms * 10 + (cap[j++] - '0'), kLongestDelayMs);
    digits = true;
  }
  delay.tenths = ms * 10;
  if (j < cap.size() && cap[j] == '.') {
    ++j;
    if (isDigit(j)) {
      delay.tenths =
          std::min(delay.tenths + (cap[j++] - '0'), kLongestDelayMs * 10);
      digits = true;
    }
    while (isDigit(j)) ++j;
  }
  while (j < cap.size() && (cap[j] == '*' || cap[j] == '/'))
    if (cap[j++] == '/') delay.mandatory = true;
  if (digits && j < cap.size() && cap[j] == '>') delay.end = j;
  return delay;
}

// The number and flag capabilities, and the padding the entry asks for.
void readNumbersAndFlags(TermCaps& caps) {
  caps.colors = number("colors");
  // Direct colour, as curses tells it: the RGB flag, or 2^24 colours.
  caps.rgb = flag("RGB") || caps.colors >= 0x1000000;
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
}

// Whether a parameterised string asks for a string parameter (%s, or %l
// its length, with printf's flags, width and precision before the s): the
// program fills its capabilities with numbers only, and tparm would read a
// number as a string's address.
bool wantsString(const std::string& cap) {
  for (size_t i = 0; i + 1 < cap.size(); ++i) {
    if (cap[i] != '%') continue;
    size_t j = i + 1;
    if (cap[j] == '%') {  // a literal %
      i = j;
      continue;
    }
    if (cap[j] == 'l') return true;
    if (cap[j] == ':') ++j;
    while (j < cap.size() &&
           (cap[j] == '-' || cap[j] == '+' || cap[j] == '#' || cap[j] == ' ' ||
            cap[j] == '.' || (cap[j] >= '0' && cap[j] <= '9')))
      ++j;
    if (j < cap.size() && cap[j] == 's') return true;
  }
  return false;
}

// The first capability the program fills with parameters that asks for a
// string parameter, nullptr when none does.
const char* stringParameter(const TermCaps& caps) {
  for (const StringCap& cap : stringCaps())
    if (cap.filled == Filled::WithNumbers && wantsString(caps.*cap.field))
      return cap.name;
  return nullptr;
}

// Why setupterm could not load the entry for `name`, from its error code.
std::string setupProblem(const std::string& name, int error) {
  if (error == 1)
    return "the terminal type \"" + name +
           "\" is a printing terminal; run the program in a terminal "
           "with a screen, such as xterm";
  return "the terminal type \"" + name +
         "\" (TERM) is not known on this system; set TERM to the type of "
         "this terminal, or install its terminfo entry (Debian: "
         "ncurses-term)";
}

}  // namespace

std::string loadTerminal(TermCaps& caps) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0')
    return "TERM is not set, so the type of this terminal is unknown; set "
           "TERM to it (for example TERM=xterm-256color) and start again";
  std::string problem = loadTerminal(term, caps);
  termios t{};
  if (problem.empty() && tcgetattr(1, &t) == 0)
    caps.padding.baud = baudOf(cfgetospeed(&t));
  return problem;
}

std::string loadTerminal(const std::string& name, TermCaps& caps) {
  unloadTerminal();
  int error = 0;
  if (setupterm(name.c_str(), 1, &error) != OK)
    return setupProblem(name, error);
  caps = TermCaps{};
  caps.name = name;
  for (const StringCap& cap : stringCaps()) caps.*cap.field = text(cap.name);
  readNumbersAndFlags(caps);
  // What the screen is drawn with: the cursor placed anywhere, the screen
  // cleared.
  if (caps.cup.empty() || caps.clear.empty()) {
    unloadTerminal();
    return "the terminal type \"" + name +
           "\" (TERM) cannot place the cursor or clear the screen, which "
           "this full-screen program needs; run it in a terminal such as "
           "xterm, or set TERM to the type of this terminal";
  }
  if (const char* bad = stringParameter(caps)) {
    unloadTerminal();
    return "the terminfo entry of the terminal type \"" + name +
           "\" (TERM) is damaged: its " + bad +
           " asks for a string where a number goes; mend or remove the "
           "entry, or set TERM to another type";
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
  return filled != nullptr ? std::string(filled) : std::string();
}

void putCap(std::string& out, const std::string& cap, const Padding& padding) {
  const bool padded =
      !padding.xon && (padding.pb < 0 || padding.baud >= padding.pb);
  for (size_t i = 0; i < cap.size(); ++i) {
    if (const Delay delay = readDelay(cap, i); delay.end != 0) {
      if ((padded || delay.mandatory) && !padding.npc) {
        const long count = delay.tenths * padding.baud / (kBitsPerChar * 10000);
        out.append(static_cast<size_t>(count), padding.pad);
      }
      i = delay.end;
      continue;
    }
    out += cap[i];
  }
}

}  // namespace qm
