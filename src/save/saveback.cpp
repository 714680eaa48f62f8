// Writing the new bytes of a save over it, under the lock taken when it was
// opened. The save is never written in place: its whole new version goes to
// a new file in the save's own folder, which reaches the disk before it is
// swapped with the save in one step (renamed over it where the system
// cannot swap); then the folder's entries reach the disk. So at every
// instant, after a kill or a power cut alike, the save's name leads to the
// whole old save or to the whole new one, for any reader (the game, the
// command line, a second editor). Once the new version is whole on the
// disk, and before the save is replaced, the old bytes are kept as the
// save's newest version beside it (save/versions.h): a synced copy
// under a number nothing else has, never a second name of the save's file
// (which the game's next write into the save would change too); every
// earlier version stays as it was. A save-back that never gets as far as the
// versions (the new version could not be written) leaves them as they were; one
// of the very bytes the save holds writes nothing.
//
// A save that is a symbolic link (of this user's or root's; no other is
// followed) is replaced where the link leads, in that file's folder, and
// stays a link; its versions are kept there. A save with other names (hard
// links) is replaced under its own name only: its other names keep the old
// bytes, as the newest version does.
//
// Only where rename cannot serve (a folder that does not let a new file be
// made, a save whose owner and group a new file cannot be given) is the save
// written in place, and only once the user has said so (inPlaceAllowed).
#include "save/saveback.h"

#include <cerrno>
#include <string>
#include <vector>

#include "save/names.h"
#include "save/platform.h"
#include "save/versions.h"

namespace qm::saveback {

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
  files.enter(Phase::Write);
  file.seek(0);
  if (!bytes.empty()) file.put(bytes.data(), bytes.size());
  files.enter(Phase::Sync);
  file.sync();
  files.enter(Phase::ReadBack);
  return holds(file, bytes);
}

