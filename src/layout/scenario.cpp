// Recognising a save's layout by its length.
#include "driver/editor.h"
#include "save/facts.h"
#include "save/layout.h"

namespace qm {

// The row of the known-layout table for FileLength (findLayout) into the
// layout values and FileMatch; no row is refused.
void Editor::GetScenario() {
  if (const KnownLayout* row = findLayout(FileLength)) {
    Scenario = row->scenario;
    FileMatch = 1;
    MinUnitOffset = row->minUnitOffset;
    MaxUnitOffset = row->maxUnitOffset;
    PrestigeOffset = row->prestigeOffset;
    PasswordOffset = row->passwordOffset;
    MaxHexX = row->maxHexX;
    MinHexX = row->minHexX;
    MaxHexY = row->maxHexY;
    MinHexY = row->minHexY;
  }
  if (FileMatch == 0) RefuseFormat();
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
