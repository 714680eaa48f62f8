#include "console/terminfo.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>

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

// tputs hands its bytes one at a time to a function without a context.
std::string* gSink = nullptr;
int toSink(int c) {
  gSink->push_back(static_cast<char>(c));
  return c;
}

}  // namespace

std::string loadTerminal(TermCaps& caps) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0')
    return "TERM is not set, so the type of this terminal is unknown; set "
           "TERM to it (for example TERM=xterm-256color) and start again";
  return loadTerminal(term, caps);
}

std::string loadTerminal(const std::string& name, TermCaps& caps) {
  unloadTerminal();
  int error = 0;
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
  return filled != nullptr ? std::string(filled) : std::string();
}

void putCap(std::string& out, const std::string& cap) {
  if (cap.empty()) return;
  gSink = &out;
  tputs(cap.c_str(), 1, toSink);
  gSink = nullptr;
}

}  // namespace qm
