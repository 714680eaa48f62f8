// Placeholder terminal back end.
#include "console/terminal.h"

#include <ncurses.h>

namespace qm {
int runOnTerminal(const std::function<int(Console&)>&) { return 1; }
}  // namespace qm
