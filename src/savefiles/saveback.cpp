// Writing the new bytes of a save over it, under the lock taken when it was
// opened. The save is never written in place: its whole new version goes to
// a new file in the save's own folder, which reaches the disk before it is
// swapped with the save in one step (renamed over it where the system
// cannot swap); then the folder's entries reach the disk. So at every
// instant, after a kill or a power cut alike, the save's name leads to the
// whole old save or to the whole new one, for any reader (the game, the
// command line, a second editor). Once the new version is whole on the
// disk, and before the save is replaced, the old bytes are kept as the
// save's newest version beside it (savefiles/versions.h): the old file
// itself, given the version's name, where the file system allows a file a
// second name, or a synced copy where it does not; every earlier version
// stays. A save-back that never gets as far as the versions (the new
// version could not be written) leaves them as they were; one of the very
// bytes the save holds writes nothing.
//
// A save that is a symbolic link (of this user's or root's; no other is
// followed) is replaced where the link leads, in that file's folder, and
// stays a link; its versions are kept there. A save with other names (hard
// links) is replaced under its own name only: its other names keep the old
// bytes, as the newest version does.
//
// Only where rename cannot serve (a folder that does not let a new file be
// made, a save whose owner and group a new file cannot be given) is the save
// written in place, and only once the user has said so (InPlaceAllowed).
#include <cerrno>
#include <string>
#include <vector>

#include "driver/editor.h"
#include "savefiles/names.h"
#include "savefiles/platform.h"
#include "savefiles/versions.h"

