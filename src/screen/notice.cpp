// The notice shown on the key legend's rows when a value could not be
// written into the working copy, or the working copy could not be read and
// was made again.
#include <string>
#include <vector>

#include "driver/editor.h"

namespace qm {

void Editor::WorkingCopyNotice() {
  const int HoldX = con.wherex();
  const int HoldY = con.wherey();
  const std::string why =
      " " + Failure.reason() + " (" + opName(Failure.op) + ").";
  std::vector<std::string> lines;
  if (WorkingCopyRead != 0)
    lines = {" Reading the working copy failed:", why,
             " It has been made again from the editor's memory: every change "
             "is kept.",
             "", " Press any key to go on."};
  else
    lines = {
        " That value was not kept: writing it into the working copy failed:",
        why,
        WorkingCopyWhole != 0
            ? " Your earlier changes are kept: go on editing, or quit and "
              "save them."
            : " The working copy cannot be put back as it was: quit without "
              "saving.",
        "", " Press any key to go on."};
  con.textcolor(15);
  con.textbackground(4);
  for (size_t row = 0; row < lines.size(); ++row) {
    std::string text = lines[row];
    text.resize(kColumns, ' ');
    con.gotoxy(1, static_cast<int>(20 + row));
    for (unsigned char c : text) con.putglyph(c);
  }
  con.printf("\a");
  WaitForKey();
  con.bioskey(0);
  Footer();
  con.gotoxy(HoldX, HoldY);
}

}  // namespace qm
