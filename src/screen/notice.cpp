// The notice shown on the key legend's rows when a value could not be
// written into the working copy, or the working copy could not be read and
// was made again.
#include <string>
#include <vector>

#include "screen/columns.h"
#include "screen/screens.h"

namespace qm {

namespace {

std::vector<std::string> noticeLines(const StreamError& failure,
                                     CopyTrouble trouble) {
  const std::string why =
      " " + failure.reason() + " (" + opName(failure.op) + ").";
  if (trouble == CopyTrouble::Remade)
    return {" Reading the working copy failed:", why,
            // One line, joined from two literals on purpose.
            // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
            " It has been made again from the editor's memory: every "
            "change is kept.",
            "", " Press any key to go on."};
  return {
      " That value was not kept: writing it into the working copy failed:", why,
      trouble == CopyTrouble::Refused
          ? " Your earlier changes are kept: go on editing, or quit and "
            "save them."
          : " The working copy cannot be put back as it was: quit without "
            "saving.",
      "", " Press any key to go on."};
}

}  // namespace

void workingCopyNotice(Console& con, const StreamError& failure,
                       CopyTrouble trouble,
                       const std::function<void()>& keyLegend) {
  const int HoldX = con.wherex();
  const int HoldY = con.wherey();
  if (trouble == CopyTrouble::Remade) {
    // The roster comes back: the prestige panel's marker, if it was open,
    // goes.
    con.textbackground(colour::Black);
    for (int16_t row : {kAlliedRow, kAxisRow}) {
      con.gotoxy(kPrestigeMarkerColumn, row);
      con.cprintf("  ");
    }
  }
  showMessage(con, noticeLines(failure, trouble));
  takeAnyKey(con);
  keyLegend();
  con.gotoxy(HoldX, HoldY);
}

}  // namespace qm