// The folder does not let a file be made in it.
bool folderClosed(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

// One save-back: the steps below, each a member that does nothing once an
// earlier one has stopped it (the outcome no longer Going).
class Run {
 public:
  Run(Files& files, StreamPtr& save, const Request& request)
      : files_(files), save_(save), in_(request) {}
  Result go();

 private:
  void checkUnchanged();
  void prepareNewFile();
  void keepBackup();
  void writeNewFile();
  void replace();
  void syncFolder();
  void writeInPlace();
  void dropNewFile();
  void changedElsewhere() {
    r_.changedElsewhere = true;
    r_.outcome = SaveOutcome::ChangedElsewhere;
  }
  bool going() const { return r_.outcome == SaveOutcome::Going; }

  Files& files_;
  StreamPtr& save_;
  const Request& in_;
  Result r_;
  std::string folder_;  // the target's folder
  StreamPtr new_;       // the new file, and its name while it is not the save
  std::string newName_;
};

Result Run::go() {
  checkUnchanged();
  // The same bytes: nothing is written, and every version stays.
  if (going() && in_.bytes == in_.expected) {
    r_.outcome = SaveOutcome::Unchanged;
    return std::move(r_);
  }
  prepareNewFile();
  if (r_.inPlaceWhy != InPlaceWhy::None) {
    // Written in place, the save itself changes: its backup comes first.
    keepBackup();
    writeInPlace();
  } else {
    // The new version is whole on the disk before the backup is kept, so a
    // save-back that fails to write it leaves the previous backup as it was.
    writeNewFile();
    keepBackup();
    replace();
    syncFolder();
  }
  dropNewFile();
  if (r_.outcome != SaveOutcome::Saved) {
    r_.onDisk = readBack(files_, *save_, in_.expected, in_.bytes);
    // A save-back that stopped once it had reached the versions says what
    // they hold.
    if (r_.outcome == SaveOutcome::BackupFailed || r_.backupKept)
      r_.onDisk.words += " " + versionsWords(files_, r_.target, r_.status);
  }
  // The oldest versions beyond those kept dropped.
  if ((r_.outcome == SaveOutcome::Saved ||
       r_.outcome == SaveOutcome::SavedUnsynced) &&
      r_.backupKept)
    versions::prune(files_, {versions::siteOf(files_, r_.target),
                             r_.status.owner, in_.keptCount, in_.bytes});
  return std::move(r_);
}

// A new file never renamed over the save is only litter now.
void Run::dropNewFile() {
  if (!newName_.empty()) {
    new_.reset();
    try {
      files_.remove(newName_);
    } catch (const StreamError&) {
      // The next start removes it.
    }
    newName_.clear();
  }
  new_.reset();
}

// The save must still be the file that was opened, under its name, holding
// what it held then: a save deleted, changed, or replaced by another file
// renamed over it would take the edits with it unseen.
void Run::checkUnchanged() {
  files_.enter(Phase::Check);
  try {
    // A link another user planted could lead the save-back, and the
    // versions it keeps beside the file it leads to, anywhere.
    if (const std::string refusal =
            versions::linkRefusal(files_, save_->name());
        !refusal.empty()) {
      r_.problem = refusal;
      r_.outcome = SaveOutcome::ForeignLink;
      return;
    }
    if (!in_.changedBefore && save_->stillNamed()) {
      r_.target = files_.resolve(save_->name());
      if (save_->named(r_.target) && holds(*save_, in_.expected)) {
        r_.status = save_->status();
        folder_ = folderOf(r_.target);
        return;
      }
    }
    changedElsewhere();
  } catch (const StreamError& e) {
    r_.problem = problemOf(e);
    r_.outcome = SaveOutcome::Unreadable;
  }
}

// The new file beside the file the save's name leads to: made there (never
// through a link, never over anything), locked at once, given the save's
// owner and group when they differ, then its permission bits. Where the
// folder refuses a new file, or the owner cannot be given, only writing in
// place can save (inPlaceWhy).
void Run::prepareNewFile() {
  if (!going()) return;
  files_.enter(Phase::Prepare);
  auto inPlace = [&](InPlaceWhy reason, const StreamError& e) {
    r_.inPlaceWhy = reason;
    r_.problem = e.reason();
    if (!in_.inPlaceAllowed) r_.outcome = SaveOutcome::InPlaceNeeded;
  };
  const std::string name = folder_ + "/" + newFileName(baseOf(r_.target));
  try {
    new_ = files_.create(name);
  } catch (const StreamError& e) {
    if (e.op == FileOp::Create && folderClosed(e.error)) {
      inPlace(InPlaceWhy::Folder, e);
    } else {
      r_.problem = problemOf(e);
      r_.outcome = SaveOutcome::NotWritten;
    }
    return;
  }
  newName_ = name;
  try {
    // Locked from the start: a second Quartermaster starting meanwhile
    // never takes it for litter, and once it is the save, the lock is the
    // save's.
    if (!new_->lock()) throw StreamError{FileOp::Lock, name, EAGAIN};
    // A file system without modes or owners (FAT) gives the new file what
    // it can hold, as it gave the save.
    if (!versions::giveOwnerAndMode(*new_, r_.status)) {
      new_.reset();
      files_.remove(newName_);
      newName_.clear();
      inPlace(InPlaceWhy::Owner,
              StreamError{FileOp::Owner, save_->name(), EPERM});
      return;
    }
  } catch (const StreamError& e) {
    r_.problem = problemOf(e);
    r_.outcome = SaveOutcome::NotWritten;
  }
}

// The backup: the bytes the save holds now kept as its newest version
// (save/versions.h), a copy on the disk before the save is touched;
// every earlier version stays as it was. Bytes the newest version already
// holds are not kept twice. A version that cannot be kept stops the
// save-back (one made before a later failure is said to be kept). Where the
// folder takes no new file at all, there can be none: the question to
// write in place says so.
void Run::keepBackup() {
  if (!going()) return;
  if (r_.inPlaceWhy == InPlaceWhy::Folder) return;
  files_.enter(Phase::Backup);
  const versions::Site site = versions::siteOf(files_, r_.target);
  versions::Kept kept;
  try {
    // Writing the new version took time: the save is looked at again, so
    // that a save changed meanwhile is not kept as a version of it.
    if (r_.inPlaceWhy == InPlaceWhy::None &&
        !unchanged(*save_, r_.target, in_.expected)) {
      changedElsewhere();
      return;
    }
    versions::keep(files_, {site, r_.status, in_.expected}, kept);
    r_.backupKept = true;
    r_.backupFile = kept.name;
  } catch (const StreamError& e) {
    r_.backupFile = kept.name;
    r_.backupKept = kept.made;
    r_.problem = problemOf(e);
    r_.outcome = SaveOutcome::BackupFailed;
  }
}

// The whole new version into the new file, synced, and read back from the
// disk.
void Run::writeNewFile() {
  if (!going()) return;
  try {
    if (writeAndReadBack(files_, *new_, in_.bytes)) return;
    r_.problem = "it did not read back as written";
  } catch (const StreamError& e) {
    r_.problem = problemOf(e);
  }
  r_.outcome = SaveOutcome::NotWritten;
}

// The new file renamed over the file the save's name leads to. Just before,
// one last look: the save is still the file opened, as it was, and the new
// file is still the one written. From here on the new file is the save,
// held open and locked.
void Run::replace() {
  if (!going()) return;
  files_.enter(Phase::Replace);
  try {
    if (!unchanged(*save_, r_.target, in_.expected)) {
      changedElsewhere();
      return;
    }
    if (!new_->named(newName_))
      throw StreamError{FileOp::Rename, newName_, ENOENT};
    // Swapped in one step, then what was swapped out looked at: a file
    // renamed over the save since the look above is swapped back, never
    // lost. Where the system cannot swap (built without renameat2's
    // exchange, or a file system that refuses it), a rename: a file renamed
    // over the save in that gap is replaced.
    if (files_.exchange(newName_, r_.target)) {
      if (!save_->named(newName_)) {
        files_.exchange(newName_, r_.target);
        changedElsewhere();
        return;
      }
      // The old save's name, now only litter (its bytes are the newest
      // version).
      try {
        files_.remove(newName_);
      } catch (const StreamError&) {
        // The next start removes it.
      }
    } else {
      files_.rename(newName_, r_.target);
    }
  } catch (const StreamError& e) {
    r_.problem = problemOf(e);
    r_.outcome = SaveOutcome::NotWritten;
    return;
  }
  newName_.clear();
  new_->rename(save_->name());
  save_ = std::move(new_);
}

// The folder's entries on the disk: until then a power cut could still
// bring back the old save, whole.
void Run::syncFolder() {
  if (!going()) return;
  files_.enter(Phase::FolderSync);
  try {
    files_.syncFolder(folder_);
    r_.folderSynced = true;
  } catch (const StreamError& e) {
    if (!platform::folderSyncRefused(e.error)) {
      r_.problem = problemOf(e);
      r_.outcome = SaveOutcome::SavedUnsynced;
      return;
    }
  }
  r_.outcome = SaveOutcome::Saved;
}

// Written in place, on the user's word: the same file, synced and read
// back. After a failure the old bytes are put back (tried again, since a
// failure may pass).
void Run::writeInPlace() {
  if (!going()) return;
  if (in_.bytes.size() != in_.expected.size()) {
    // Written in place, a save never changes length.
    r_.problem = "the new version is of another length";
    r_.outcome = SaveOutcome::NotWritten;
    return;
  }
  try {
    if (writeAndReadBack(files_, *save_, in_.bytes)) {
      r_.folderSynced = true;  // no entry of the folder changed
      r_.outcome = SaveOutcome::Saved;
      return;
    }
    r_.problem = "it did not read back as written";
  } catch (const StreamError& e) {
    r_.problem = problemOf(e);
  }
  files_.enter(Phase::Restore);
  for (int attempt = 0; attempt < kRestoreAttempts; ++attempt) {
    try {
      writeAll(*save_, in_.expected);
      if (holds(*save_, in_.expected)) break;
    } catch (const StreamError&) {
    }
  }
  r_.outcome = SaveOutcome::InPlaceFailed;
}

}  // namespace

