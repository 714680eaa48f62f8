// The Windows console's profile, portable C++ so that the tests on every
// system draw with it (tests/e2e/windowsprofile_test.cpp).
#include "console/consoleprofile.h"

namespace qm {

TermCaps windowsConsoleProfile() {
  TermCaps caps;
  caps.name = "windows-console";
  // The strings are the table's (console/capabilities.cpp): xterm's for
  // the same operations, which the console understands.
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

}  // namespace qm
