// Small pieces shared by every screen.
#include "driver/editor.h"
#include "screen/columns.h"

namespace qm {

namespace {
constexpr const char* kBlankDialogRow =
    "                         ";  // 25 cells
}

// Sleeps until a key is waiting; the caller reads it with bioskey(0).
void Editor::WaitForKey() {
  while (!con.bioskey(1)) {
  }
}

// Rows 17 and 18, columns 26 to 50: the box the quit and save questions and
// the editors' help window share. OpenDialogRows puts DialogText (25 cells)
// on row 17 over a blank row 18, in yellow on red, and leaves those colours
// in force; CloseDialogRows blanks both rows on black in the text colour in
// force.
void Editor::OpenDialogRows() {
  con.textcolor(HelpWindowText);
  con.textbackground(HelpWindowBackground);
  con.gotoxy(kDialogColumn, kDialogRow);
  con.cprintf("%s", DialogText);
  con.gotoxy(kDialogColumn, kDialogRow + 1);
  con.cprintf("%s", kBlankDialogRow);
}

void Editor::CloseDialogRows() {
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
void Editor::PlainColours() {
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
