// The unit attribute and experience editors: the entry field on a roster
// value, written into the unit's record in the working copy. The key
// dispatch has set the field's parameters from the value column's row of
// kValueColumns.
#include "driver/editor.h"
#include "screen/columns.h"

namespace qm {

void Editor::UnitEdit() {
  OpenEntryField();
  GetUnitInput();
  CloseEntryField();
}

void Editor::GetUnitInput() {
  GetEntryInput();
  if (EntryAccepted == 0) return;
  NewValueLow = static_cast<uint8_t>(EntryValue);
  WriteOffset = Unit[CursorListPosition] + kValueColumns[EditAttribute].offset;
  WriteLength = 1;
  WriteEntry();
}

void Editor::ExperienceEdit() {
  OpenEntryField();
  GetExperienceInput();
  CloseEntryField();
}

// Experience is stored as its remainder by 100 and its hundreds.
void Editor::GetExperienceInput() {
  GetEntryInput();
  if (EntryAccepted == 0) return;
  const auto NewExperience = static_cast<int32_t>(EntryValue);
  NewValueLow = static_cast<uint16_t>(NewExperience % 100);
  NewValueHigh = static_cast<uint16_t>(NewExperience / 100);
  WriteOffset = Unit[CursorListPosition] + kValueColumns[EditAttribute].offset;
  WriteLength = 2;
  WriteEntry();
}

}  // namespace qm
