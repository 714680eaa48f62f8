// The save-back on the screen (SaveBack), and the Editor's save-back
// without it (WriteSave): the save core's saveBack (save/saveback.h)
// called on the Editor's variables, and its result copied into those the
// messages read.
#include <string>
#include <vector>

#include "driver/editor.h"
#include "save/saveback.h"
#include "save/versions.h"

namespace qm {

// The save-back on the screen: the working copy's bytes, the save-back, the
// question where only writing in place can save, and the report. After a
// failure the editor goes back to where the quit dialog was opened.
void Editor::SaveBack() {
  SaveFailed = 1;
  // Back to the roster after a failure: later writes are the editors'.
  struct Editing {
    Editor& e;
    ~Editing() {
      if (e.SaveFailed != 0) e.files.phase = Phase::Editing;
    }
  } editing{*this};
  auto report = [&] {
    SaveMessage();
    ShowMessage();
    DismissMessage();
  };

  if (SaveDamaged != 0) {
    SaveResult = SaveOutcome::Damaged;
    report();
    return;
  }

  files.phase = Phase::Reading;
  SaveBytes.assign(FileLength, 0);
  try {
    tempfile->seek(0);
    if (FileLength > 0) tempfile->get(SaveBytes.data(), SaveBytes.size());
  } catch (const StreamError& e) {
    // The editor keeps what the working copy holds after each value written
    // into it: the edits can still be saved from there.
    if (WorkingCopyKept.size() != FileLength) {
      SaveResult = SaveOutcome::NoBytes;
      SaveProblem = saveback::problemOf(e);
      const saveback::OnDiskNow now =
          saveback::readBack(files, *gamefile, OriginalSave, SaveBytes);
      SaveOnDisk = now.what;
      SaveOnDiskWords = now.words;
      // The versions, as the last save-back that reached them left them.
      if (BackupKept != 0)
        SaveOnDiskWords +=
            " " + saveback::versionsWords(files, SaveTarget, SaveStatus);
      report();
      return;
    }
    SaveBytes = WorkingCopyKept;
  }
  position = FileLength;

  InPlaceAllowed = 0;
  WriteSave();
  if (SaveResult == SaveOutcome::InPlaceNeeded) {
    InPlaceQuestion();
    ShowMessage();
    AskOnMessage();
    const auto answer = static_cast<uint16_t>(MessageChoice);
    if (answer == key::Y || answer == key::y) {
      InPlaceAllowed = 1;
      WriteSave();
      InPlaceAllowed = 0;
    }
  }
  // Saved, or nothing to write since the save already holds the edits
  // (its versions untouched): the end, as a save always ended, with nothing
  // said and nothing waiting for a key.
  if (SaveResult == SaveOutcome::Saved ||
      SaveResult == SaveOutcome::Unchanged) {
    SaveFailed = 0;
    return;
  }
  // Saved, but not known to be safe on the disk: said, then the end.
  if (SaveResult == SaveOutcome::SavedUnsynced) SaveFailed = 0;
  report();
}

// WriteSave's inputs are gamefile, OriginalSave, SaveBytes, InPlaceAllowed
// and SaveChangedElsewhere; its results, SaveResult and the variables
// after it in editor.h, and OriginalSave once the save holds SaveBytes.
void Editor::WriteSave() {
  SaveResult = SaveOutcome::Going;
  SaveInPlaceWhy = InPlaceWhy::None;
  SaveOnDisk = OnDisk::Unknown;
  SaveOnDiskWords.clear();
  SaveProblem.clear();
  BackupKept = 0;
  FolderSynced = 0;
  if (!gamefile) {
    // Not opened by the caller: slot FileEdited's save is opened and
    // locked here, before anything is read.
    files.phase = Phase::Opening;
    try {
      gamefile = files.open(SlotFile[FileEdited], "r+b");
      LockedBy = gamefile->lockSave();
      if (LockedBy == Stream::Locking::Quartermaster ||
          LockedBy == Stream::Locking::Program) {
        gamefile.reset();
        SaveResult = SaveOutcome::Locked;
        return;
      }
    } catch (const StreamError& e) {
      gamefile.reset();
      SaveProblem = saveback::problemOf(e);
      SaveOnDisk = OnDisk::Unreadable;
      SaveOnDiskWords =
          SlotFile[FileEdited] + " cannot be opened: " + SaveProblem + ".";
      SaveResult = SaveOutcome::Unreadable;
      return;
    }
  }
  const saveback::Result r =
      saveback::saveBack(files, gamefile,
                         {OriginalSave, SaveBytes, InPlaceAllowed != 0,
                          SaveChangedElsewhere != 0, versions::keptCount()});
  SaveResult = r.outcome;
  SaveInPlaceWhy = r.inPlaceWhy;
  SaveOnDisk = r.onDisk.what;
  SaveOnDiskWords = r.onDisk.words;
  SaveProblem = r.problem;
  BackupKept = r.backupKept ? 1 : 0;
  FolderSynced = r.folderSynced ? 1 : 0;
  BackupFile = r.backupFile;
  if (!r.target.empty()) {
    SaveTarget = r.target;
    SaveStatus = r.status;
  }
  if (r.changedElsewhere) SaveChangedElsewhere = 1;
  if (r.holdsNewBytes()) OriginalSave = SaveBytes;
  if (r.damaged()) SaveDamaged = 1;
}

}  // namespace qm
