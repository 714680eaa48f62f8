// The prestige panel on rows 17 and 18 of the roster, and the prestige
// editor: the entry field on the marked side's prestige word.
#include "driver/editor.h"

namespace qm {

namespace {
constexpr int kMarkerColumn = 77;
constexpr int kAlliedRow = 17;
constexpr int kAxisRow = 18;
constexpr int16_t kPrestigeDigits = 5;
}  // namespace

void Editor::PrestigeDisplay() {
  // The roster marker goes; the prestige marker stands on the row it was
  // left on.
  con.gotoxy(HoldCursorX, HoldCursorY);
  con.cprintf("   ");
  con.gotoxy(kMarkerColumn, PrestigeCursor);
  con.textcolor(14);
  con.cprintf("%c%c", Cursor, Cursor);
  con.gotoxy(con.wherex() - 2, con.wherey());

  bool QuitPrestige = false;
  while (!QuitPrestige) {
    WaitForKey();
    PrestigeSelection = static_cast<int16_t>(con.bioskey(0));
    const auto selection = static_cast<uint16_t>(PrestigeSelection);
    if (selection == key::P || selection == key::p) {
      QuitPrestige = true;
    } else if (selection == key::Enter) {
      PrestigeEdit();
    } else if (selection == key::Up || selection == key::Down) {
      PrestigeCursor = con.wherey() == kAlliedRow ? kAxisRow : kAlliedRow;
      con.cprintf("  ");
      con.gotoxy(kMarkerColumn, PrestigeCursor);
      con.textcolor(14);
      con.cprintf("%c%c", Cursor, Cursor);
      con.gotoxy(con.wherex() - 2, con.wherey());
    } else if (selection == key::Q || selection == key::q) {
      const int HoldCursorQuitX = con.wherex();
      const int HoldCursorQuitY = con.wherey();
      QuitFromPrestige = 1;  // a failed save-back comes back here
      Quit();
      QuitFromPrestige = 0;
      con.gotoxy(HoldCursorQuitX, HoldCursorQuitY);
    }

    // Both sides again, as the working copy holds them.
    const int HoldX = con.wherex();
    const int HoldY = con.wherey();
    ReadPrestige();
    con.textbackground(0);
    con.gotoxy(53, kAlliedRow);
    con.textcolor(PrestigeLabelColor);
    con.cprintf("Allied Prestige");
    con.textcolor(PrestigeValueColor);
    con.cprintf("  %7u\r\n", PrestigeAllied);
    con.gotoxy(53, kAxisRow);
    con.textcolor(PrestigeLabelColor);
    con.cprintf("Axis Prestige  ");
    con.textcolor(PrestigeValueColor);
    con.cprintf("  %7u\r\n", PrestigeAxis);
    con.gotoxy(HoldX, HoldY);
  }

  // Back to the roster: its marker returns to the cursor cell.
  con.cprintf("  ");
  CursorX = HoldCursorX;
  CursorY = HoldCursorY;
  con.gotoxy(CursorX, CursorY);
  con.textcolor(14);
  con.cprintf("%c%c", Cursor, Cursor);
  con.gotoxy(con.wherex() - 2, con.wherey());
  ReturnFromPrestigeDisplay = 1;
}

void Editor::PrestigeEdit() {
  EntryEditor = kPrestigeEntry;
  EntryDigits = kPrestigeDigits;
  EntryMinimum = 0;
  EntryMaximum = MaximumAllowedPrestige;
  EntryField();
}

// The marked row says the side: Allied prestige is the second word of the
// block, Axis the first; each is stored low byte first.
void Editor::GetPrestigeInput() {
  GetEntryInput();
  if (EntryAccepted == 0) return;
  NewPrestige = EntryValue;
  const auto NewPrestigeLow = static_cast<uint16_t>(NewPrestige & 0xFF);
  const auto NewPrestigeHigh = static_cast<uint16_t>(NewPrestige >> 8);
  const long at = PrestigeOffset + (con.wherey() == kAlliedRow ? 2 : 0);
  tempfile->seek(at);
  tempfile->put(static_cast<uint8_t>(NewPrestigeLow));
  tempfile->seek(at + 1);
  tempfile->put(static_cast<uint8_t>(NewPrestigeHigh));
  changes = 1;
}

}  // namespace qm
