// Recognising a save's layout by its length.
#include "driver/editor.h"
#include "layout/layout.h"

namespace qm {

void Editor::GetScenario() {
  FindLayout();
  if (FileMatch == 0) RefuseFormat();
}

// The row of the known-layout table for FileLength: sets FileMatch and the
// layout values when there is one, and does nothing else.
void Editor::FindLayout() {
  for (const KnownLayout& row : kKnownLayouts) {
    if (FileLength == row.fileLength) {
      Scenario = row.scenario;
      FileMatch = 1;
      MinUnitOffset = row.minUnitOffset;
      MaxUnitOffset = row.maxUnitOffset;
      PrestigeOffset = row.prestigeOffset;
      PasswordOffset = row.passwordOffset;
      MaxHexX = row.maxHexX;
      MinHexX = row.minHexX;
      MaxHexY = row.maxHexY;
      MinHexY = row.minHexY;
    }
  }
}

void Editor::RefuseFormat() {
  Header();
  con.textcolor(12);
  con.gotoxy(1, 8);
  con.cprintf("\a");
  con.cprintf(
      "              The selected file has a format that was not found in\r\n");
  con.cprintf(
      "              the internal database.  To keep your data safe, this\r\n");
  con.cprintf("              file cannot be edited.\r\n");
  LeaveRefusal();
}

// The end of every refusal screen: its text stays, the normal cursor stands
// below it, the files are closed (the save was never written) and the
// program ends.
void Editor::LeaveRefusal() {
  con.textcolor(7);
  con._setcursortype(2);
  con.gotoxy(1, 20);
  CloseFiles();
  con.exit(1);
}

}  // namespace qm
