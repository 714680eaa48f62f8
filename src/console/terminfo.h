// The check that the terminal can show the program at all, made before
// curses starts (in a file of its own: <term.h> defines a macro for every
// terminfo capability, bell and lines among them).
#pragma once

#include <string>

namespace qm {

// Why the terminal that TERM names cannot show the program (one sentence
// saying what is wrong and what to do), or "" when it can. Writes nothing.
std::string terminalProblem();

}  // namespace qm
