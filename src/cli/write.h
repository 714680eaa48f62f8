// How the edit modes write a save: the save core's save-back
// (save/saveback.h), as the editor's: the whole new bytes in a new file
// renamed over the save, the bytes it held kept as its backup, so that
// --restore can put them back. Every mode that changes a save goes through
// replaceSave.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "save/outcome.h"
#include "save/stream.h"

namespace qm::cli {

struct WriteResult {
  SaveOutcome outcome = SaveOutcome::Going;
  // Saved: empty. SavedUnsynced: the warning. Otherwise why nothing was
  // saved and what the save on disk holds, read back from the disk.
  std::string words;
  bool backupKept = false;  // the newest version holds what the save held
  std::string backup;       // the newest version's name
  bool saved() const {
    return outcome == SaveOutcome::Saved ||
           outcome == SaveOutcome::SavedUnsynced;
  }
};

// Writes `bytes` over the save `save` (opened for update and locked by the
// caller, who read `expected` from it under that lock). Where only writing
// in place could save (a folder that lets no new file be made), nothing is
// written: the command line never writes a save without the new file.
WriteResult replaceSave(Files& files, StreamPtr save,
                        const std::vector<uint8_t>& expected,
                        const std::vector<uint8_t>& bytes);

}  // namespace qm::cli
