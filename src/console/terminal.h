// The terminal back end (ncursesw). runOnTerminal sets the terminal up, runs
// the program on a console drawn there, and puts the terminal back as it was
// found, with the program's last screen (unless it was cleared) and its
// standard output left readable below the shell prompt's line.
#pragma once

#include <functional>

#include "console/console.h"

namespace qm {

int runOnTerminal(const std::function<int(Console&)>& program);

}  // namespace qm
