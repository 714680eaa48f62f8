// Start-up, the main loop, the beta notice and the error beep.
#include "driver/editor.h"
#include "screen/screens.h"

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
  con.textbackground(colour::Black);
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
      con.textbackground(colour::Black);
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
      WorkingCopyKeeper::remake(files, tempfile, Keeper.known(OriginalSave));
      workingCopyNotice(con, Failure, CopyTrouble::Remade,
                        [this] { Footer(); });
      remade = true;
      quit = 0;
    }
  } while (quit == 0);
  // GetUserInput always leaves quit at 0: the loop ends only through one of
  // the program's exits.
  con.exit(1);
}

// Called at the start of every pass of the main loop, before the page is
// drawn. It does nothing.
void Editor::ManipulateData() {}

void Editor::BetaWarning() {
  if (VersionStatus == 0) return;
  ShowBetaNotice();
  waitForKey(con);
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
