// How the edit modes write a save: the whole new bytes in one save-back,
// the bytes it held kept beside it as its backup, so that --restore can put
// them back. Every mode that changes a save goes through replaceSave.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "savefiles/stream.h"

namespace qm::cli {

// "game.sv0" -> "game.sv0.qm-backup": the save's own name as it is in the
// folder, and the suffix.
std::string backupName(const std::string& save);

enum class SaveOutcome {
  Saved,    // the save holds `bytes`, the backup what it held before
  Changed,  // the save no longer held `expected`: nothing was written
  Failed    // nothing was saved; `words` say what the save on disk holds
};
struct SaveResult {
  SaveOutcome outcome = SaveOutcome::Failed;
  std::string words;  // for Changed and Failed: what happened, in a line
};

// Writes `bytes` over the save `save` (opened for update and locked by the
// caller, who read `expected` from it under that lock).
SaveResult replaceSave(Files& files, StreamPtr save,
                       const std::vector<uint8_t>& expected,
                       const std::vector<uint8_t>& bytes);

}  // namespace qm::cli
