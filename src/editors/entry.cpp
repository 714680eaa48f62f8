// The entry field shared by the three value editors: the help window with
// the allowed range, the six-cell edit window over the value, and the digit
// loop with its range check. Which editor opened it is in EntryEditor; that
// editor's loop writes an accepted value into the working copy.
#include "driver/editor.h"

namespace qm {

namespace {
constexpr int kMostDigits = 5;  // what the edit window and Backspace cover
}

void Editor::EntryField() {
  const int EditCursorX = con.wherex();
  const int EditCursorY = con.wherey();

  con.textcolor(HelpWindowText);
  con.textbackground(HelpWindowBackground);
  con.gotoxy(26, 17);
  con.cprintf("      allowed range:     ");
  con.gotoxy(26, 18);
  con.cprintf("       %1u  to  %5u      ", static_cast<unsigned>(EntryMinimum),
              static_cast<unsigned>(EntryMaximum));

  con.textcolor(EditWindowText);
  con.textbackground(EditWindow);
  con.gotoxy(EditCursorX - 6, EditCursorY);
  con.cprintf("      ");

  // A value that cannot be written into the working copy is refused and
  // leaves the working copy as it was; editing goes on.
  const int16_t changesBefore = changes;
  try {
    switch (EntryEditor) {
      case kUnitEntry:
        GetUnitInput();
        break;
      case kExperienceEntry:
        GetExperienceInput();
        break;
      case kPrestigeEntry:
        GetPrestigeInput();
        break;
      default:
        break;
    }
    if (EntryAccepted != 0) {
      tempfile->flush();
      KeepWorkingCopy();
    }
  } catch (const StreamError& e) {
    Failure = e;
    WorkingCopyRead = 0;
    RefuseWorkingCopyWrite();
    changes = changesBefore;
  }

  con.gotoxy(26, 17);
  con.normvideo();
  con.cprintf("%25s", "");
  con.gotoxy(26, 18);
  con.cprintf("%25s", "");
  con.gotoxy(EditCursorX, EditCursorY);
}

void Editor::GetEntryInput() {
  char EntryString[kMostDigits] = {};
  int NumberOfDigits = 0;
  EntryAccepted = 0;
  for (;;) {
    WaitForKey();
    const auto EntryInput = static_cast<uint16_t>(con.bioskey(0));

    const int digit = key::digitOf(EntryInput);
    if (digit >= 0 && NumberOfDigits < EntryDigits &&
        NumberOfDigits < kMostDigits)
      EntryString[NumberOfDigits++] = static_cast<char>('0' + digit);

    if (EntryInput == key::Backspace && NumberOfDigits > 0) {
      --NumberOfDigits;
      con.gotoxy(con.wherex() - 5, con.wherey());
      con.cprintf("     ");
    }

    // The held digits, right-aligned against the cursor column.
    con.gotoxy(con.wherex() - NumberOfDigits, con.wherey());
    con.cprintf("%.*s", NumberOfDigits, EntryString);

    if (EntryInput != key::Enter) continue;
    if (NumberOfDigits == 0) return;  // left without a change
    uint32_t value = 0;
    for (int i = 0; i < NumberOfDigits; ++i)
      value = value * 10 + static_cast<uint32_t>(EntryString[i] - '0');
    if (value > EntryMaximum || value < EntryMinimum) {
      chirp();  // the digits stay for correcting
      continue;
    }
    EntryValue = value;
    EntryAccepted = 1;
    return;
  }
}

}  // namespace qm
