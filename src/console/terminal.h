// The terminal back end (terminfo, through libtinfo, and our own screen
// writer). runOnTerminal checks that the terminal can show the program (or
// says why not in one line on standard error and returns kCannotStart),
// sets it up, runs the program on a console drawn there, and puts the
// terminal back as it was found, with the program's last screen drawn again
// from the top of the cleared normal screen and its standard output below.
// A terminal the program cannot start on is refused with kCannotStart.
#pragma once

#include <functional>

#include "console/console.h"

namespace qm {

// The exit status when the editor does not start (the terminal cannot show
// it); the editor itself always ends with 1.
constexpr int kCannotStart = 2;

// `moreKeys`: Escape and Ctrl-R reach the program with codes of their own
// (the keys --more-keys adds; console/keys.h).
int runOnTerminal(const std::function<int(Console&)>& program,
                  bool moreKeys = false);

// Where the program's window was made for it alone and closes when it ends
// (Windows, started from Explorer or a shortcut), keeps it open on what it
// shows until a key is pressed; elsewhere nothing. runOnTerminal does so
// itself.
void holdOwnWindow();

}  // namespace qm
