// The unit attribute and experience editors: the entry field on a roster
// value, written into the unit's record in the working copy. The key
// dispatch has set the field's parameters from the value column's field
// (kValueColumns, kRecordFields).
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
  PlaceFieldValue();
  WriteEntry();
}

void Editor::ExperienceEdit() {
  OpenEntryField();
  GetExperienceInput();
  CloseEntryField();
}

// Experience is stored as its remainder by 100 and its hundreds, as its
// field's row says.
void Editor::GetExperienceInput() {
  GetEntryInput();
  if (EntryAccepted == 0) return;
  PlaceFieldValue();
  WriteEntry();
}

// The accepted value as the edited column's field stores it, for WriteEntry:
// its bytes (NewValueLow, and NewValueHigh for a two-byte field), how many,
// and where in the working copy, in the record under the cursor.
void Editor::PlaceFieldValue() {
  const RecordField& f =
      *kValueColumns[static_cast<size_t>(EditAttribute)].field;
  uint8_t record[kRecordSize] = {};
  writeField(f, record, static_cast<uint16_t>(EntryValue));
  NewValueLow = record[f.offset];
  if (f.width() == 2) NewValueHigh = record[f.offset + 1];
  WriteOffset = Unit[CursorListPosition] + f.offset;
  WriteLength = static_cast<int16_t>(f.width());
}

}  // namespace qm
