// The unit attribute and experience editors: the entry field on a roster
// value, written into the unit's record in the working copy.
#include "driver/editor.h"
#include "layout/layout.h"

namespace qm {

void Editor::UnitEdit() {
  EntryEditor = kUnitEntry;
  RosterEntryField();
}

// The entry field over a roster value, with the limits the Enter key loaded.
void Editor::RosterEntryField() {
  EntryDigits = MaxDigits;
  EntryMinimum = static_cast<uint16_t>(Minimum);
  EntryMaximum = static_cast<uint16_t>(Maximum);
  EntryField();
}

void Editor::GetUnitInput() {
  GetEntryInput();
  if (EntryAccepted == 0) return;
  const auto NewValue = static_cast<uint8_t>(EntryValue);
  const int32_t WriteOffset =
      Unit[CursorListPosition] + kAttributeOffset[EditAttribute];
  tempfile->seek(WriteOffset);
  tempfile->put(NewValue);
  changes = 1;
}

void Editor::ExperienceEdit() {
  EntryEditor = kExperienceEntry;
  RosterEntryField();
}

// Experience is stored as its remainder by 100 and its hundreds.
void Editor::GetExperienceInput() {
  GetEntryInput();
  if (EntryAccepted == 0) return;
  const auto NewExperience = static_cast<int32_t>(EntryValue);
  const auto NewExperienceLow = static_cast<uint16_t>(NewExperience % 100);
  const auto NewExperienceHigh = static_cast<uint16_t>(NewExperience / 100);
  const int32_t WriteOffset = Unit[CursorListPosition] + field::ExperienceLow;
  tempfile->seek(WriteOffset);
  tempfile->put(static_cast<uint8_t>(NewExperienceLow));
  tempfile->seek(WriteOffset + 1);
  tempfile->put(static_cast<uint8_t>(NewExperienceHigh));
  changes = 1;
}

}  // namespace qm
