// The Windows console's profile, portable C++ so that the tests on every
// system draw with it (tests/e2e/windowsprofile_test.cpp).
#include "console/consoleprofile.h"

namespace qm {

TermCaps windowsConsoleProfile() {
  TermCaps caps;
  caps.name = "windows-console";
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

}  // namespace qm
