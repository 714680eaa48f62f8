// The quit dialog and writing the working copy back over the save.
#include <string>
#include <vector>

#include "driver/editor.h"

namespace qm {

namespace {
constexpr const char* kBlank25 = "                         ";
}

void Editor::Quit() {
  HoldCursorX2 = CursorX;
  HoldCursorY2 = CursorY;
  con.gotoxy(26, 17);
  con.textcolor(14);
  con.textbackground(4);
  con.cprintf("       Quit? (y/n)       ");
  con.gotoxy(26, 18);
  con.cprintf("%s", kBlank25);
  for (;;) {
    WaitForKey();
    QuitChoice = static_cast<int16_t>(con.bioskey(0));
    const auto choice = static_cast<uint16_t>(QuitChoice);
    if (choice == key::N || choice == key::n) {
      CloseQuitDialog();
      return;
    }
    if (choice == key::Y || choice == key::y) {
      if (changes == 0) FinishWithoutSaving();
      break;
    }
  }

  // The save dialog; the colours are still yellow on red.
  for (;;) {
    con.gotoxy(26, 17);
    con.cprintf("   Save changes? (y/n)   ");
    con.gotoxy(26, 18);
    con.cprintf("%s", kBlank25);
    WaitForKey();
    SaveChoice = static_cast<int16_t>(con.bioskey(0));
    const auto choice = static_cast<uint16_t>(SaveChoice);
    if (choice == key::N || choice == key::n) FinishWithoutSaving();
    if (choice == key::Y || choice == key::y) {
      FinishWithSaving();
      // The save-back failed and the user has been told; the edits are
      // still in the working copy. Back to where the dialog was opened.
      CloseQuitDialog();
      return;
    }
  }
}

// Blanks the dialog's two rows and puts the cursor back where the dialog
// found it.
void Editor::CloseQuitDialog() {
  con.textbackground(0);
  con.gotoxy(26, 17);
  con.cprintf("%s", kBlank25);
  con.gotoxy(26, 18);
  con.cprintf("%s", kBlank25);
  CursorX = HoldCursorX2;
  CursorY = HoldCursorY2;
  con.gotoxy(CursorX, CursorY);
}

void Editor::FinishWithoutSaving() {
  con.textcolor(7);
  con.textbackground(0);
  con._setcursortype(2);
  CloseFiles();
  con.clrscr();
  if (OffsetError != 0)
    con.printf("\n Please report this code to %s: KV%X-%X-%i\n\n ",
               kMaintainerContact, Scenario, OffsetError, Version);
  con.exit(1);
}

void Editor::FinishWithSaving() {
  con.textcolor(7);
  con.textbackground(0);
  SaveBack();
  if (SaveFailed != 0) return;
  CloseFiles();
  con.clrscr();
  if (OffsetError != 0)
    con.printf("\n Please report this code to %s: KV%X-%X-%i\n\n ",
               kMaintainerContact, Scenario, OffsetError, Version);
  con._setcursortype(2);
  con.exit(1);
}

}  // namespace qm
