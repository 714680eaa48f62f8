// The edit modes' save-back: WriteSave on an editor that is never shown.
#include "cli/write.h"

#include <memory>
#include <stdexcept>

#include "driver/editor.h"

namespace qm::cli {
namespace {

// WriteSave draws nothing and asks nothing; a console it never uses.
class Unseen : public Backend {
 public:
  void present(const Console&) override {}
  bool keyWaiting() override { return false; }
  void waitForKey(const Console&) override {
    // Throwing turns an unexpected wait into an error; returning would let the caller go on to
    // take a key that was never pressed.
    throw std::logic_error("the command line's save-back waited for a key");
  }
  uint16_t takeKey() override { return 0; }
  void toneOn(int) override {}
  void toneOff() override {}
  void bell() override {}
  void sleepMs(int) override {}
};

// Why nothing was saved, in a line, then what the save on disk holds.
std::string words(const Editor& e, const std::string& name) {
  // The leading space lets this follow a finished sentence directly, and an empty text adds
  // nothing.
  const std::string disk =
      e.SaveOnDiskWords.empty() ? "" : " " + e.SaveOnDiskWords;
  switch (e.SaveResult) {
    case SaveOutcome::SavedUnsynced:
      return name + " has been saved, but the sync of its folder failed (" +
             e.SaveProblem +
             "): a power cut now could still bring back the previous one";
    case SaveOutcome::ForeignLink:
      return "nothing was saved: " + e.SaveProblem;
    case SaveOutcome::ChangedElsewhere:
      return "nothing was saved: " + name +
             " has been changed by another program while the command ran "
             "(is the game running?); it has not been overwritten";
    case SaveOutcome::Unreadable:
      return "nothing was saved: " + name +
             " cannot be read to check it: " + e.SaveProblem + "." + disk;
    case SaveOutcome::BackupFailed:
      return "nothing was saved: the backup " + e.BackupFile +
             " cannot be made: " + e.SaveProblem + "." + disk;
    case SaveOutcome::InPlaceNeeded:
      return "nothing was saved: " +
             std::string(e.SaveInPlaceWhy == InPlaceWhy::Owner
                             ? "a new file cannot be given its owner and group"
                             : "its folder does not let a new file be made") +
             " (" + e.SaveProblem +
             "), and the command line never writes a save in place." + disk;
    // The remaining outcomes share this wording, including Going, the value a result starts with.
    // Saved never gets here because replaceSave asks for words only on other outcomes.
    default:
      return "nothing was saved: the new version of " + name +
             " cannot be written: " + e.SaveProblem + "." + disk;
  }
}

}  // namespace

WriteResult replaceSave(Files& files, StreamPtr save,
                        const std::vector<uint8_t>& expected,
                        const std::vector<uint8_t>& bytes) {
  Unseen backend;
  Console console(backend);
  auto editor = std::make_unique<Editor>(console, files);
  Editor& e = *editor;
  // The name is taken before the stream moves into the editor, since `save` can't be relied on
  // afterwards and the messages still need it.
  const std::string name = save->name();
  e.gamefile = std::move(save);
  // The editor holds both versions: the bytes the caller read under its lock and the bytes meant
  // to replace them.
  e.OriginalSave = expected;
  e.SaveBytes = bytes;
  // The length is kept in 16 bits, so `bytes` must hold at most 65535 of them.
  e.FileLength = static_cast<uint16_t>(bytes.size());
  // With writing in place ruled out, a folder that allows no new file ends in InPlaceNeeded, which
  // `words` reports as a refusal.
  e.InPlaceAllowed = 0;
  e.WriteSave();
  WriteResult result;
  // The results are copied out because the editor is destroyed on return.
  result.outcome = e.SaveResult;
  result.backupKept = e.BackupKept != 0;
  result.backup = e.BackupFile;
  // SavedUnsynced also gets words, although saved() is true for it, so a caller can't take
  // non-empty words to mean failure.
  if (e.SaveResult != SaveOutcome::Saved) result.words = words(e, name);
  return result;
}

}  // namespace qm::cli
