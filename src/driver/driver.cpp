// Start-up, the main loop, the beta notice and the error beep.
#include "driver/editor.h"

namespace qm {

int Editor::run() {
  try {
    try {
      main();
    } catch (const StreamError& e) {
      Failure = e;
      FileError();
    }
  } catch (const ProgramExit& e) {
    // Whatever is still open is closed; the working copy goes with it.
    tempfile.reset();
    gamefile.reset();
    con.present();
    return e.status;
  }
  return 1;
}

void Editor::main() {
  con._setcursortype(0);
  con.textbackground(0);
  BetaWarning();
  Header();
  GetActiveFiles();
  GetScenario();
  GetOffsets();
  VerifyPbemStatus();
  Header();
  AttributeLine();
  DisplayFileLabel();
  Footer();
  bool remade = false;  // the working copy was made again, not yet shown
  do {
    try {
      ManipulateData();
      con.textbackground(0);
      Display();
      DisplayCursor();
      remade = false;
      GetUserInput();
    } catch (const StreamError& e) {
      // The working copy cannot be read: it is made again from what the
      // editor knows it holds, and the roster comes back with every edit
      // (the prestige panel's marker goes, if the panel was open). A new
      // copy that cannot be shown either ends the program.
      if (remade || !tempfile || e.path != tempfile->name()) throw;
      Failure = e;
      WorkingCopyRead = 1;
      RemakeWorkingCopy();
      remade = true;
      quit = 0;
    }
  } while (quit == 0);
  // GetUserInput always leaves quit at 0: the loop ends only through one of
  // the program's exits.
  con.exit(1);
}

void Editor::ManipulateData() {}

void Editor::BetaWarning() {
  if (VersionStatus == 0) return;
  con.clrscr();
  Header();
  con.gotoxy(1, 8);
  con.textcolor(12);
  con.printf("\a");
  con.cprintf(
      "              This editor is still a beta version, and may contain\r\n");
  con.cprintf(
      "              bugs that prove fatal to saved game data.   Use this\r\n");
  con.cprintf(
      "              version at your own risk!  A later version should be\r\n");
  con.cprintf("              released by 2/15/95.\r\n\n\n");
  con.cprintf("%44s%s\r\n", "", kMaintainerName);
  con.cprintf("%44s%s\r\n\n\n\n\n\n", "", kMaintainerContact);
  con.textcolor(15);
  con.cprintf("                          Press any key to continue...\r\n");
  WaitForKey();
  con.getch();
}

void Editor::chirp() {
  const int minfreq = 4088;
  const int maxfreq = 4100;
  for (int frequency = minfreq; frequency < maxfreq; ++frequency) {
    con.sound(frequency);
    con.delay(5);
  }
  con.nosound();
}

}  // namespace qm
