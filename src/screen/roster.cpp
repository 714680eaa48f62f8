// The roster page, the unit counter and the cursor marker.
#include "driver/editor.h"

namespace qm {

void Editor::Display() {
  con.textbackground(0);
  con.gotoxy(1, 6);
  TopOfPage = static_cast<int16_t>(listposition);
  for (index2 = 0; index2 < UnitsPerPage; ++index2) {
    if (listposition > NumberOfUnits) {
      // A short page: blank the rows below the last unit through row 17.
      while (con.wherey() < UnitsPerPage + 8) con.cprintf("%80s", "");
      break;
    }
    CurrentOffset = Unit[listposition];
    ReadFilestream();
    if (strength == 0) {
      describe = EliminatedDescriptionColor;
      value = EliminatedValueColor;
    } else {
      describe = DescriptionColor;
      value = ValueColor;
    }
    con.textcolor(describe);
    for (index = 0; index < 20 && unit[index] != 0; ++index)
      con.putglyph(static_cast<uint8_t>(unit[index]));
    for (; index < 20; ++index) con.cprintf(" ");
    con.textcolor(value);
    con.cprintf("%7u%7i%7i%7i", Experience, strength, fuel, ammo);
    con.cprintf("%7i%7i%7i%7i  \r\n", entrenchment, movement, xpos, ypos);
    ++listposition;
  }
  listposition = static_cast<uint16_t>(TopOfPage);

  con.textbackground(0);
  con.textcolor(PrestigeLabelColor);
  con.gotoxy(53, 17);
  con.cprintf("Allied Prestige ");
  con.textcolor(PrestigeValueColor);
  con.cprintf(" %7u\r\n", PrestigeAllied);
  con.gotoxy(53, 18);
  con.textcolor(PrestigeLabelColor);
  con.cprintf("Axis Prestige   ");
  con.textcolor(PrestigeValueColor);
  con.cprintf(" %7u\r\n", PrestigeAxis);
}

void Editor::DisplayCursor() {
  con.gotoxy(1, UnitsPerPage + 7);
  PercentOfUnits =
      static_cast<int16_t>(CursorListPosition * 100 / NumberOfUnits);
  Percent = static_cast<int16_t>(CursorListPosition * 100 % NumberOfUnits);
  if (2 * Percent >= NumberOfUnits) ++PercentOfUnits;
  con.textcolor(10);
  con.cprintf("Unit %3i of %3i ", CursorListPosition, NumberOfUnits);
  con.cprintf(" [%3i%%]", PercentOfUnits);
  con.gotoxy(CursorX, CursorY);
  HoldCursorX = CursorX;
  HoldCursorY = CursorY;
  con.textcolor(14);
  con.cprintf("%c%c", Cursor, Cursor);
  con.gotoxy(con.wherex() - 2, con.wherey());
}

}  // namespace qm
