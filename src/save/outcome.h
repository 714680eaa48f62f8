// What a save-back came to (saveback::saveBack), for the screen's messages
// and for the command line (savewords.h words each). Where the editor's
// save-back stops before reaching it is the editor's own (savereport.h).
#pragma once

#include <cstdint>

namespace qm {

enum class SaveOutcome : uint8_t {
  Going,  // still under way (never left once the save-back returns)
  Saved,  // the save holds the new bytes, on the disk
  // Nothing was written: the save already holds the new bytes, and its
  // versions are as they were.
  Unchanged,
  // The save holds the new bytes, but the folder's sync failed: a power cut
  // now could bring back the previous version.
  SavedUnsynced,
  // Nothing was written: another program changed the save since it was
  // opened (or deleted it, or renamed another file over it).
  ChangedElsewhere,
  Unreadable,  // nothing was written: the save cannot be read to check it
  // Nothing was written: the save's name is a symbolic link of another
  // user's (the problem says whose), which is never followed.
  ForeignLink,
  BackupFailed,  // nothing was written: its backup cannot be made
  NotWritten,    // the new version cannot be made; the save is untouched
  // Nothing was written: only writing in place could save, and
  // it was not allowed (the result says why rename cannot serve).
  InPlaceNeeded,
  InPlaceFailed,  // writing in place failed; the read-back says what is left
};

// Why a save can only be written in place.
enum class InPlaceWhy : uint8_t {
  None,
  Folder,  // its folder does not let a new file be made there
  Owner,   // a new file cannot be given the save's owner and group
};

// What the save on disk holds, read back from the disk.
enum class OnDisk : uint8_t {
  Unknown,     // not read back
  Original,    // the bytes it held when it was opened
  New,         // the bytes the save-back wrote
  Neither,     // something else
  Missing,     // no file by its name
  Unreadable,  // it cannot be read
};

}  // namespace qm
