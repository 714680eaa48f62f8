// The quit dialog and writing the working copy back over the save.
#include <string>
#include <vector>

#include "driver/editor.h"
#include "morekeys/morekeys.h"
#include "savefiles/savereport.h"
#include "screen/screens.h"

namespace qm {

void Editor::Quit() {
  HoldCursorX2 = CursorX;
  HoldCursorY2 = CursorY;
  openDialogRows(con, "       Quit? (y/n)       ");
  for (;;) {
    waitForKey(con);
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

  // Saving was refused for good: the question says what y does now.
  if (SaveChangedElsewhere != 0 || SaveDamaged != 0) {
    showMessage(con, unsavableQuestion(SaveDamaged != 0, saveName(*this),
                                       goingBack(*this)));
    const uint16_t answer = askYesNo(con);
    Footer();
    if (answer == key::Y || answer == key::y) FinishWithoutSaving();
    CloseQuitDialog();
    return;
  }

  // The save dialog.
  for (;;) {
    openDialogRows(con, More != nullptr ? More->saveQuestion(*this)
                                        : "   Save changes? (y/n)   ");
    waitForKey(con);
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
  closeDialogRows(con);
  CursorX = HoldCursorX2;
  CursorY = HoldCursorY2;
  con.gotoxy(CursorX, CursorY);
}

void Editor::FinishWithoutSaving() {
  plainColours(con);
  CloseFiles();
  LastScreen();
  con.exit(1);
}

void Editor::FinishWithSaving() {
  plainColours(con);
  SaveBack();
  if (SaveFailed != 0) return;
  CloseFiles();
  LastScreen();
  con.exit(1);
}

}  // namespace qm
