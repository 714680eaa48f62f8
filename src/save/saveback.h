// The save-back as ordinary C++, knowing no console and no Editor: the new
// bytes of a save written over it, under the lock taken when it was opened
// (saveback.cpp says how, and why the save's name always leads to a whole
// save). The full-screen editor's WriteSave and the command line's
// replaceSave both call saveBack; the editor copies the result into the
// variables its messages read.
//
// Its steps, in order, each skipped once an earlier one has stopped it:
// the save checked to be the file opened, holding what it held then (a
// symbolic link of another user's refused first), and a save of the very
// bytes it holds left alone there (Unchanged); a new file made beside it,
// locked, given the save's owner, group and mode; the whole new version
// written into it, synced and read back; after one more look at the save,
// the bytes it holds kept as its newest version; after a last look, the new
// file swapped in (renamed over the save where the system cannot swap);
// the folder synced. Where only writing in place can save, and that was
// agreed, the newest version is kept (where the folder takes a new file)
// and then the save written in place instead of the last four, its old
// bytes put back after a failure. Then a new file that never became the
// save is removed; after anything but Saved, what the save on disk holds is
// read back; after Saved or SavedUnsynced with the newest version kept, the
// oldest versions beyond those kept are dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "save/outcome.h"
#include "save/stream.h"

namespace qm::saveback {

struct Request {
  // What the save must still hold: the bytes read from it under the lock.
  const std::vector<uint8_t>& expected;
  const std::vector<uint8_t>& bytes;  // what it is to hold
  // Where rename cannot serve, the save may be written in place; otherwise
  // the save-back stops with InPlaceNeeded.
  bool inPlaceAllowed = false;
  // An earlier save-back found the save changed by another program: it is
  // refused at once (ChangedElsewhere).
  bool changedBefore = false;
  unsigned keptCount = 0;  // how many versions are kept (versions::keptCount)
};

// What the save's name leads to, read back from the disk, and that in words
// ("game.sv0 is as it was, read back from the disk.").
struct OnDiskNow {
  OnDisk what = OnDisk::Unknown;
  std::string words;
};

struct Result {
  SaveOutcome outcome = SaveOutcome::Going;
  InPlaceWhy inPlaceWhy = InPlaceWhy::None;  // why only in place serves
  // What failed and why: "No space left on device (write)".
  std::string problem;
  OnDiskNow onDisk;  // read back after anything but success
  // The newest version holds the bytes the save held before this
  // save-back (save/versions.h).
  bool backupKept = false;
  std::string backupFile;     // the newest version's name
  bool folderSynced = false;  // the folder's sync did not fail
  // The save was found changed by another program (or replaced, or gone).
  bool changedElsewhere = false;
  // The file the save's name leads to (links followed), absolute, and what
  // the system said of it, once the save was found as opened.
  std::string target;
  FileSystem::Status status;

  // The save holds the new bytes: what a later save-back checks it against.
  bool holdsNewBytes() const {
    return outcome == SaveOutcome::Saved ||
           outcome == SaveOutcome::SavedUnsynced ||
           (outcome == SaveOutcome::InPlaceFailed &&
            onDisk.what == OnDisk::New);
  }
  // A failed write in place left the save neither old nor new: it can no
  // longer be checked, and is not written again.
  bool damaged() const {
    return outcome == SaveOutcome::InPlaceFailed &&
           onDisk.what != OnDisk::New && onDisk.what != OnDisk::Original;
  }
};

// Writes `request.bytes` over `save` (open for update and locked). Never
// returns Going. Afterwards `save` is the file the save's name leads to,
// still locked: the new file once it has replaced the save.
Result saveBack(Files& files, StreamPtr& save, const Request& request);

// What the save's name (that of `save`, held open) leads to now, read from
// the disk and compared with `expected` and with `bytes`.
OnDiskNow readBack(Files& files, Stream& save,
                   const std::vector<uint8_t>& expected,
                   const std::vector<uint8_t>& bytes);

// How many versions of the save whose name leads to `target` there are, in
// words, read from the disk: "Its 3 versions are kept."
std::string versionsWords(Files& files, const std::string& target,
                          const FileSystem::Status& save);

// A failure as the save-back's messages give it: "No space left on device
// (write)".
std::string problemOf(const StreamError& e);

}  // namespace qm::saveback
