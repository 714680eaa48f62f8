// The roster page, the prestige summary, the unit counter, and the markers
// of the roster's cursor and of the prestige panel.
#include "driver/editor.h"
#include "morekeys/morekeys.h"
#include "screen/columns.h"
#include "screen/screens.h"

namespace qm {

void Editor::Display() {
  con.textbackground(colour::Black);
  con.gotoxy(1, RosterTop);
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
      con.cprintf("%*u", kValueCells, unsigned{valueIn(*this, *column.field)});
    con.cprintf("  \r\n");
    ++listposition;
  }
  listposition = static_cast<uint16_t>(TopOfPage);
  if (More != nullptr) More->pageDrawn(*this);
  PrestigeSummary();
}

// Both sides' prestige on rows 17 and 18, columns 53 to 76; the console
// cursor ends at column 1 of row 19.
void Editor::PrestigeSummary() {
  con.textbackground(colour::Black);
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
  if (More != nullptr) More->prestigeDrawn(*this);
}

void Editor::DisplayCursor() {
  con.gotoxy(1, UnitsPerPage + 7);
  PercentOfUnits =
      static_cast<int16_t>(CursorListPosition * 100 / NumberOfUnits);
  Percent = static_cast<int16_t>(CursorListPosition * 100 % NumberOfUnits);
  if (2 * Percent >= NumberOfUnits) ++PercentOfUnits;
  con.textcolor(colour::LightGreen);
  con.cprintf("Unit %3i of %3i ", CursorListPosition, NumberOfUnits);
  con.cprintf(" [%3i%%]", PercentOfUnits);
  HoldCursorX = CursorX;
  HoldCursorY = CursorY;
  ShowRosterMarker();
}

// The marker: two yellow Cursor glyphs from the console cursor's cell, on
// which the console cursor stays.
void drawMarker(Console& con) {
  const int x = con.wherex();
  const int y = con.wherey();
  con.textcolor(colour::Yellow);
  con.cprintf("%c%c", Editor::Cursor, Editor::Cursor);
  con.gotoxy(x, y);
}

// The roster's marker on the cursor cell (CursorX, CursorY), and the console
// cursor with it.
void Editor::ShowRosterMarker() {
  con.gotoxy(CursorX, CursorY);
  drawMarker(con);
}

// Blanks the cells of the roster's marker as it was last drawn (HoldCursorX,
// HoldCursorY) and the cell after them.
void Editor::HideRosterMarker() {
  con.gotoxy(HoldCursorX, HoldCursorY);
  con.cprintf("   ");
}

// The console cursor on the prestige panel's marker, on PrestigeCursor's row.
void Editor::ToPrestigeMarker() {
  con.gotoxy(kPrestigeMarkerColumn, PrestigeCursor);
}

void Editor::ShowPrestigeMarker() {
  ToPrestigeMarker();
  drawMarker(con);
}

void Editor::HidePrestigeMarker() {
  ToPrestigeMarker();
  con.cprintf("  ");
}

}  // namespace qm
