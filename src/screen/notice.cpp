// The notice shown on the key legend's rows when a value could not be
// written into the working copy, or the working copy could not be read and
// was made again.
#include <string>
#include <vector>

#include "driver/editor.h"
#include "screen/columns.h"

namespace qm {

void Editor::WorkingCopyNotice() {
  const int HoldX = con.wherex();
  const int HoldY = con.wherey();
  const std::string why =
      " " + Failure.reason() + " (" + opName(Failure.op) + ").";
  if (WorkingCopyRead != 0) {
    MessageLines = {" Reading the working copy failed:", why,
                    // One line, joined from two literals on purpose.
                    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
                    " It has been made again from the editor's memory: every "
                    "change is kept.",
                    "", " Press any key to go on."};
    // The roster comes back: the prestige panel's marker, if it was open,
    // goes.
    con.textbackground(colour::Black);
    for (int16_t row : {kAlliedRow, kAxisRow}) {
      con.gotoxy(kPrestigeMarkerColumn, row);
      con.cprintf("  ");
    }
  } else {
    MessageLines = {
        " That value was not kept: writing it into the working copy failed:",
        why,
        WorkingCopyWhole != 0
            ? " Your earlier changes are kept: go on editing, or quit and "
              "save them."
            : " The working copy cannot be put back as it was: quit without "
              "saving.",
        "", " Press any key to go on."};
  }
  ShowMessage();
  DismissMessage();
  con.gotoxy(HoldX, HoldY);
}

}  // namespace qm