namespace qm {

namespace {

constexpr int kRestoreAttempts = 3;

// Reads the whole file and compares it with `expected`.
bool holds(Stream& file, const std::vector<uint8_t>& expected) {
  if (file.length() != static_cast<long>(expected.size())) return false;
  file.seek(0);
  std::vector<uint8_t> now(expected.size());
  if (!now.empty()) file.get(now.data(), now.size());
  return now == expected;
}

// The save is still the file opened under the name it leads to, holding
// what it held then.
bool unchanged(Stream& save, const std::string& target,
               const std::vector<uint8_t>& original) {
  return save.named(target) && holds(save, original);
}

void writeAll(Stream& file, const std::vector<uint8_t>& bytes) {
  file.seek(0);
  if (!bytes.empty()) file.put(bytes.data(), bytes.size());
  file.sync();
}

// The save-back's own write: the bytes from the start of the file, synced,
// then read back from the disk (each its own phase). Whether the file holds
// them.
bool writeAndReadBack(Files& files, Stream& file,
                      const std::vector<uint8_t>& bytes) {
  files.phase = Phase::Write;
  file.seek(0);
  if (!bytes.empty()) file.put(bytes.data(), bytes.size());
  files.phase = Phase::Sync;
  file.sync();
  files.phase = Phase::ReadBack;
  return holds(file, bytes);
}

std::string why(const StreamError& e) {
  return e.reason() + " (" + opName(e.op) + ")";
}

// The folder does not let a file be made in it.
bool folderClosed(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

// How many versions of a save there are after a save-back stopped once it
// had reached them, read from the disk (none is ever lost on the way).
std::string versionsWords(Files& files, const std::string& target,
                          const FileSystem::Status& save) {
  try {
    size_t kept = 0;
    for (const versions::Version& v :
         versions::list(files, versions::siteOf(files, target), save.owner))
      if (v.trusted) ++kept;
    if (kept == 0) return "It has no version kept.";
    if (kept == 1) return "Its one version is kept.";
    return "Its " + std::to_string(kept) + " versions are kept.";
  } catch (const StreamError& e) {
    return "Its versions cannot be listed: " + e.reason() + ".";
  }
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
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
      SaveProblem = why(e);
      ReadSaveBack();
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
  if (SaveResult == SaveOutcome::Saved) {
    SaveFailed = 0;
    return;
  }
  // Saved, but not known to be safe on the disk, or nothing to write since
  // the save already holds the edits (its versions untouched): said, then
  // the end.
  if (SaveResult == SaveOutcome::SavedUnsynced ||
      SaveResult == SaveOutcome::Unchanged)
    SaveFailed = 0;
  report();
}

// The save-back's steps in order; each one does nothing once an earlier one
// has stopped it (SaveResult no longer Going). A new file that was not
// renamed over the save is deleted again; after anything but success, what
// the save on disk holds is read back.
void Editor::WriteSave() {
  SaveResult = SaveOutcome::Going;
  SaveInPlaceWhy = InPlaceWhy::None;
  SaveOnDisk = OnDisk::Unknown;
  SaveOnDiskWords.clear();
  SaveProblem.clear();
  BackupKept = 0;
  FolderSynced = 0;
  NewSave.reset();
  NewSaveName.clear();
  if (!gamefile) {
    // Not opened by the caller: slot FileEdited's save is opened and
    // locked here, before anything is read.
    files.phase = Phase::Opening;
    try {
      gamefile = files.open(SlotFile[FileEdited], "r+b");
      if (!gamefile->lock()) {
        gamefile.reset();
        SaveResult = SaveOutcome::Locked;
        return;
      }
    } catch (const StreamError& e) {
      gamefile.reset();
      SaveProblem = why(e);
      SaveOnDisk = OnDisk::Unreadable;
      SaveOnDiskWords =
          SlotFile[FileEdited] + " cannot be opened: " + SaveProblem + ".";
      SaveResult = SaveOutcome::Unreadable;
      return;
    }
  }
  BackupFile = backupName(gamefile->name());

  CheckSaveUnchanged();
  // The same bytes: nothing is written, and every version stays.
  if (SaveResult == SaveOutcome::Going && SaveBytes == OriginalSave) {
    SaveResult = SaveOutcome::Unchanged;
    return;
  }
  PrepareNewSave();
  if (SaveInPlaceWhy != InPlaceWhy::None) {
    // Written in place, the save itself changes: its backup comes first.
    KeepBackup();
    WriteSaveInPlace();
  } else {
    // The new version is whole on the disk before the backup is kept, so a
    // save-back that fails to write it leaves the previous backup as it was.
    WriteNewSave();
    KeepBackup();
    ReplaceSave();
    SyncSaveFolder();
  }
  if (!NewSaveName.empty()) {
    // Never renamed over the save: only litter now.
    NewSave.reset();
    try {
      files.remove(NewSaveName);
    } catch (const StreamError&) {
      // The next start removes it.
    }
    NewSaveName.clear();
  }
  NewSave.reset();
  if (SaveResult != SaveOutcome::Saved) ReadSaveBack();
  // What the save holds now, and what a later save-back checks it against;
  // the oldest versions beyond those kept dropped.
  if (SaveResult == SaveOutcome::Saved ||
      SaveResult == SaveOutcome::SavedUnsynced) {
    OriginalSave = SaveBytes;
    if (BackupKept != 0)
      versions::prune(files, versions::siteOf(files, SaveTarget),
                      SaveStatus.owner, versions::keptCount(), SaveBytes);
  }
  if (SaveResult == SaveOutcome::InPlaceFailed) {
    // The edits are what the save holds after all, and what a later
    // save-back checks it against; a save that is neither can no longer be
    // checked, and this session does not write it again.
    if (SaveOnDisk == OnDisk::New) OriginalSave = SaveBytes;
    if (SaveOnDisk != OnDisk::New && SaveOnDisk != OnDisk::Original)
      SaveDamaged = 1;
  }
}

// The save must still be the file that was opened, under its name, holding
// what it held then: a save deleted, changed, or replaced by another file
// renamed over it would take the edits with it unseen.
void Editor::CheckSaveUnchanged() {
  files.phase = Phase::Check;
  try {
    // A link another user planted could lead the save-back, and the
    // versions it keeps beside the file it leads to, anywhere.
    if (const std::string refusal =
            versions::linkRefusal(files, gamefile->name());
        !refusal.empty()) {
      SaveProblem = refusal;
      SaveResult = SaveOutcome::ForeignLink;
      return;
    }
    if (SaveChangedElsewhere == 0 && gamefile->stillNamed()) {
      SaveTarget = files.resolve(gamefile->name());
      if (gamefile->named(SaveTarget) && holds(*gamefile, OriginalSave)) {
        SaveStatus = gamefile->status();
        SaveFolder = folderOf(SaveTarget);
        // The versions are kept beside the file the name leads to, never
        // in the folder of a link to it, which may have other rights.
        if (files.lookAt(gamefile->name()).type == FileSystem::Type::Link)
          BackupFile = versions::siteOf(files, SaveTarget).newest();
        return;
      }
    }
    SaveChangedElsewhere = 1;
    SaveResult = SaveOutcome::ChangedElsewhere;
  } catch (const StreamError& e) {
    SaveProblem = why(e);
    SaveResult = SaveOutcome::Unreadable;
  }
}

// The new file beside the file the save's name leads to: made there (never
// through a link, never over anything), locked at once, given the save's
// owner and group when they differ, then its permission bits. Where the
// folder refuses a new file, or the owner cannot be given, only writing in
// place can save (SaveInPlaceWhy).
void Editor::PrepareNewSave() {
  if (SaveResult != SaveOutcome::Going) return;
  files.phase = Phase::Prepare;
  auto inPlace = [&](InPlaceWhy reason, const StreamError& e) {
    SaveInPlaceWhy = reason;
    SaveProblem = e.reason();
    if (InPlaceAllowed == 0) SaveResult = SaveOutcome::InPlaceNeeded;
  };
  const std::string name = SaveFolder + "/" + newFileName(baseOf(SaveTarget));
  try {
    NewSave = files.create(name);
  } catch (const StreamError& e) {
    if (e.op == FileOp::Create && folderClosed(e.error)) {
      inPlace(InPlaceWhy::Folder, e);
    } else {
      SaveProblem = why(e);
      SaveResult = SaveOutcome::NotWritten;
    }
    return;
  }
  NewSaveName = name;
  try {
    // Locked from the start: a second Quartermaster starting meanwhile
    // never takes it for litter, and once it is the save, the lock is the
    // save's.
    if (!NewSave->lock()) throw StreamError{FileOp::Lock, name, EAGAIN};
    // A file system without modes or owners (FAT) gives the new file what
    // it can hold, as it gave the save.
    if (!versions::giveOwnerAndMode(*NewSave, SaveStatus)) {
      NewSave.reset();
      files.remove(NewSaveName);
      NewSaveName.clear();
      inPlace(InPlaceWhy::Owner,
              StreamError{FileOp::Owner, gamefile->name(), EPERM});
      return;
    }
  } catch (const StreamError& e) {
    SaveProblem = why(e);
    SaveResult = SaveOutcome::NotWritten;
  }
}

// The backup: the bytes the save holds now kept as its newest version
// (savefiles/versions.h), on the disk before the save is touched; every
// earlier version stays. Bytes the newest version already holds are not
// kept twice. A version that cannot be kept stops the save-back. Where the
// folder takes no new file at all, there can be none: the question to
// write in place says so.
void Editor::KeepBackup() {
  if (SaveResult != SaveOutcome::Going) return;
  if (SaveInPlaceWhy == InPlaceWhy::Folder) return;
  files.phase = Phase::Backup;
  // Written in place, the save's own file changes: its version must be a
  // copy.
  const bool ownFile = SaveInPlaceWhy == InPlaceWhy::None;
  try {
    // Writing the new version took time: the save is looked at again, so
    // that a save changed meanwhile is not kept as a version of it.
    if (ownFile && !unchanged(*gamefile, SaveTarget, OriginalSave)) {
      SaveChangedElsewhere = 1;
      SaveResult = SaveOutcome::ChangedElsewhere;
      return;
    }
    versions::keep(files, {versions::siteOf(files, SaveTarget), *gamefile,
                           SaveTarget, SaveStatus, OriginalSave, ownFile});
    BackupKept = 1;
  } catch (const StreamError& e) {
    SaveProblem = why(e);
    SaveResult = SaveOutcome::BackupFailed;
  }
}

// The whole new version into the new file, synced, and read back from the
// disk.
void Editor::WriteNewSave() {
  if (SaveResult != SaveOutcome::Going) return;
  try {
    if (writeAndReadBack(files, *NewSave, SaveBytes)) return;
    SaveProblem = "it did not read back as written";
  } catch (const StreamError& e) {
    SaveProblem = why(e);
  }
  SaveResult = SaveOutcome::NotWritten;
}

// The new file renamed over the file the save's name leads to. Just before,
// one last look: the save is still the file opened, as it was, and the new
// file is still the one written. From here on the new file is the save,
// held open and locked.
void Editor::ReplaceSave() {
  if (SaveResult != SaveOutcome::Going) return;
  files.phase = Phase::Replace;
  try {
    if (!unchanged(*gamefile, SaveTarget, OriginalSave)) {
      SaveChangedElsewhere = 1;
      SaveResult = SaveOutcome::ChangedElsewhere;
      return;
    }
    if (!NewSave->named(NewSaveName))
      throw StreamError{FileOp::Rename, NewSaveName, ENOENT};
    // Swapped in one step, then what was swapped out looked at: a file
    // renamed over the save since the look above is swapped back, never
    // lost. Where the system cannot swap (built without renameat2's
    // exchange, or a file system that refuses it), a rename: a file renamed
    // over the save in that gap is replaced.
    if (files.exchange(NewSaveName, SaveTarget)) {
      if (!gamefile->named(NewSaveName)) {
        files.exchange(NewSaveName, SaveTarget);
        SaveChangedElsewhere = 1;
        SaveResult = SaveOutcome::ChangedElsewhere;
        return;
      }
      // The old save's name, now only litter (its bytes are the newest
      // version).
      try {
        files.remove(NewSaveName);
      } catch (const StreamError&) {
        // The next start removes it.
      }
    } else {
      files.rename(NewSaveName, SaveTarget);
    }
  } catch (const StreamError& e) {
    SaveProblem = why(e);
    SaveResult = SaveOutcome::NotWritten;
    return;
  }
  NewSaveName.clear();
  NewSave->rename(gamefile->name());
  gamefile = std::move(NewSave);
}

// The folder's entries on the disk: until then a power cut could still
// bring back the old save, whole.
void Editor::SyncSaveFolder() {
  if (SaveResult != SaveOutcome::Going) return;
  files.phase = Phase::FolderSync;
  try {
    files.syncFolder(SaveFolder);
    FolderSynced = 1;
  } catch (const StreamError& e) {
    if (!platform::folderSyncRefused(e.error)) {
      SaveProblem = why(e);
      SaveResult = SaveOutcome::SavedUnsynced;
      return;
    }
  }
  SaveResult = SaveOutcome::Saved;
}

// Written in place, on the user's word: the same file, synced and read
// back. After a failure the old bytes are put back (tried again, since a
// failure may pass).
void Editor::WriteSaveInPlace() {
  if (SaveResult != SaveOutcome::Going) return;
  if (SaveBytes.size() != OriginalSave.size()) {
    // Written in place, a save never changes length.
    SaveProblem = "the new version is of another length";
    SaveResult = SaveOutcome::NotWritten;
    return;
  }
  try {
    if (writeAndReadBack(files, *gamefile, SaveBytes)) {
      FolderSynced = 1;  // no entry of the folder changed
      SaveResult = SaveOutcome::Saved;
      return;
    }
    SaveProblem = "it did not read back as written";
  } catch (const StreamError& e) {
    SaveProblem = why(e);
  }
  files.phase = Phase::Restore;
  for (int attempt = 0; attempt < kRestoreAttempts; ++attempt) {
    try {
      writeAll(*gamefile, OriginalSave);
      if (holds(*gamefile, OriginalSave)) break;
    } catch (const StreamError&) {
    }
  }
  SaveResult = SaveOutcome::InPlaceFailed;
}

// What the save's name leads to now, read from the disk and compared with
// what it held when opened and with the new bytes.
void Editor::ReadSaveBack() {
  files.phase = Phase::Report;
  const std::string& name = gamefile->name();
  try {
    // The file held is read where the name still leads to it: closing a
    // second descriptor of it would let a process's lock go (classic
    // fcntl locks, docs/ARCHITECTURE.md).
    StreamPtr other;
    if (!gamefile->stillNamed()) other = files.open(name, "rb");
    Stream& now = other ? *other : *gamefile;
    if (holds(now, OriginalSave)) {
      SaveOnDisk = OnDisk::Original;
      SaveOnDiskWords = name + " is as it was, read back from the disk.";
    } else if (holds(now, SaveBytes)) {
      SaveOnDisk = OnDisk::New;
      SaveOnDiskWords = name + " holds your edits, read back from the disk.";
    } else {
      SaveOnDisk = OnDisk::Neither;
      SaveOnDiskWords = name +
                        " holds neither its old bytes nor your edits (read "
                        "back from the disk).";
    }
  } catch (const StreamError& e) {
    if (e.op == FileOp::Open && e.error == ENOENT) {
      SaveOnDisk = OnDisk::Missing;
      SaveOnDiskWords = name + " is no longer in the folder.";
    } else {
      SaveOnDisk = OnDisk::Unreadable;
      SaveOnDiskWords = name + " cannot be read back: " + why(e) + ".";
    }
  }
  // A save-back that stopped once it had reached the versions says what
  // they hold.
  if (SaveResult == SaveOutcome::BackupFailed || BackupKept != 0)
    SaveOnDiskWords += " " + versionsWords(files, SaveTarget, SaveStatus);
}

}  // namespace qm
