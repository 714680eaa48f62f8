// What the Windows console takes once virtual terminal processing is on
// (Windows 10 1607 and later, Windows Terminal), as a terminal's
// capabilities: the screen writer draws there with it in place of a
// terminfo entry (console/terminfo_windows.cpp). The strings are xterm's for
// the same operations, which the console understands; their parameters are
// tparm's (console/capfill.h fills them in without terminfo).
#pragma once

#include "console/terminfo.h"

namespace qm {

// The profile, its name "windows-console". The back end sets `xenl` from the
// console's mode (console/terminal_windows.cpp).
TermCaps windowsConsoleProfile();

}  // namespace qm
