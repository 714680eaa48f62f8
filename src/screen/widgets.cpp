// Small pieces shared by every screen.
#include "driver/editor.h"
#include "screen/columns.h"
#include "screen/screens.h"

namespace qm {

namespace {
constexpr const char* kBlankDialogRow =
    "                         ";  // 25 cells
}

void waitForKey(Console& con) {
  while (!con.bioskey(1)) {
  }
}

void openDialogRows(Console& con, const char* row17) {
  con.textcolor(Editor::HelpWindowText);
  con.textbackground(Editor::HelpWindowBackground);
  con.gotoxy(kDialogColumn, kDialogRow);
  con.cprintf("%s", row17);
  con.gotoxy(kDialogColumn, kDialogRow + 1);
  con.cprintf("%s", kBlankDialogRow);
}

void closeDialogRows(Console& con) {
  con.textbackground(colour::Black);
  con.gotoxy(kDialogColumn, kDialogRow);
  con.cprintf("%s", kBlankDialogRow);
  con.gotoxy(kDialogColumn, kDialogRow + 1);
  con.cprintf("%s", kBlankDialogRow);
}

// The report line on standard output, once the screen has been cleared on
// leaving, when the scan found a faulty record.
void Editor::ReportLine() {
  if (OffsetError != 0)
    con.printf("\n Please report this code to %s: %s\n\n ", kMaintainerContact,
               ReportCode.c_str());
}

// The console's own colours, grey on black, for what is drawn next and for
// the shell after the program.
void plainColours(Console& con) {
  con.textcolor(colour::LightGrey);
  con.textbackground(colour::Black);
}

// The screen the program leaves on Q: cleared in the colours in force, the
// report line after it, the normal cursor.
void Editor::LastScreen() {
  con.clrscr();
  ReportLine();
  con._setcursortype(2);
}

}  // namespace qm
