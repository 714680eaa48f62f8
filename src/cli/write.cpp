// The edit modes' save-back. For now it is the full-screen editor's own
// save-back (SaveBack, under its rollback journal) on an editor that is never
// shown, after the backup has been written and synced beside the save.
#include "cli/write.h"

#include <memory>
#include <stdexcept>

#include "driver/editor.h"

namespace qm::cli {
namespace {

// The console of a save-back that nobody sees: every question is answered
// "n" (so nothing is written without the journal) and every message is
// dismissed at once; the messages stay in MessageLines.
class Unattended : public Backend {
 public:
  void present(const Console&) override {}
  bool keyWaiting() override { return true; }
  void waitForKey(const Console&) override {}
  uint16_t takeKey() override { return key::n; }
  void toneOn(int) override {}
  void toneOff() override {}
  void bell() override {}
  void sleepMs(int) override {}
};

// The save-back's message without its advice for the roster: its first two
// lines say what failed and what the save on disk holds.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size() && i < 2; ++i) {
    const size_t from = lines[i].find_first_not_of(' ');
    if (from != std::string::npos)
      text += (text.empty() ? "" : " ") + lines[i].substr(from);
  }
  return text;
}

void writeBackup(Files& files, const std::string& name,
                 const std::vector<uint8_t>& bytes) {
  const std::string backup = backupName(name);
  if (files.kind(backup) != EntryKind::Missing) files.remove(backup);
  StreamPtr b = files.create(backup);
  if (!bytes.empty()) b->put(bytes.data(), bytes.size());
  b->sync();
  b->close();
  files.syncFolder();
}

}  // namespace

std::string backupName(const std::string& save) { return save + ".qm-backup"; }

SaveResult replaceSave(Files& files, StreamPtr save,
                       const std::vector<uint8_t>& expected,
                       const std::vector<uint8_t>& bytes) {
  SaveResult result;
  const std::string name = save->name();
  try {
    writeBackup(files, name, expected);
  } catch (const StreamError& e) {
    result.words = "the backup " + backupName(name) + " cannot be written (" +
                   std::string(opName(e.op)) + ": " + e.reason() + "); " +
                   name + " has not been changed";
    return result;
  }

  Unattended backend;
  Console console(backend);
  auto editor = std::make_unique<Editor>(console, files);
  Editor& e = *editor;
  try {
    e.gamefile = std::move(save);
    e.OriginalSave = expected;
    e.FileLength = static_cast<uint16_t>(bytes.size());
    e.tempfile = files.temporary();
    if (!bytes.empty()) e.tempfile->put(bytes.data(), bytes.size());
    e.tempfile->flush();
  } catch (const StreamError& error) {
    result.words = "the new bytes cannot be held (" +
                   std::string(opName(error.op)) + ": " + error.reason() +
                   "); " + name + " has not been changed";
    return result;
  }
  e.SaveBack();
  if (e.SaveFailed == 0) {
    result.outcome = SaveOutcome::Saved;
    return result;
  }
  result.outcome =
      e.SaveChangedElsewhere != 0 ? SaveOutcome::Changed : SaveOutcome::Failed;
  result.words = joined(e.MessageLines);
  return result;
}

}  // namespace qm::cli
