// The save files' messages: a block of text on the key legend's rows of the
// roster, and one-line notes on the free rows of the slot menu.
#include <string>
#include <vector>

#include "console/wrap.h"
#include "driver/editor.h"

namespace qm {

namespace {
constexpr int kMessageTop = 20;  // the key legend's rows 20 to 24
constexpr int kMessageRows = 5;
constexpr int kMessageText = 15;       // white
constexpr int kMessageBackground = 4;  // red
constexpr int kLastNoteRow = 25;
}  // namespace

// MessageLines, wrapped, white on red over the key legend, with a bell.
void Editor::ShowMessage() {
  const std::vector<std::string> rows =
      wrapText(MessageLines, kColumns, kMessageRows);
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

// Waits for any key, then puts the key legend back.
void Editor::DismissMessage() {
  WaitForKey();
  con.bioskey(0);
  Footer();
}

// Waits for y or n (Y, N), kept in MessageChoice; then the key legend.
void Editor::AskOnMessage() {
  for (;;) {
    WaitForKey();
    MessageChoice = static_cast<int16_t>(con.bioskey(0));
    const auto choice = static_cast<uint16_t>(MessageChoice);
    if (choice == key::Y || choice == key::y || choice == key::N ||
        choice == key::n)
      break;
  }
  Footer();
}

// NoteText from row NoteRow of the slot menu on, in NoteColour, wrapped at its
// spaces (each row keeps the note's own margin) down to the last row; the
// next note goes on the row after it.
void Editor::ShowMenuNote() {
  if (NoteRow > kLastNoteRow) return;
  const int x = con.wherex();
  const int y = con.wherey();
  // The last cell of a row is left alone: on row 25 it would scroll.
  const std::vector<std::string> rows =
      wrapText({NoteText}, kColumns - 1, kLastNoteRow - NoteRow + 1);
  con.textbackground(colour::Black);
  con.textcolor(NoteColour);
  for (std::string text : rows) {
    con.gotoxy(1, NoteRow++);
    text.resize(kColumns - 1, ' ');
    for (unsigned char c : text) con.putglyph(c);
  }
  con.normvideo();
  con.gotoxy(x, y);
}

}  // namespace qm
