// What the program knows of the Windows console: its built-in profile
// (console/consoleprofile.h) in place of a terminfo entry, the parameters
// filled in by fillParameters (console/capfill.h), as tparm would.
#include <string>

#include "console/capfill.h"
#include "console/consoleprofile.h"
#include "console/terminfo.h"

namespace qm {

namespace {

// The name the profile goes by; the only one loadTerminal knows here.
constexpr const char* kProfile = "windows-console";

}  // namespace

std::string loadTerminal(TermCaps& caps) {
  return loadTerminal(kProfile, caps);
}

std::string loadTerminal(const std::string& term, TermCaps& caps) {
  if (term != kProfile)
    return "the terminal type \"" + term +
           "\" is not known here; this build draws on the Windows console";
  caps = windowsConsoleProfile();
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
