// The entry field's screen: the help window with the allowed range on the
// dialog rows, and the edit window of six cells left of the field's cell
// (EditCursorX, EditCursorY) that shows the digits typed.
#include "driver/editor.h"
#include "screen/columns.h"
#include "screen/screens.h"

namespace qm {

void Editor::OpenEntryField() {
  openDialogRows(con, "      allowed range:     ");
  con.gotoxy(kDialogColumn, kDialogRow + 1);
  con.cprintf("       %1u  to  %5u      ", unsigned{Minimum},
              unsigned{Maximum});

  con.textcolor(EditWindowText);
  con.textbackground(EditWindow);
  con.gotoxy(EditCursorX - 6, EditCursorY);
  con.cprintf("      ");
}

// EntryDigits, right-aligned against the field's cell, over the edit
// window's blank digit cells.
void Editor::DrawEntryDigits() {
  con.gotoxy(EditCursorX - EntryMostDigits, EditCursorY);
  con.cprintf("%*s", EntryMostDigits, "");
  con.gotoxy(EditCursorX - NumberOfDigits, EditCursorY);
  con.cprintf("%.*s", NumberOfDigits, EntryDigits);
}

// The help window goes; the edit window keeps its digits until the roster
// is drawn again. The console cursor goes back on the field's cell.
void Editor::CloseEntryField() {
  con.normvideo();
  closeDialogRows(con);
  con.gotoxy(EditCursorX, EditCursorY);
}

}  // namespace qm
