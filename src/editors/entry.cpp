// The entry field shared by the three value editors: the digit loop with its
// range check (screen/entryfield.cpp draws the help window with the allowed
// range and the six-cell edit window over the value). Its parameters (Minimum,
// Maximum, MaxDigits and the cell EditCursorX, EditCursorY) are set once by
// whoever opens it; the loop hands back EntryAccepted and EntryValue, and the
// editor's own loop writes an accepted value into the working copy.
#include "driver/editor.h"
#include "morekeys/morekeys.h"
#include "screen/screens.h"

namespace qm {

void Editor::GetEntryInput() {
  NumberOfDigits = 0;
  EntryAccepted = 0;
  for (;;) {
    waitForKey(con);
    const auto EntryInput = static_cast<uint16_t>(con.bioskey(0));
    if (More != nullptr && MoreKeys::cancels(EntryInput)) return;

    const int digit = key::digitOf(EntryInput);
    if (digit >= 0 && NumberOfDigits < MaxDigits &&
        NumberOfDigits < EntryMostDigits)
      EntryDigits[NumberOfDigits++] = static_cast<char>('0' + digit);
    if (EntryInput == key::Backspace && NumberOfDigits > 0) --NumberOfDigits;
    DrawEntryDigits();

    if (EntryInput != key::Enter) continue;
    if (NumberOfDigits == 0) return;  // left without a change
    uint32_t entered = 0;
    for (int i = 0; i < NumberOfDigits; ++i)
      entered = entered * 10 + static_cast<uint32_t>(EntryDigits[i] - '0');
    if (entered > Maximum || entered < Minimum) {
      chirp();  // the digits stay for correcting
      continue;
    }
    EntryValue = entered;
    EntryAccepted = 1;
    return;
  }
}

// An accepted value into the working copy: the low byte of NewValueLow at
// WriteOffset and, for a two-byte value (WriteLength 2), the low byte of
// NewValueHigh after it, one byte at a time. A value that cannot be written
// is refused, the working copy is put back as it was and editing goes on;
// `changes` is set only for a value that was written.
void Editor::WriteEntry() {
  try {
    tempfile->seek(WriteOffset);
    tempfile->put(static_cast<uint8_t>(NewValueLow));
    if (WriteLength == 2) {
      tempfile->seek(WriteOffset + 1);
      tempfile->put(static_cast<uint8_t>(NewValueHigh));
    }
    tempfile->flush();
    Keeper.keep(*tempfile, FileLength);
    changes = 1;
    if (More != nullptr) More->written(*this);
  } catch (const StreamError& e) {
    Failure = e;
    const bool whole =
        WorkingCopyKeeper::refuse(files, tempfile, Keeper.known(OriginalSave));
    workingCopyNotice(con, Failure,
                      whole ? CopyTrouble::Refused : CopyTrouble::Broken,
                      [this] { Footer(); });
  }
}

}  // namespace qm
