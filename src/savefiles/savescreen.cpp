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
  // The bytes the save is to hold: the working copy's.
  std::vector<uint8_t> bytes(FileLength, 0);
  try {
    tempfile->seek(0);
    if (FileLength > 0) tempfile->get(bytes.data(), bytes.size());
  } catch (const StreamError& e) {
    // The editor keeps what the working copy holds after each value written
    // into it: the edits can still be saved from there.
    if (Keeper.kept().size() != FileLength) {
      SaveStopped = SaveStop::NoBytes;
      SaveResult.problem = saveback::problemOf(e);
      SaveResult.onDisk =
          saveback::readBack(files, *gamefile, OriginalSave, bytes);
      // The versions, as the last save-back that reached them left them.
      if (SaveResult.backupKept)
        SaveResult.onDisk.words +=
            " " + saveback::versionsWords(files, SaveResult.target,
                                          SaveResult.status);
      report(*this);
      return;
    }
    bytes = Keeper.kept();
  }
  position = FileLength;

  WriteSave(bytes, false);
  if (SaveStopped == SaveStop::None &&
      SaveResult.outcome == SaveOutcome::InPlaceNeeded) {
    showMessage(con, inPlaceQuestion(SaveResult, gamefile->name()));
    const uint16_t answer = askYesNo(con);
    Footer();
    if (answer == key::Y || answer == key::y) {
      WriteSave(bytes, true);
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

Written writeSave(const WriteRequest& w, saveback::Result last) {
  Written out;
  {
    // A new result; the file the save's name leads to and the newest
    // version's name stay as the last save-back that reached them left them.
    out.result.backupFile = std::move(last.backupFile);
    out.result.target = std::move(last.target);
    out.result.status = last.status;
  }
  saveback::Result& result = out.result;
  if (!w.save) {
    // Not opened by the caller: the save is opened and locked here, before
    // anything is read.
    w.files.enter(Phase::Opening);
    try {
      w.save = w.files.open(w.name, "r+b");
      out.lockedBy = w.save->lockSave();
      if (out.lockedBy == Stream::Locking::Quartermaster ||
          out.lockedBy == Stream::Locking::Program) {
        w.save.reset();
        out.stopped = SaveStop::Locked;
        return out;
      }
    } catch (const StreamError& e) {
      w.save.reset();
      result.problem = saveback::problemOf(e);
      result.onDisk = {OnDisk::Unreadable,
                       w.name + " cannot be opened: " + result.problem + "."};
      result.outcome = SaveOutcome::Unreadable;
      return out;
    }
  }
  saveback::Result r =
      saveback::saveBack(w.files, w.save,
                         {w.original, w.bytes, w.inPlace, w.changedElsewhere,
                          versions::keptCount()});
  if (r.target.empty()) {
    r.target = std::move(result.target);
    r.status = result.status;
  }
  result = std::move(r);
  return out;
}

// The save-back from gamefile (slot FileEdited's save opened and locked
// first where it is not open), OriginalSave and SaveChangedElsewhere; its
// results in SaveResult, SaveStopped and LockedBy, OriginalSave once the
// save holds `bytes`, SaveChangedElsewhere and SaveDamaged.
void Editor::WriteSave(const std::vector<uint8_t>& bytes, bool inPlace) {
  const bool opening = !gamefile;
  Written w = writeSave({files, gamefile, SlotFile[FileEdited], OriginalSave,
                         bytes, inPlace, SaveChangedElsewhere != 0},
                        std::move(SaveResult));
  SaveResult = std::move(w.result);
  SaveStopped = w.stopped;
  if (opening && (gamefile || SaveStopped == SaveStop::Locked))
    LockedBy = w.lockedBy;
  if (SaveResult.changedElsewhere) SaveChangedElsewhere = 1;
  if (SaveResult.holdsNewBytes()) OriginalSave = bytes;
  if (SaveResult.damaged()) SaveDamaged = 1;
}

}  // namespace qm
