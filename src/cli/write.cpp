// The edit modes' save-back: the save core's saveBack, never in place.
#include "cli/write.h"

#include "save/saveback.h"
#include "save/versions.h"

namespace qm::cli {
namespace {

// Why nothing was saved, in a line, then what the save on disk holds.
std::string words(const saveback::Result& r, const std::string& name) {
  const std::string disk = r.onDisk.words.empty() ? "" : " " + r.onDisk.words;
  switch (r.outcome) {
    case SaveOutcome::SavedUnsynced:
      return name + " has been saved, but the sync of its folder failed (" +
             r.problem +
             "): a power cut now could still bring back the previous one";
    case SaveOutcome::ForeignLink:
      return "nothing was saved: " + r.problem;
    case SaveOutcome::ChangedElsewhere:
      return "nothing was saved: " + name +
             " has been changed by another program while the command ran "
             "(is the game running?); it has not been overwritten";
    case SaveOutcome::Unreadable:
      return "nothing was saved: " + name +
             " cannot be read to check it: " + r.problem + "." + disk;
    case SaveOutcome::BackupFailed:
      if (r.backupKept)
        return "nothing was saved: its previous bytes were kept as " +
               r.backupFile + ", but then: " + r.problem + "." + disk;
      if (r.backupFile.empty())
        return "nothing was saved: no backup of " + name +
               " can be made: " + r.problem + "." + disk;
      return "nothing was saved: the backup " + r.backupFile +
             " cannot be made: " + r.problem + "." + disk;
    case SaveOutcome::InPlaceNeeded:
      return "nothing was saved: " +
             std::string(r.inPlaceWhy == InPlaceWhy::Owner
                             ? "a new file cannot be given its owner and group"
                             : "its folder does not let a new file be made") +
             " (" + r.problem +
             "), and the command line never writes a save in place." + disk;
    default:
      return "nothing was saved: the new version of " + name +
             " cannot be written: " + r.problem + "." + disk;
  }
}

}  // namespace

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
  if (r.outcome != SaveOutcome::Saved) result.words = words(r, name);
  // A failure after the version's rename names the version it made.
  // (A save whose folder sync failed names it as any save does.)
  if (r.backupKept && !result.saved() && r.outcome != SaveOutcome::BackupFailed)
    result.words += " The bytes it held are kept as " + r.backupFile + ".";
  return result;
}

}  // namespace qm::cli
