// Program entry: the editor on the terminal, in the current folder.
#include "console/terminal.h"
#include "driver/editor.h"

int main() {
  qm::Files files(".");
  return qm::runOnTerminal([&](qm::Console& console) {
    qm::Editor editor(console, files);
    return editor.run();
  });
}
