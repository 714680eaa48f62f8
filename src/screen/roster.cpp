// The roster page, the prestige summary, the unit counter and the cursor
// marker.
#include "driver/editor.h"
#include "screen/columns.h"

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
    for (index = 0; index < kNameCells && unit[index] != 0; ++index)
      con.putglyph(static_cast<uint8_t>(unit[index]));
    for (; index < kNameCells; ++index) con.cprintf(" ");
    con.textcolor(value);
    for (const ValueColumn& column : kValueColumns)
      con.cprintf("%*u", kValueCells, unsigned{column.shown.of(*this)});
    con.cprintf("  \r\n");
    ++listposition;
  }
  listposition = static_cast<uint16_t>(TopOfPage);
  PrestigeSummary();
}

// Both sides' prestige on rows 17 and 18, columns 53 to 76; the console
// cursor ends at column 1 of row 19.
void Editor::PrestigeSummary() {
  con.textbackground(0);
  con.gotoxy(kPrestigeColumn, kAlliedRow);
  con.textcolor(PrestigeLabelColor);
  con.cprintf("Allied Prestige");
  con.textcolor(PrestigeValueColor);
  con.cprintf("  %7u\r\n", PrestigeAllied);
  con.gotoxy(kPrestigeColumn, kAxisRow);
  con.textcolor(PrestigeLabelColor);
  con.cprintf("Axis Prestige  ");
  con.textcolor(PrestigeValueColor);
  con.cprintf("  %7u\r\n", PrestigeAxis);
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
  DrawMarker();
}

// The marker: two yellow Cursor glyphs from the console cursor's cell, on
// which the console cursor stays.
void Editor::DrawMarker() {
  const int x = con.wherex();
  const int y = con.wherey();
  con.textcolor(14);
  con.cprintf("%c%c", Cursor, Cursor);
  con.gotoxy(x, y);
}

}  // namespace qm
