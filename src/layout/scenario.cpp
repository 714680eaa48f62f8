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
  ShowFormatRefusal();
  LeaveRefusal();
}

// The end of every refusal: the screen's text stays with the normal cursor
// below it, the files are closed (the save was never written) and the
// program ends.
void Editor::LeaveRefusal() {
  LeaveRefusalScreen();
  CloseFiles();
  con.exit(1);
}

}  // namespace qm
