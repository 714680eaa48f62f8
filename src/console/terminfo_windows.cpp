// What the program knows of the Windows console: a built-in profile of what
// the console takes once virtual terminal processing is on (Windows 10 1607
// and later, Windows Terminal, wine's console), in place of a terminfo
// entry. The strings are xterm's for the same operations, which the console
// understands; the parameters are filled in by fillParameters
// (console/capfill.h), as tparm would.
#include <string>

#include "console/capfill.h"
#include "console/terminfo.h"

namespace qm {

namespace {

// The name the profile goes by; the only one loadTerminal knows here.
constexpr const char* kProfile = "windows-console";

TermCaps windowsConsole() {
  TermCaps caps;
  caps.name = kProfile;
  caps.cup = "\x1b[%i%p1%d;%p2%dH";
  caps.hpa = "\x1b[%i%p1%dG";
  caps.vpa = "\x1b[%i%p1%dd";
  caps.cuf = "\x1b[%p1%dC";
  caps.cuf1 = "\x1b[C";
  caps.cub = "\x1b[%p1%dD";
  caps.cub1 = "\b";
  caps.cuu = "\x1b[%p1%dA";
  caps.cuu1 = "\x1b[A";
  caps.cud = "\x1b[%p1%dB";
  // A line feed would also return the carriage where the console adds one.
  caps.cud1 = "\x1b[B";
  caps.cr = "\r";
  caps.clear = "\x1b[H\x1b[2J";
  caps.ech = "\x1b[%p1%dX";
  caps.el = "\x1b[K";
  // A scrolling region with index and reverse index, lines inserted and
  // deleted, characters inserted, auto margins off and on.
  caps.csr = "\x1b[%i%p1%d;%p2%dr";
  caps.ind =
      "\x1b"
      "D";
  caps.ri =
      "\x1b"
      "M";
  caps.il1 = "\x1b[L";
  caps.dl1 = "\x1b[M";
  caps.ich = "\x1b[%p1%d@";
  caps.ich1 = "\x1b[@";
  caps.rmam = "\x1b[?7l";
  caps.smam = "\x1b[?7h";
  caps.smcup = "\x1b[?1049h";
  caps.rmcup = "\x1b[?1049l";
  caps.civis = "\x1b[?25l";
  caps.cnorm = "\x1b[?25h";
  caps.bel = "\a";
  caps.sgr0 = "\x1b[0m";
  caps.bold = "\x1b[1m";
  caps.smul = "\x1b[4m";
  caps.rev = "\x1b[7m";
  // The console's sixteen colours: 30-37 and 90-97, 40-47 and 100-107.
  caps.setaf = "\x1b[%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;m";
  caps.setab = "\x1b[%?%p1%{8}%<%t4%p1%d%e10%p1%{8}%-%d%;m";
  caps.colors = 16;
  caps.msgr = true;
  caps.bce = true;
  // Writing the last column waits for the next character before moving
  // on, as the back end asks (DISABLE_NEWLINE_AUTO_RETURN).
  caps.am = true;
  caps.xenl = true;
  caps.padding.xon = true;
  return caps;
}

}  // namespace

std::string loadTerminal(TermCaps& caps) {
  return loadTerminal(kProfile, caps);
}

std::string loadTerminal(const std::string& term, TermCaps& caps) {
  if (term != kProfile)
    return "the terminal type \"" + term +
           "\" is not known here; this build draws on the Windows console";
  caps = windowsConsole();
  return {};
}

void unloadTerminal() {}

std::string fillCap(const std::string& cap, int a, int b) {
  return cap.empty() ? std::string() : fillParameters(cap, a, b);
}

// The console needs no padding, and the profile asks for none.
void putCap(std::string& out, const std::string& cap, const Padding&) {
  out += cap;
}

}  // namespace qm
