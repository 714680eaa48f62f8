// The save-back on the screen (SaveBack), and the Editor's save-back
// without it (WriteSave): the save core's saveBack (save/saveback.h)
// called on the Editor's variables, its result kept whole in SaveResult for
// the report (savereport.h).
#include <string>
#include <vector>

#include "driver/editor.h"
#include "save/saveback.h"
#include "save/versions.h"
#include "savefiles/savereport.h"
#include "screen/screens.h"

namespace qm {

std::string saveName(const Editor& e) {
  return e.gamefile ? e.gamefile->name() : e.SlotFile[e.FileEdited];
}

std::string goingBack(const Editor& e) {
  return e.QuitFromPrestige != 0 ? "the prestige panel" : "the roster";
}

namespace {

// The report of the save-back, until a key is pressed; then the key legend.
void report(Editor& e) {
  showMessage(e.con, saveReportLines({e.SaveResult, e.SaveStopped, saveName(e),
                                      goingBack(e), e.LockedBy}));
  takeAnyKey(e.con);
  e.Footer();
}

}  // namespace

// The save-back on the screen: the working copy's bytes, the save-back, the
// question where only writing in place can save, and the report. After a
// failure the editor goes back to where the quit dialog was opened.
void Editor::SaveBack() {
  SaveFailed = 1;
  // Back to the roster after a failure: later writes are the editors'.
  struct Editing {
    Editor& e;
    ~Editing() {
      if (e.SaveFailed != 0) e.files.enter(Phase::Editing);
    }
  } editing{*this};

  if (SaveDamaged != 0) {
    SaveStopped = SaveStop::Damaged;
    report(*this);
    return;
  }

  files.enter(Phase::Reading);
  SaveBytes.assign(FileLength, 0);
  try {
    tempfile->seek(0);
    if (FileLength > 0) tempfile->get(SaveBytes.data(), SaveBytes.size());
  } catch (const StreamError& e) {
    // The editor keeps what the working copy holds after each value written
    // into it: the edits can still be saved from there.
    if (Keeper.kept().size() != FileLength) {
      SaveStopped = SaveStop::NoBytes;
      SaveResult.problem = saveback::problemOf(e);
      SaveResult.onDisk =
          saveback::readBack(files, *gamefile, OriginalSave, SaveBytes);
      // The versions, as the last save-back that reached them left them.
      if (SaveResult.backupKept)
        SaveResult.onDisk.words +=
            " " + saveback::versionsWords(files, SaveResult.target,
                                          SaveResult.status);
      report(*this);
      return;
    }
    SaveBytes = Keeper.kept();
  }
  position = FileLength;

  InPlaceAllowed = 0;
  WriteSave();
  if (SaveStopped == SaveStop::None &&
      SaveResult.outcome == SaveOutcome::InPlaceNeeded) {
    showMessage(con, inPlaceQuestion(SaveResult, gamefile->name()));
    const uint16_t answer = askYesNo(con);
    Footer();
    if (answer == key::Y || answer == key::y) {
      InPlaceAllowed = 1;
      WriteSave();
      InPlaceAllowed = 0;
    }
  }
  if (SaveStopped == SaveStop::None) {
    const SaveOutcome outcome = SaveResult.outcome;
    // Saved, or nothing to write since the save already holds the edits
    // (its versions untouched): the end, as a save always ended, with
    // nothing said and nothing waiting for a key.
    if (outcome == SaveOutcome::Saved || outcome == SaveOutcome::Unchanged) {
      SaveFailed = 0;
      return;
    }
    // Saved, but not known to be safe on the disk: said, then the end.
    if (outcome == SaveOutcome::SavedUnsynced) SaveFailed = 0;
  }
  report(*this);
}

// WriteSave's inputs are gamefile, OriginalSave, SaveBytes, InPlaceAllowed
// and SaveChangedElsewhere; its results, SaveResult and SaveStopped, and
// OriginalSave once the save holds SaveBytes.
void Editor::WriteSave() {
  SaveStopped = SaveStop::None;
  {
    // A new result; the file the save's name leads to and the newest
    // version's name stay as the last save-back that reached them left them.
    saveback::Result fresh;
    fresh.backupFile = std::move(SaveResult.backupFile);
    fresh.target = std::move(SaveResult.target);
    fresh.status = SaveResult.status;
    SaveResult = std::move(fresh);
  }
  if (!gamefile) {
    // Not opened by the caller: slot FileEdited's save is opened and
    // locked here, before anything is read.
    files.enter(Phase::Opening);
    try {
      gamefile = files.open(SlotFile[FileEdited], "r+b");
      LockedBy = gamefile->lockSave();
      if (LockedBy == Stream::Locking::Quartermaster ||
          LockedBy == Stream::Locking::Program) {
        gamefile.reset();
        SaveStopped = SaveStop::Locked;
        return;
      }
    } catch (const StreamError& e) {
      gamefile.reset();
      SaveResult.problem = saveback::problemOf(e);
      SaveResult.onDisk = {OnDisk::Unreadable, SlotFile[FileEdited] +
                                                   " cannot be opened: " +
                                                   SaveResult.problem + "."};
      SaveResult.outcome = SaveOutcome::Unreadable;
      return;
    }
  }
  saveback::Result r =
      saveback::saveBack(files, gamefile,
                         {OriginalSave, SaveBytes, InPlaceAllowed != 0,
                          SaveChangedElsewhere != 0, versions::keptCount()});
  if (r.target.empty()) {
    r.target = std::move(SaveResult.target);
    r.status = SaveResult.status;
  }
  SaveResult = std::move(r);
  if (SaveResult.changedElsewhere) SaveChangedElsewhere = 1;
  if (SaveResult.holdsNewBytes()) OriginalSave = SaveBytes;
  if (SaveResult.damaged()) SaveDamaged = 1;
}

}  // namespace qm
