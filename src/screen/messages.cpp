// The save files' messages: a block of text on the key legend's rows of the
// roster, and one-line notes on the free rows of the slot menu.
#include <string>
#include <vector>

#include "console/wrap.h"
#include "driver/editor.h"
#include "screen/screens.h"

namespace qm {

namespace {
constexpr int kMessageTop = 20;  // the key legend's rows 20 to 24
constexpr int kMessageRows = 5;
constexpr int kMessageText = 15;       // white
constexpr int kMessageBackground = 4;  // red
constexpr int kLastNoteRow = 25;
}  // namespace

void showMessage(Console& con, const std::vector<std::string>& lines) {
  const std::vector<std::string> rows = wrapText(lines, kColumns, kMessageRows);
  con.textcolor(kMessageText);
  con.textbackground(kMessageBackground);
  for (int row = 0; row < kMessageRows; ++row) {
    con.gotoxy(1, kMessageTop + row);
    std::string text = row < static_cast<int>(rows.size())
                           ? rows[static_cast<size_t>(row)]
                           : "";
    text.resize(kColumns, ' ');
    for (unsigned char c : text) con.putglyph(c);
  }
  con.printf("\a");
}

void takeAnyKey(Console& con) {
  waitForKey(con);
  con.bioskey(0);
}

uint16_t askYesNo(Console& con) {
  for (;;) {
    waitForKey(con);
    const auto choice = static_cast<uint16_t>(con.bioskey(0));
    if (choice == key::Y || choice == key::y || choice == key::N ||
        choice == key::n)
      return choice;
  }
}

int16_t showMenuNote(Console& con, const std::string& text, int16_t row,
                     int16_t colour) {
  if (row > kLastNoteRow) return row;
  const int x = con.wherex();
  const int y = con.wherey();
  // The last cell of a row is left alone: on row 25 it would scroll.
  const std::vector<std::string> rows =
      wrapText({text}, kColumns - 1, kLastNoteRow - row + 1);
  con.textbackground(colour::Black);
  con.textcolor(colour);
  for (std::string line : rows) {
    con.gotoxy(1, row++);
    line.resize(kColumns - 1, ' ');
    for (unsigned char c : line) con.putglyph(c);
  }
  con.normvideo();
  con.gotoxy(x, y);
  return row;
}

}  // namespace qm
