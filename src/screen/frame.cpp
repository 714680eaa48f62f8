// The fixed parts of the screen: title band, column headings, game label
// line, key legend and report-code line; the alerts (the refusal screens,
// the failure screen, the beta notice).
#include <array>
#include <cstddef>
#include <string>

#include "driver/editor.h"
#include "screen/columns.h"
#include "screen/screens.h"

namespace qm {

namespace {

// The title is kept only as shifted character codes.
constexpr uint16_t kTitleShift = 0x2A3;
constexpr uint16_t kTitleBlank = ' ' + kTitleShift;

// The alerts' text starts in column 15.
constexpr int kAlertMargin = 14;

template <size_t N>
constexpr std::array<uint16_t, N - 1> shifted(const char (&text)[N]) {
  std::array<uint16_t, N - 1> cells{};
  for (size_t i = 0; i + 1 < N; ++i)
    cells[i] = static_cast<uint16_t>(static_cast<unsigned char>(text[i]) +
                                     kTitleShift);
  return cells;
}

// Cells 18 to 80 of the first title row, 20 to 61 of the second.
constexpr auto kTitleOne =
    shifted(" QUARTERMASTER  v" QM_TITLE_VERSION
            "  *  saved-game editor for Panzer General ");
constexpr auto kTitleTwo =
    shifted(" units - experience - supplies - prestige ");
static_assert(kTitleOne.size() == 63 && kTitleTwo.size() == 42);

}  // namespace

void Editor::Header() {
  uint16_t LineOne[80];
  uint16_t LineTwo[80];
  for (int i = 0; i < 17; ++i) LineOne[i] = kTitleBlank;
  for (int i = 17; i < 80; ++i) LineOne[i] = kTitleOne[i - 17];
  for (int i = 0; i < 19; ++i) LineTwo[i] = kTitleBlank;
  for (int i = 19; i < 61; ++i) LineTwo[i] = kTitleTwo[i - 19];
  for (int i = 61; i < 80; ++i) LineTwo[i] = kTitleBlank;

  con.clrscr();
  con._setcursortype(0);
  con.textbackground(colour::Blue);
  con.textcolor(colour::Yellow);
  for (index = 0; index < 80; ++index) {
    LineOne[index] = static_cast<uint16_t>(LineOne[index] - kTitleShift);
    con.cprintf("%c", LineOne[index]);
  }
  con.cprintf("\r");
  for (index = 0; index < 80; ++index) {
    LineTwo[index] = static_cast<uint16_t>(LineTwo[index] - kTitleShift);
    con.cprintf("%c", LineTwo[index]);
  }
  con.cprintf("\r");
  con.normvideo();
}

void Editor::AttributeLine() {
  con.gotoxy(1, 3);
  con.textcolor(AttributeText);
  con.textbackground(AttributeBackGround);
  // A heading over each value column, after the names' cells; the line
  // fills row 4.
  con.cprintf("\n%*s", kNameCells, "");
  for (const ValueColumn& column : kValueColumns)
    con.cprintf("%*s", kValueCells, column.field->heading);
  con.cprintf("%*s\r\n",
              kColumns - kNameCells - kValueCells * kValueColumnCount, "");
  con.normvideo();
}

// The key legend's rows: each names two value fields (from kRecordFields,
// the first four on the left, the others on the right), then the keys.
constexpr int kLegendRows = 4;
static_assert(kRecordFieldCount == 2 * kLegendRows,
              "the key legend names every value field");
constexpr const char* kLegendKeys[kLegendRows] = {
    "\xBA  select with:  \xBA  enter: change value  \r",
    "\xBA  PgUp, PgDown  \xBA  P: prestige toggle   \r",
    "\xBA  Home, End     \xBA  Q: quit              \r",
    "\xBA  arrow keys    \xBA                       \r"};

void Editor::Footer() {
  con.gotoxy(1, kLegendRow);
  con.textcolor(colour::Yellow);
  con.textbackground(colour::Blue);
  // 186 (\xBA) is the double bar of the console's character set.
  for (int row = 0; row < kLegendRows; ++row) {
    const RecordField& left = kRecordFields[row];
    const RecordField& right = kRecordFields[row + kLegendRows];
    con.cprintf("%4s = %-10s%5s = %-14s%s", left.heading, left.legend,
                right.heading, right.legend, kLegendKeys[row]);
  }
  con.textcolor(colour::LightRed);
  con.cprintf(
      " Red indicates inactive units. (strength=0)  Enter a non-0 value to "
      "reactivate. \r");
  con.textbackground(colour::Black);
  if (OffsetError != 0) {
    con.textcolor(colour::White);
    con.gotoxy(2, 25);
    con.cprintf(" Please report this code: ");
    con.textcolor(colour::LightGreen);
    con.cprintf("%s", ReportCode.c_str());
    con.textcolor(colour::White);
    con.cprintf(" (See the file korvane.txt for more...)");
  }
}

void Editor::DisplayFileLabel() {
  con.gotoxy(1, UnitsPerPage + 8);
  con.textcolor(colour::LightGreen);
  con.textbackground(colour::Black);
  con.cprintf("Game  %2i: ", FileEdited);
  con.textcolor(colour::White);
  for (index = 0; index < 14 && FileLabel1[index] != 0; ++index)
    con.putglyph(static_cast<uint8_t>(FileLabel1[index]));
}

void showAlert(Console& con, const std::vector<std::string>& lines) {
  con.textcolor(colour::LightRed);
  con.gotoxy(1, kAlertRow);
  con.printf("\a");
  for (const std::string& line : lines) {
    con.cprintf("%*s", kAlertMargin, "");
    for (unsigned char c : line) con.putglyph(c);
    con.cprintf("\r\n");
  }
}

// The screen of a save whose format is not known, or that holds no unit.
void Editor::ShowFormatRefusal() {
  Header();
  showAlert(con, {"The selected file has a format that was not found in",
                  "the internal database.  To keep your data safe, this",
                  "file cannot be edited."});
}

// The beta notice: the warning, the maintainer, and the prompt for a key.
void Editor::ShowBetaNotice() {
  con.clrscr();
  Header();
  showAlert(con, {"This editor is still a beta version, and may contain",
                  "bugs that prove fatal to saved game data.   Use this",
                  "version at your own risk!  A later version should be",
                  "released by 2/15/95."});
  con.cprintf("\n\n");
  con.cprintf("%44s%s\r\n", "", kMaintainerName);
  con.cprintf("%44s%s\r\n\n\n\n\n\n", "", kMaintainerContact);
  con.textcolor(colour::White);
  con.cprintf("                          Press any key to continue...\r\n");
}

void Editor::ShowPbemRefusal() {
  con.printf("\a");
  con.clrscr();
  Header();
  con.textcolor(colour::Yellow);
  con.gotoxy(1, kAlertRow);
  con.cprintf(
      "                        The selected file is a PBEM file.\n\n\r");
  con.textcolor(colour::LightRed);
  con.cprintf("                                 ACCESS DENIED!\n\r");
  con.normvideo();
}

// The end of every refusal screen: its text stays, the normal cursor stands
// below it.
void Editor::LeaveRefusalScreen() {
  con.textcolor(colour::LightGrey);
  con._setcursortype(2);
  con.gotoxy(1, kBelowAlertRow);
}

}  // namespace qm
