// What the save-back tells the user, all in one place: the report of every
// outcome and the question before writing in place. Each says what the save
// on disk holds, as read back from the disk (SaveOnDiskWords).
#include <string>
#include <vector>

#include "driver/editor.h"

namespace qm {

namespace {

// The save's name as the messages give it.
std::string saveName(const Editor& e) {
  return e.gamefile ? e.gamefile->name() : e.SlotFile[e.FileEdited];
}

// Where the editor goes back to after a failed save-back.
std::string goingBack(const Editor& e) {
  return e.QuitFromPrestige != 0 ? "the prestige panel" : "the roster";
}

// The pieces the save-back's reports share.
struct MessageWords {
  std::string name;      // the save's name
  std::string pressKey;  // the last line of a failure that goes back
  std::string kept;      // the changes can still be saved
  std::string lost;      // the changes can no longer be saved
  std::string backup;    // where the previous version is kept, if it is
  std::string words;     // what the save on disk holds
};

MessageWords messageWords(const Editor& e) {
  MessageWords w;
  w.name = saveName(e);
  w.pressKey = " Press any key to go back to " + goingBack(e) + ".";
  w.kept =
      " Your changes are still in the editor: save again, or quit without "
      "saving.";
  w.lost =
      " Your changes are still in the editor, but this session cannot save "
      "them.";
  w.backup = e.BackupKept != 0
                 ? " Its previous version is kept in " + e.BackupFile + "."
                 : "";
  w.words = " " + e.SaveOnDiskWords;
  return w;
}

// The report of writing in place that failed, by what the save on disk
// holds after putting its old bytes back was tried.
std::vector<std::string> inPlaceFailedLines(const MessageWords& w,
                                            const std::string& problem,
                                            OnDisk onDisk) {
  if (onDisk == OnDisk::Original)
    return {" Saving failed: " + problem + ".",
            " " + w.name +
                " has been put back exactly as it was, read back from the "
                "disk.",
            w.kept, w.pressKey};
  if (onDisk == OnDisk::New)
    return {" Saving reported a failure: " + problem +
                ", and putting back the old bytes failed, but" + w.words,
            " To be sure they are kept, save again, or quit without saving.",
            w.pressKey};
  return {" Saving failed: " + problem +
              ", and putting back the old bytes failed too." + w.words,
          !w.backup.empty() ? w.backup
                            : " No copy of its previous version could be "
                              "kept in its folder.",
          w.lost, w.pressKey};
}

}  // namespace

void Editor::SaveMessage() {
  const MessageWords w = messageWords(*this);
  switch (SaveResult) {
    case SaveOutcome::Going:
    case SaveOutcome::Saved:
    case SaveOutcome::Unchanged:  // ends as a save that wrote: unsaid
      MessageLines.clear();
      return;
    case SaveOutcome::SavedUnsynced:
      MessageLines = {
          " " + w.name +
              " has been saved, but the sync of its folder failed: " +
              SaveProblem + ".",
          w.words + " A power cut now could still bring back the previous one.",
          " Press any key to end."};
      return;
    case SaveOutcome::ForeignLink:
      MessageLines = {" Nothing was saved: " + SaveProblem + ".", w.lost,
                      w.pressKey};
      return;
    case SaveOutcome::ChangedElsewhere:
      MessageLines = {
          " Nothing was saved: " + w.name +
              " has been changed by another program since it was opened (is "
              "the game running?).",
          w.words,
          " This session can no longer save it: that would undo those "
          "changes.",
          w.pressKey};
      return;
    case SaveOutcome::Locked:
      MessageLines = {LockedBy == Stream::Locking::Program
                          ? " Nothing was saved: another program holds a "
                            "lock on " +
                                w.name + "."
                          : " Nothing was saved: " + w.name +
                                " is open in another Quartermaster.",
                      w.pressKey};
      return;
    case SaveOutcome::Unreadable:
      MessageLines = {" Nothing was saved: " + w.name +
                          " cannot be read to check it: " + SaveProblem + ".",
                      w.words, w.kept, w.pressKey};
      return;
    case SaveOutcome::NoBytes:
      MessageLines = {" Nothing was saved: the working copy cannot be read: " +
                          SaveProblem + ".",
                      w.words, w.kept, w.pressKey};
      return;
    case SaveOutcome::BackupFailed:
      MessageLines = {
          BackupKept != 0
              ? " Nothing was saved: its previous version was kept as " +
                    BackupFile + ", but then: " + SaveProblem + "."
          : BackupFile.empty()
              ? " Nothing was saved: no backup of " + w.name +
                    " can be made: " + SaveProblem + "."
              : " Nothing was saved: the backup " + BackupFile +
                    " cannot be made: " + SaveProblem + ".",
          w.words, w.kept, w.pressKey};
      return;
    case SaveOutcome::NotWritten:
      MessageLines = {" Nothing was saved: the new version of " + w.name +
                          " cannot be written: " + SaveProblem + ".",
                      w.words, w.kept, w.pressKey};
      return;
    case SaveOutcome::InPlaceNeeded:
      MessageLines = {" Nothing was saved." + w.words, w.kept, w.pressKey};
      return;
    case SaveOutcome::InPlaceFailed:
      MessageLines = inPlaceFailedLines(w, SaveProblem, SaveOnDisk);
      return;
    case SaveOutcome::Damaged:
      MessageLines = {" Nothing was saved: the last save left " + w.name +
                          " neither as it was nor with your edits." + w.backup,
                      w.lost, " Quit without saving.", w.pressKey};
      return;
  }
}

// Asked before anything is written, where only writing in place can save.
void Editor::InPlaceQuestion() {
  const std::string& name = gamefile->name();
  if (SaveInPlaceWhy == InPlaceWhy::Folder) {
    MessageLines = {
        " " + name +
            " can be written, but its folder does not let a new file be made "
            "there (" +
            SaveProblem +
            "): it cannot be replaced safely, and no backup can be kept.",
        " Written in place, a crash or power cut while it is written could "
        "leave it torn.",
        " Save in place, without a backup? (y/n)"};
  } else {
    MessageLines = {
        " A new file cannot be given the owner and group of " + name + " (" +
            SaveProblem + "): it cannot be replaced safely.",
        " Written in place (a copy of it is kept first, as its newest "
        "version), a crash or power cut while it is written could leave it "
        "torn.",
        " Save in place? (y/n)"};
  }
}

// Asked on quitting with changes once saving them is refused for good: a
// "Save changes?" whose y could only be refused again would not say what y
// does now.
void Editor::UnsavableQuestion() {
  const std::string name = saveName(*this);
  const std::string why =
      SaveDamaged != 0
          ? " The last save left " + name +
                " neither as it was nor with your edits, so this session "
                "cannot save your changes."
          : " " + name +
                " has been changed by another program since it was opened: "
                "saving would undo those changes, so this session cannot "
                "save yours.";
  MessageLines = {why, " Quit without saving them? (y quits, n goes back to " +
                           goingBack(*this) + ")"};
}

}  // namespace qm
