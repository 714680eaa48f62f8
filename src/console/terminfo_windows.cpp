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
  for (const StringCap& cap : stringCaps())
    if (cap.windows != nullptr) caps.*cap.field = cap.windows;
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
