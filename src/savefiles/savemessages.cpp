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

}  // namespace

void Editor::SaveMessage() {
  const std::string name = saveName(*this);
  const std::string back = goingBack(*this);
  const std::string pressKey = " Press any key to go back to " + back + ".";
  const std::string kept =
      " Your changes are still in the editor: save again, or quit without "
      "saving.";
  const std::string lost =
      " Your changes are still in the editor, but this session cannot save "
      "them.";
  const std::string backup =
      BackupKept != 0 ? " Its previous version is kept in " + BackupFile + "."
                      : "";
  const std::string words = " " + SaveOnDiskWords;
  switch (SaveResult) {
    case SaveOutcome::Going:
    case SaveOutcome::Saved:
      MessageLines.clear();
      return;
    case SaveOutcome::SavedUnsynced:
      MessageLines = {
          " " + name + " has been saved, but the sync of its folder failed: " +
              SaveProblem + ".",
          words + " A power cut now could still bring back the previous one.",
          " Press any key to end."};
      return;
    case SaveOutcome::Unchanged:
      MessageLines = {" " + name +
                          " already holds these values: nothing was written, "
                          "and its versions are as they were.",
                      " Press any key to end."};
      return;
    case SaveOutcome::ForeignLink:
      MessageLines = {" Nothing was saved: " + SaveProblem + ".", lost,
                      pressKey};
      return;
    case SaveOutcome::ChangedElsewhere:
      MessageLines = {
          " Nothing was saved: " + name +
              " has been changed by another program since it was opened (is "
              "the game running?).",
          words,
          " This session can no longer save it: that would undo those "
          "changes.",
          pressKey};
      return;
    case SaveOutcome::Locked:
      MessageLines = {
          " Nothing was saved: " + name + " is open in another Quartermaster.",
          pressKey};
      return;
    case SaveOutcome::Unreadable:
      MessageLines = {" Nothing was saved: " + name +
                          " cannot be read to check it: " + SaveProblem + ".",
                      words, kept, pressKey};
      return;
    case SaveOutcome::NoBytes:
      MessageLines = {" Nothing was saved: the working copy cannot be read: " +
                          SaveProblem + ".",
                      words, kept, pressKey};
      return;
    case SaveOutcome::BackupFailed:
      MessageLines = {" Nothing was saved: the backup " + BackupFile +
                          " cannot be made: " + SaveProblem + ".",
                      words, kept, pressKey};
      return;
    case SaveOutcome::NotWritten:
      MessageLines = {" Nothing was saved: the new version of " + name +
                          " cannot be written: " + SaveProblem + ".",
                      words, kept, pressKey};
      return;
    case SaveOutcome::InPlaceNeeded:
      MessageLines = {" Nothing was saved." + words, kept, pressKey};
      return;
    case SaveOutcome::InPlaceFailed:
      if (SaveOnDisk == OnDisk::Original) {
        MessageLines = {
            " Saving failed: " + SaveProblem + ".",
            " " + name +
                " has been put back exactly as it was, read back from the "
                "disk.",
            kept, pressKey};
      } else if (SaveOnDisk == OnDisk::New) {
        MessageLines = {
            " Saving reported a failure: " + SaveProblem +
                ", and putting back the old bytes failed, but" + words,
            " To be sure they are kept, save again, or quit without saving.",
            pressKey};
      } else {
        MessageLines = {
            " Saving failed: " + SaveProblem +
                ", and putting back the old bytes failed too." + words,
            BackupKept != 0 ? backup
                            : " No copy of its previous version could be kept "
                              "in its folder.",
            lost, pressKey};
      }
      return;
    case SaveOutcome::Damaged:
      MessageLines = {" Nothing was saved: the last save left " + name +
                          " neither as it was nor with your edits." + backup,
                      lost, " Quit without saving.", pressKey};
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
        " Written in place (its backup " + BackupFile +
            " is kept first), a crash or power cut while it is written could "
            "leave it torn.",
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
