// The slot menu's screens: one line for each slot, the prompt below them, and
// the endings when there is no save to choose.
#include <algorithm>

#include "driver/editor.h"
#include "screen/screens.h"

namespace qm {

namespace {
// A menu line's colours.
constexpr int MenuChoice = 15;     // an existing slot's number (white)
constexpr int NoFile = 8;          // a line without a save (dark grey)
constexpr int MenuText = 14;       // the labels (yellow)
constexpr int MenuBackGround = 0;  // every menu line (black)
constexpr int kMenuTop = 7;        // slot 1's row; slot 10's is row 16
}  // namespace

// Slot FileNumber's line, on row 6 + FileNumber, as SlotShown says: its
// number and either its save's labels (FileLabel1, FileLabel2) or what stands
// in their place.
void Editor::DrawMenuLine() {
  con.gotoxy(1, kMenuTop - 1 + FileNumber);
  con.textbackground(MenuBackGround);
  const int shown = FileNumber == 10 ? 0 : FileNumber;
  if (SlotShown != SlotListed) {
    con.textcolor(NoFile);
    con.cprintf("                 %3i  ", shown);
    if (SlotShown == SlotEmpty)
      con.cprintf("-empty-\r");
    else
      con.cprintf("-not available-\r");
  } else {
    con.textcolor(MenuChoice);
    con.cprintf("                 %3i  ", shown);
    con.textcolor(MenuText);
    for (index = 0; index < 15; ++index)
      con.putglyph(FileLabel1[index] == 0
                       ? ' '
                       : static_cast<uint8_t>(FileLabel1[index]));
    con.cprintf("   ");
    for (index = 0; index < 25 && FileLabel2[index] != 0; ++index)
      con.putglyph(static_cast<uint8_t>(FileLabel2[index]));
  }
  con.cprintf("\r\n");
  con.normvideo();
}

// The question below the ten lines; the console cursor is hidden.
void drawMenuPrompt(Console& con) {
  con._setcursortype(0);
  con.textcolor(colour::LightCyan);
  con.cprintf("\n                      file number to edit (Q to quit):\r\n");
  con.textcolor(colour::LightGrey);
}

// No slot holds a save: said below the menu, with a bell; the console is
// left grey on black with the normal cursor.
void showNoSaves(Console& con) {
  con.textcolor(colour::Yellow);
  con.cprintf(
      "\n\r\a                 No Panzer General saved game files were "
      "found!\n\n\r");
  plainColours(con);
  con._setcursortype(2);
}

// After the notes that say why no save could be read: a bell, and the
// normal cursor on the row below them (the last row at most), grey on black.
void Editor::LeaveBelowNotes() {
  con.printf("\a");
  con.gotoxy(1, std::min<int>(NoteRow, kRows - 1));
  con.cprintf("\r\n");
  plainColours(con);
  con._setcursortype(2);
}

}  // namespace qm
