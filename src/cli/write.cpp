// The edit modes' save-back: the save core's saveBack, never in place.
#include "cli/write.h"

#include "save/saveback.h"
#include "save/savewords.h"
#include "save/versions.h"

namespace qm::cli {

WriteResult replaceSave(Files& files, StreamPtr save,
                        const std::vector<uint8_t>& expected,
                        const std::vector<uint8_t>& bytes) {
  const std::string name = save->name();
  const saveback::Result r = saveback::saveBack(
      files, save, {expected, bytes, false, false, versions::keptCount()});
  WriteResult result;
  result.outcome = r.outcome;
  result.backupKept = r.backupKept;
  result.backup = r.backupFile;
  if (r.outcome != SaveOutcome::Saved)
    result.words = saveback::commandLineWords(r, name);
  // A failure after the version's rename names the version it made.
  // (A save whose folder sync failed names it as any save does.)
  if (r.backupKept && !result.saved() && r.outcome != SaveOutcome::BackupFailed)
    result.words += " The bytes it held are kept as " + r.backupFile + ".";
  return result;
}

}  // namespace qm::cli
