// The prestige panel on rows 17 and 18 of the roster, and the prestige
// editor: the entry field on the marked side's prestige word.
#include "driver/editor.h"
#include "morekeys/morekeys.h"
#include "screen/columns.h"
#include "screen/screens.h"

namespace qm {

namespace {
constexpr int16_t kPrestigeDigits = 5;
}  // namespace

void Editor::PrestigeDisplay() {
  // The roster marker goes; the prestige marker stands on the row it was
  // left on.
  HideRosterMarker();
  ShowPrestigeMarker();

  bool QuitPrestige = false;
  while (!QuitPrestige) {
    waitForKey(con);
    PrestigeSelection = static_cast<int16_t>(con.bioskey(0));
    const auto selection = static_cast<uint16_t>(PrestigeSelection);
    if (selection == key::P || selection == key::p ||
        (More != nullptr && MoreKeys::cancels(selection))) {
      QuitPrestige = true;
    } else if (selection == key::Enter) {
      PrestigeEdit();
    } else if (selection == key::Up || selection == key::Down) {
      HidePrestigeMarker();
      PrestigeCursor = PrestigeCursor == kAlliedRow ? kAxisRow : kAlliedRow;
      ShowPrestigeMarker();
    } else if (selection == key::Q || selection == key::q) {
      QuitFromPrestige = 1;  // a failed save-back comes back here
      Quit();
      QuitFromPrestige = 0;
    }

    // Both sides again, as the working copy holds them; the console cursor
    // back on the marker.
    ReadPrestige();
    PrestigeSummary();
    ToPrestigeMarker();
  }

  // Back to the roster: its marker returns to the cursor cell.
  HidePrestigeMarker();
  CursorX = HoldCursorX;
  CursorY = HoldCursorY;
  ShowRosterMarker();
  ReturnFromPrestigeDisplay = 1;
}

// The entry field over the marked side's value, left of the marker.
void Editor::PrestigeEdit() {
  Minimum = 0;
  Maximum = MaximumAllowedPrestige;
  MaxDigits = kPrestigeDigits;
  EditCursorX = kPrestigeMarkerColumn;
  EditCursorY = PrestigeCursor;
  OpenEntryField();
  GetPrestigeInput();
  CloseEntryField();
}

// Each side's prestige is stored low byte first (prestige:: in layout.h).
void Editor::GetPrestigeInput() {
  GetEntryInput();
  if (EntryAccepted == 0) return;
  NewPrestige = EntryValue;
  NewValueLow = static_cast<uint16_t>(NewPrestige & 0xFF);
  NewValueHigh = static_cast<uint16_t>(NewPrestige >> 8);
  WriteOffset =
      PrestigeOffset +
      (PrestigeCursor == kAlliedRow ? prestige::Allied : prestige::Axis);
  WriteLength = 2;
  WriteEntry();
}

}  // namespace qm
