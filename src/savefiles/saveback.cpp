// Writing the working copy back over the save, in place: the same file, the
// same length, under the lock taken when the save was opened.
//
// A rollback journal makes it safe against a kill or a power cut at any
// instant: the original bytes go first to a journal beside the save, which
// reaches the disk (with the folder's entry for it) before the first byte of
// the save is touched. Then the save is written, synced and read back from
// the disk, and only then is the journal deleted. A journal still there at
// the next start means the save may be torn: RecoverSaves puts the original
// back. When anything fails while the program runs, the original is put
// back at once, and what the user is told comes from what the save on disk
// then holds.
#include <cerrno>
#include <string>
#include <vector>

#include "driver/editor.h"
#include "savefiles/journal.h"

namespace qm {

namespace {

constexpr int kRestoreAttempts = 3;

// Reads the whole save and compares it with `expected`.
bool holds(Stream& save, const std::vector<uint8_t>& expected) {
  if (save.length() != static_cast<long>(expected.size())) return false;
  save.seek(0);
  std::vector<uint8_t> now(expected.size());
  if (!now.empty()) save.get(now.data(), now.size());
  return now == expected;
}

void writeAll(Stream& save, const std::vector<uint8_t>& bytes) {
  save.seek(0);
  if (!bytes.empty()) save.put(bytes.data(), bytes.size());
  save.sync();
}

std::string why(const StreamError& e) {
  return e.reason() + " (" + opName(e.op) + ")";
}

// What the save on disk holds, read back after a failure.
enum class OnDisk { Original, Edited, Neither, Unreadable };

OnDisk onDisk(Stream& save, const std::vector<uint8_t>& original,
              const std::vector<uint8_t>& edited) {
  try {
    if (holds(save, original)) return OnDisk::Original;
    if (holds(save, edited)) return OnDisk::Edited;
    return OnDisk::Neither;
  } catch (const StreamError&) {
    return OnDisk::Unreadable;
  }
}

bool readOnlyFolder(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

}  // namespace

void Editor::SaveBack() {
  SaveFailed = 1;
  // Back to the roster after a failure: later writes are the editors'.
  struct Editing {
    Editor& e;
    ~Editing() {
      if (e.SaveFailed != 0) e.files.phase = Phase::Editing;
    }
  } editing{*this};
  const std::string name = gamefile->name();
  const std::string journal = journalName(name);
  const std::string back =
      QuitFromPrestige != 0 ? "the prestige panel" : "the roster";
  const std::string pressKey = " Press any key to go back to " + back + ".";
  const std::string kept =
      " Your changes are still in the editor: save again, or quit without "
      "saving.";
  const std::string lost =
      " Your changes are still in the editor, but this session cannot save "
      "them.";
  auto tell = [&](const std::vector<std::string>& lines) {
    MessageLines = lines;
    ShowMessage();
    DismissMessage();
  };
  StreamPtr j;  // the journal, once made
  // Closes and deletes the journal, the folder's entry on the disk too;
  // false when that fails.
  auto deleteJournal = [&] {
    try {
      j.reset();
      files.remove(journal);
      files.syncFolder();
      return true;
    } catch (const StreamError&) {
      return false;
    }
  };

  if (SaveDamaged != 0) {
    tell({" Nothing was saved: the last save left " + name +
              " neither as it was nor with your edits.",
          " Its original is kept in " + journal +
              "; the next start puts it back.",
          lost, " Quit without saving, then start Quartermaster again.",
          pressKey});
    return;
  }

  files.phase = Phase::Reading;
  std::vector<uint8_t> edited(FileLength);
  try {
    tempfile->seek(0);
    if (FileLength > 0) tempfile->get(edited.data(), edited.size());
    position = FileLength;
  } catch (const StreamError& e) {
    // The editor keeps what the working copy holds after each value written
    // into it: the edits can still be saved from there.
    if (WorkingCopyKept.empty() || WorkingCopyKept.size() != FileLength) {
      tell({" Nothing was saved: the working copy cannot be read: " + why(e) +
                ".",
            " " + name + " has not been changed.", kept, "", pressKey});
      return;
    }
    edited = WorkingCopyKept;
    position = FileLength;
  }

  files.phase = Phase::Check;
  try {
    // A save deleted, or replaced by another file renamed over it, would
    // take the edits with it unseen: it counts as changed.
    if (SaveChangedElsewhere != 0 || !gamefile->stillNamed() ||
        !holds(*gamefile, OriginalSave)) {
      SaveChangedElsewhere = 1;
      tell({" Nothing was saved: " + name +
                " has been changed by another program since",
            " it was opened (is the game running?). It has not been "
            "overwritten.",
            " This session can no longer save it: that would undo those "
            "changes.",
            " Quit without saving, then open it again to edit it.", pressKey});
      return;
    }
  } catch (const StreamError& e) {
    tell({" Nothing was saved: " + name + " cannot be read back: " + why(e) +
              ".",
          " It has not been changed.", kept, "", pressKey});
    return;
  }

  // The journal: the original bytes, on the disk before the save is touched.
  files.phase = Phase::Journal;
  try {
    j = files.create(journal);
    const std::vector<uint8_t> bytes = encodeJournal(name, OriginalSave);
    j->put(bytes.data(), bytes.size());
    j->sync();
    files.syncFolder();
  } catch (const StreamError& e) {
    const bool made = j != nullptr;
    const bool gone = !made || deleteJournal();
    if (!made && e.op == FileOp::Create && readOnlyFolder(e.error)) {
      MessageLines = {
          " " + name +
              " can be written, but its folder does not let the "
              "journal " +
              journal + " be made (" + e.reason() + ").",
          " The journal keeps the original safe while the save is written: "
          "without it, a crash or power cut then could leave " +
              name + " torn.",
          " Save without the journal? (y/n)"};
      ShowMessage();
      AskOnMessage();
      const auto answer = static_cast<uint16_t>(MessageChoice);
      if (answer == key::N || answer == key::n) {
        tell({" Nothing was saved: " + name + " has not been changed.", kept,
              "", pressKey});
        return;
      }
    } else {
      std::vector<std::string> lines = {
          " Nothing was saved: the journal " + journal +
              " cannot be written: " + why(e) + ".",
          " " + name + " has not been changed."};
      if (e.op == FileOp::Create && e.error == EEXIST)
        lines.push_back(
            " It was left by an earlier save; start Quartermaster "
            "again to put that right.");
      else if (!gone)
        lines.push_back(
            " The journal cannot be deleted either; the next "
            "start of Quartermaster deletes it.");
      else
        lines.push_back(kept);
      lines.push_back(pressKey);
      tell(lines);
      return;
    }
  }

  std::string problem;
  bool ok = false;
  try {
    files.phase = Phase::Write;
    gamefile->seek(0);
    if (!edited.empty()) gamefile->put(edited.data(), edited.size());
    files.phase = Phase::Sync;
    gamefile->sync();
    files.phase = Phase::ReadBack;
    ok = holds(*gamefile, edited);
    if (!ok) problem = "it did not read back as written";
  } catch (const StreamError& e) {
    problem = why(e);
  }

  if (ok) {
    files.phase = Phase::JournalDelete;
    if (!j) {
      SaveFailed = 0;
      return;
    }
    try {
      files.remove(journal);
      // Should the folder's sync fail, a power cut could bring the whole
      // journal back, and the next start would put back the original: one
      // of the two states a save can be left in, never a torn one.
      try {
        files.syncFolder();
      } catch (const StreamError&) {
      }
      SaveFailed = 0;
      return;
    } catch (const StreamError& e) {
      // A whole journal left behind would undo the save at the next start.
      // Spoilt, it is one the next start only deletes.
      try {
        j->seek(0);
        const uint8_t spoilt[8] = {};
        j->put(spoilt, sizeof spoilt);
        j->sync();
        SaveFailed = 0;
        tell({" " + name + " has been saved, but its journal " + journal +
                  " cannot be deleted: " + why(e) + ".",
              " The next start of Quartermaster in this folder deletes it.", "",
              " Press any key to end."});
        return;
      } catch (const StreamError&) {
        problem = "its journal cannot be deleted: " + why(e);
      }
    }
  }

  // A failure that passes (a moment's input/output error) must not leave
  // the save half written: putting the original back is tried again.
  files.phase = Phase::Restore;
  for (int attempt = 0; attempt < kRestoreAttempts; ++attempt) {
    try {
      writeAll(*gamefile, OriginalSave);
      if (holds(*gamefile, OriginalSave)) break;
    } catch (const StreamError&) {
    }
  }
  const OnDisk now = onDisk(*gamefile, OriginalSave, edited);

  // With the save whole again, the journal has done its work.
  bool journalGone = !j;
  if (j && (now == OnDisk::Original || now == OnDisk::Edited)) {
    files.phase = Phase::JournalDelete;
    journalGone = deleteJournal();
  }
  const std::string leftover =
      journalGone ? ""
                  : " Its journal " + journal +
                        " cannot be deleted; the next start deletes it.";

  if (now == OnDisk::Original) {
    std::vector<std::string> lines = {
        " Saving failed: " + problem + ".",
        " " + name + " has been put back exactly as it was."};
    if (journalGone) {
      lines.push_back(kept);
      lines.push_back("");
    } else {
      lines.push_back(leftover);
      lines.push_back(lost);
    }
    lines.push_back(pressKey);
    tell(lines);
  } else if (now == OnDisk::Edited) {
    // The save holds the edits after all: they are what it now holds, and
    // what a later save-back checks it against.
    OriginalSave = edited;
    tell({" Saving reported a failure: " + problem + ",",
          " and putting back the original failed, but " + name +
              " holds your edits, read back from the disk.",
          journalGone ? " To be sure they are kept, save again, or quit "
                        "without saving."
                      : leftover,
          "", pressKey});
  } else {
    SaveDamaged = 1;
    std::string where = j ? " Its original is kept in " + journal +
                                "; the next start puts it back."
                          : " No copy of its original was kept on the disk.";
    tell({" Saving failed: " + problem + ",",
          " and putting back the original bytes failed too: " + name +
              " may be damaged.",
          where, lost, pressKey});
  }
}

// Every journal in the folder, before the slot menu is drawn: each tells of
// a save-back that was cut short.
void Editor::RecoverSaves() {
  files.phase = Phase::Recovery;
  std::vector<std::string> names;
  try {
    names = files.list();
  } catch (const StreamError&) {
    return;  // the slot menu says why the folder cannot be read
  }
  for (const std::string& name : names) {
    if (journaledSave(name).empty()) continue;
    JournalFile = name;
    RecoverSave();
  }
  files.phase = Phase::Listing;
}

// The journal JournalFile: whole, it puts the original back; cut short, it
// was never acted on and goes. A save another Quartermaster holds locked is
// in the middle of its own save-back: its journal is left alone.
void Editor::RecoverSave() {
  const std::string& name = JournalFile;
  // Each notice is one row of the menu screen.
  auto note = [&](const std::string& text) { Notices.push_back(text); };
  auto drop = [&] {
    files.remove(name);
    files.syncFolder();
  };
  std::vector<uint8_t> bytes;
  try {
    StreamPtr j = files.open(name, "rb");
    bytes.resize(static_cast<size_t>(j->length()));
    j->seek(0);
    if (!bytes.empty()) j->get(bytes.data(), bytes.size());
  } catch (const StreamError& e) {
    note(" " + name + " cannot be read: " + e.reason() + ".");
    return;
  }
  std::string save;
  std::vector<uint8_t> original;
  if (!decodeJournal(bytes, save, original) || save != journaledSave(name)) {
    try {
      drop();
    } catch (const StreamError& e) {
      note(" " + name + " (unfinished) cannot be deleted: " + e.reason() + ".");
    }
    return;
  }

  const std::string failed = " " + save + ": putting back failed (";
  const std::string kept = "); see " + name + ".";
  StreamPtr s;
  try {
    s = files.open(save, "r+b");
    if (!s->lock()) return;
  } catch (const StreamError& e) {
    note(failed + e.reason() + kept);
    return;
  }
  bool asItWas = false;
  try {
    if (s->length() != static_cast<long>(original.size())) {
      // Saved again since (by the game): the journal's bytes are older than
      // what the file holds now.
      note(" " + save + " changed length since a save was cut short; see " +
           name + ".");
      return;
    }
    asItWas = holds(*s, original);
    if (!asItWas) {
      writeAll(*s, original);
      if (!holds(*s, original)) throw StreamError{FileOp::Read, save, EIO};
    }
  } catch (const StreamError& e) {
    note(failed + e.reason() + kept);
    return;
  }
  try {
    drop();
  } catch (const StreamError& e) {
    // The save is whole; the journal, left, only puts the same bytes back
    // at the next start.
    note(" " + save + " is as it was; cannot delete " + name + ": " +
         e.reason() + ".");
    return;
  }
  if (asItWas)
    note(" A save of " + save +
         " was cut short before changing it: it is as it was.");
  else
    note(" " + save +
         " was put back exactly as it was before a save that was cut short.");
}

}  // namespace qm
