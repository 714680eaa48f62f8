#include "console/terminfo.h"

#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>

#include <cstdlib>

namespace qm {

namespace {
bool has(const char* capability) {
  const char* s = tigetstr(capability);
  return s != nullptr && s != reinterpret_cast<const char*>(-1);
}
}  // namespace

std::string terminalProblem() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0')
    return "TERM is not set, so the type of this terminal is unknown; set "
           "TERM to it (for example TERM=xterm-256color) and start again";
  const std::string name = term;
  int error = 0;
  if (setupterm(term, 1, &error) != OK) {
    if (error == 1)
      return "the terminal type \"" + name +
             "\" is a printing terminal; run the program in a terminal "
             "with a screen, such as xterm";
    return "the terminal type \"" + name +
           "\" (TERM) is not known on this system; set TERM to the type of "
           "this terminal, or install its terminfo entry (Debian: "
           "ncurses-term)";
  }
  // What the screen is drawn with: the cursor placed anywhere, the screen
  // cleared.
  const bool usable = has("cup") && has("clear");
  del_curterm(cur_term);
  if (!usable)
    return "the terminal type \"" + name +
           "\" (TERM) cannot place the cursor or clear the screen, which "
           "this full-screen program needs; run it in a terminal such as "
           "xterm, or set TERM to the type of this terminal";
  return {};
}

}  // namespace qm
