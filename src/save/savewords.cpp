// What a save-back's outcome says (savewords.h): one row of words for each
// outcome, the screen's lines beside the command line's line.
#include "save/savewords.h"

#include <string>
#include <vector>

namespace qm::saveback {

namespace {

// What one outcome says to each reader.
struct Said {
  // Each line carries its own leading space as margin; an empty vector means the screen has
  // nothing to report.
  std::vector<std::string> screen;
  // No margin and no key prompt here; empty when there is no error to give.
  std::string line;
};

// Why writing in place is the only way left, for the command line.
std::string whyOnlyInPlace(const Result& r) {
  // Any reason but Owner gets the folder's words, so call it only for a result whose inPlaceWhy is
  // set, as it is whenever the outcome is InPlaceNeeded.
  return r.inPlaceWhy == InPlaceWhy::Owner
             ? "a new file cannot be given its owner and group"
             : "its folder does not let a new file be made";
}

// The screen's report of writing in place that failed, by what the save on
// disk holds after putting its old bytes back was tried.
std::vector<std::string> inPlaceFailedLines(const ScreenPieces& w,
                                            const std::string& problem,
                                            OnDisk onDisk) {
  // The first line leaves out w.words, since the second already says what was read back.
  if (onDisk == OnDisk::Original)
    return {" Saving failed: " + problem + ".",
            " " + w.name +
                " has been put back exactly as it was, read back from the "
                "disk.",
            w.kept, w.pressKey};
  // The restore attempts did not take, yet the edits are on the disk. w.words brings its own
  // space, so the line runs on as "failed, but game.sv0 holds your edits, read back from the
  // disk."
  if (onDisk == OnDisk::New)
    return {" Saving reported a failure: " + problem +
                ", and putting back the old bytes failed, but" + w.words,
            " To be sure they are kept, save again, or quit without saving.",
            w.pressKey};
  // Left are Neither, Missing, Unreadable and Unknown, for which Result::damaged() is true: hence
  // w.lost, not w.kept. w.backup is empty when the folder took no new file, because keepBackup
  // then returns before making a version.
  return {" Saving failed: " + problem +
              ", and putting back the old bytes failed too." + w.words,
          !w.backup.empty() ? w.backup
                            : " No copy of its previous version could be "
                              "kept in its folder.",
          w.lost, w.pressKey};
}

// A backup that could not be made, or a save-back stopped after it was.
Said backupFailed(const Result& r, const ScreenPieces& w,
                  const std::string& disk) {
  // versions::keep can throw after the version was made (kept.made); the name is then given, so
  // that the user can find it.
  if (r.backupKept)
    return {{" Nothing was saved: its previous version was kept as " +
                 r.backupFile + ", but then: " + r.problem + ".",
             w.words, w.kept, w.pressKey},
            "nothing was saved: its previous bytes were kept as " +
                r.backupFile + ", but then: " + r.problem + "." + disk};
  // No name was reached, as when the second look at the save throws before versions::keep is
  // called.
  if (r.backupFile.empty())
    return {{" Nothing was saved: no backup of " + w.name +
                 " can be made: " + r.problem + ".",
             w.words, w.kept, w.pressKey},
            "nothing was saved: no backup of " + w.name +
                " can be made: " + r.problem + "." + disk};
  return {{" Nothing was saved: the backup " + r.backupFile +
               " cannot be made: " + r.problem + ".",
           w.words, w.kept, w.pressKey},
          "nothing was saved: the backup " + r.backupFile +
              " cannot be made: " + r.problem + "." + disk};
}

// The table: every outcome, and no default, so that a new one is not
// forgotten here.
Said said(const Result& r, const ScreenPieces& w) {
  const std::string& name = w.name;
  // Empty words must not leave a stray space at the end of the command line's error; otherwise the
  // space parts them from the sentence before.
  const std::string disk = r.onDisk.words.empty() ? "" : " " + r.onDisk.words;
  switch (r.outcome) {
    case SaveOutcome::Going:
    case SaveOutcome::Saved:
      return {};
    case SaveOutcome::Unchanged:  // ends as a save that wrote: unsaid
      // Run::go returns before readBack for this outcome, so onDisk.words is empty and there is
      // nothing to append.
      return {{}, name + " already holds these bytes; it has not been written"};
    // The new file is already the save here, so this row ends the session with its own key prompt
    // in place of w.pressKey.
    case SaveOutcome::SavedUnsynced:
      return {
          {" " + name + " has been saved, but the sync of its folder failed: " +
               r.problem + ".",
           w.words +
               " A power cut now could still bring back the previous one.",
           " Press any key to end."},
          name + " has been saved, but the sync of its folder failed (" +
              r.problem +
              "): a power cut now could still bring back the previous "
              "one"};
    // r.problem is the refusal from versions::linkRefusal, without an operation in brackets as
    // problemOf would add.
    case SaveOutcome::ForeignLink:
      return {{" Nothing was saved: " + r.problem + ".", w.lost, w.pressKey},
              "nothing was saved: " + r.problem};
    // Run::changedElsewhere sets no problem, so none is quoted. A save deleted meanwhile ends here
    // too, and w.words then says it is no longer in the folder.
    case SaveOutcome::ChangedElsewhere:
      return {{" Nothing was saved: " + name +
                   " has been changed by another program since it was opened "
                   "(is the game running?).",
               w.words,
               " This session can no longer save it: that would undo those "
               "changes.",
               w.pressKey},
              "nothing was saved: " + name +
                  " has been changed by another program while the command ran "
                  "(is the game running?); it has not been overwritten"};
    case SaveOutcome::Unreadable:
      return {{" Nothing was saved: " + name +
                   " cannot be read to check it: " + r.problem + ".",
               w.words, w.kept, w.pressKey},
              "nothing was saved: " + name +
                  " cannot be read to check it: " + r.problem + "." + disk};
    case SaveOutcome::BackupFailed:
      return backupFailed(r, w, disk);
    // Reached before the backup or after it: if replace() fails, the previous bytes are already a
    // version, and the words read back also count the versions.
    case SaveOutcome::NotWritten:
      return {{" Nothing was saved: the new version of " + name +
                   " cannot be written: " + r.problem + ".",
               w.words, w.kept, w.pressKey},
              "nothing was saved: the new version of " + name +
                  " cannot be written: " + r.problem + "." + disk};
    // r.problem is the bare reason here, so it can stand in brackets without a second pair inside.
    case SaveOutcome::InPlaceNeeded:
      return {{" Nothing was saved." + w.words, w.kept, w.pressKey},
              "nothing was saved: " + whyOnlyInPlace(r) + " (" + r.problem +
                  "), and the command line never writes a save in place." +
                  disk};
    case SaveOutcome::InPlaceFailed:  // the command line never writes in place
      return {
          inPlaceFailedLines(w, r.problem, r.onDisk.what),
          "writing " + name + " in place failed: " + r.problem + "." + disk};
  }
  // Reached only by a value that matches no enumerator; the function must still return something.
  return {};
}

}  // namespace

ScreenPieces screenPieces(const Result& result, const std::string& name,
                          const std::string& goingBack) {
  ScreenPieces w;
  w.name = name;
  w.pressKey = " Press any key to go back to " + goingBack + ".";
  w.kept =
      " Your changes are still in the editor: save again, or quit without "
      "saving.";
  w.lost =
      " Your changes are still in the editor, but this session cannot save "
      "them.";
  // Left empty rather than worded when no version was kept, because inPlaceFailedLines tests it to
  // choose its own sentence.
  w.backup = result.backupKept
                 ? " Its previous version is kept in " + result.backupFile + "."
                 : "";
  // The space serves as margin when the words stand as a line and as separator when they follow
  // other text; it is there even if the words are empty.
  w.words = " " + result.onDisk.words;
  return w;
}

std::vector<std::string> screenLines(const Result& result,
                                     const std::string& name,
                                     const std::string& goingBack) {
  return said(result, screenPieces(result, name, goingBack)).screen;
}

std::string commandLineWords(const Result& result, const std::string& name) {
  // The empty goingBack only spoils pressKey, which no command line text uses.
  return said(result, screenPieces(result, name, "")).line;
}

}  // namespace qm::saveback