Result saveBack(Files& files, StreamPtr& save, const Request& request) {
  return Run(files, save, request).go();
}

OnDiskNow readBack(Files& files, Stream& save,
                   const std::vector<uint8_t>& expected,
                   const std::vector<uint8_t>& bytes) {
  files.enter(Phase::Report);
  const std::string& name = save.name();
  OnDiskNow now;
  try {
    // The file held is read where the name still leads to it: closing a
    // second descriptor of it would let a process's lock go (classic
    // fcntl locks, docs/ARCHITECTURE.md).
    StreamPtr other;
    if (!save.stillNamed()) other = files.open(name, "rb");
    Stream& file = other ? *other : save;
    if (holds(file, expected)) {
      now.what = OnDisk::Original;
      now.words = name + " is as it was, read back from the disk.";
    } else if (holds(file, bytes)) {
      now.what = OnDisk::New;
      now.words = name + " holds your edits, read back from the disk.";
    } else {
      now.what = OnDisk::Neither;
      now.words = name +
                  " holds neither its old bytes nor your edits (read back "
                  "from the disk).";
    }
  } catch (const StreamError& e) {
    if (e.op == FileOp::Open && e.error == ENOENT) {
      now.what = OnDisk::Missing;
      now.words = name + " is no longer in the folder.";
    } else {
      now.what = OnDisk::Unreadable;
      now.words = name + " cannot be read back: " + problemOf(e) + ".";
    }
  }
  return now;
}

std::string problemOf(const StreamError& e) {
  return e.reason() + " (" + opName(e.op) + ")";
}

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

}  // namespace qm::saveback
