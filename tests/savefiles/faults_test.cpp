// Every file operation of listing the slots, opening the chosen save, making
// its working copy and writing it back, made to fail (and every write made to
// come up short) in turn. Whatever fails, the save afterwards is exactly as
// it was or exactly the edited version, and the screen says which.
//
// An operation is picked by what it is (the operation, the file, what the
// program is doing) and by the bytes it covers, never by how many came
// before it: a write made in one block or byte by byte is picked alike.
#include <climits>
#include <csignal>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/signals.h"
#include "runs.h"

namespace qm::test {
namespace {

const uint16_t kAnyKey = 0x3920;  // the space bar
const char* const kSave = "game.sv0";
const char* const kCopy = "the working copy";
const char* const kJournal = "game.sv0.qm-journal";
const char* const kAnyFile = nullptr;

// The byte an operation must cover (a read or a write) or go to (a seek):
// a byte of the save counted from 0, or one of these.
constexpr long kAnyByte = LONG_MIN;
constexpr long kLast = -1;  // the save's last byte
constexpr long kEnd = -2;   // just past it: a seek to the end

struct Injected {
  FileOp op;
  const char* file;  // kAnyFile: any
  Phase phase;
  long byte = kAnyByte;
  Fault::Kind fault = Fault::Kind::Fail;
};

enum class Outcome { AsItWas, Edited };

// Each fault is made once, at the first operation that matches it; a
// full disk cuts a write at the fault's byte. `atPick` runs as a picked
// operation is asked for.
struct Injector {
  std::vector<Injected> faults;
  long length = 0;
  std::function<void()> atPick;
  std::vector<bool> fired = std::vector<bool>(faults.size());

  Fault operator()(const Operation& o) {
    for (size_t i = 0; i < faults.size(); ++i) {
      const Injected& f = faults[i];
      if (fired[i] || f.op != o.op || f.phase != o.phase) continue;
      if (f.file && o.file != f.file) continue;
      const long byte = f.byte == kLast  ? length - 1
                        : f.byte == kEnd ? length
                                         : f.byte;
      if (f.byte != kAnyByte) {
        const bool rw = o.op == FileOp::Read || o.op == FileOp::Write;
        if (rw ? !o.covers(byte) : o.offset != byte) continue;
      }
      fired[i] = true;
      if (atPick) atPick();
      if (f.fault == Fault::Kind::Short && o.op == FileOp::Write &&
          f.byte != kAnyByte)
        return Fault::shortAt(o, byte);
      return Fault{f.fault, -1};
    }
    return Fault::None;
  }
};

TEST(Faults, EveryFailingFileOperationLeavesTheSaveWholeAndSaysSo) {
  using K = Fault::Kind;
  struct Case {
    const char* what;
    std::vector<Injected> faults;
    Outcome outcome;
    std::vector<std::string> said;            // on some screen of the run
    std::vector<std::string> left = {kSave};  // the folder afterwards
  };
  const std::string notAvailable = "-not available-";
  // With no other save, the file and the reason are said in place of
  // "No Panzer General saved game files were found!".
  const std::string unread = "game.sv0 cannot be read: Input/output error.";
  const std::string unchanged = "The saved game has not been changed.";
  const std::string eio = "Input/output error";
  const std::string putBack = "game.sv0 has been put back exactly as it was.";
  const std::string notSaved =
      "Nothing was saved: game.sv0 cannot be read back: ";
  const std::string copyUnread =
      "Nothing was saved: the working copy cannot be read: ";
  const std::string noJournal =
      "Nothing was saved: the journal game.sv0.qm-journal cannot be written: ";
  const std::string notChanged = "game.sv0 has not been changed.";
  const std::string again = "save again, or quit without saving.";
  // The save's write that fails first in the cases about putting the
  // original back.
  const Injected writeFails{FileOp::Write, kSave, Phase::Write, 12000};

  const std::vector<Case> cases = {
      // Listing: the menu's look at each slot. The slot is not available,
      // and with no other save, the menu has nothing to offer.
      {"listing: open",
       {{FileOp::Open, kSave, Phase::Listing}},
       Outcome::AsItWas,
       {notAvailable, unread}},
      {"listing: seek to the end",
       {{FileOp::Seek, kSave, Phase::Listing, kEnd}},
       Outcome::AsItWas,
       {notAvailable, unread}},
      {"listing: length",
       {{FileOp::Tell, kSave, Phase::Listing}},
       Outcome::AsItWas,
       {notAvailable, unread}},
      {"listing: seek to the labels",
       {{FileOp::Seek, kSave, Phase::Listing, 1}},
       Outcome::AsItWas,
       {notAvailable, unread}},
      {"listing: label 1",
       {{FileOp::Read, kSave, Phase::Listing, 1}},
       Outcome::AsItWas,
       {notAvailable, unread}},
      {"listing: label 2 comes up short",
       {{FileOp::Read, kSave, Phase::Listing, 15, K::Short}},
       Outcome::AsItWas,
       {notAvailable, "game.sv0 cannot be read: unexpected end of file."}},

      // Opening the chosen save and making its working copy.
      {"opening: open for update",
       {{FileOp::Open, kSave, Phase::Opening}},
       Outcome::AsItWas,
       {"game.sv0 cannot be opened for editing:", eio + ".", unchanged}},
      {"opening: the lock",
       {{FileOp::Lock, kSave, Phase::Opening}},
       Outcome::AsItWas,
       {"game.sv0 cannot be locked for editing:", eio + ".", unchanged}},
      {"opening: seek to the end",
       {{FileOp::Seek, kSave, Phase::Opening, kEnd}},
       Outcome::AsItWas,
       {"Reading the save failed (seek of game.sv0):", unchanged}},
      {"opening: length",
       {{FileOp::Tell, kSave, Phase::Opening}},
       Outcome::AsItWas,
       {"Reading the save failed (tell of game.sv0):", unchanged}},
      {"opening: making the working copy",
       {{FileOp::Temporary, kCopy, Phase::Opening}},
       Outcome::AsItWas,
       {"The working copy of game.sv0 cannot be made:", eio + ".", unchanged}},
      {"copying: seek the save to its start",
       {{FileOp::Seek, kSave, Phase::Opening, 0}},
       Outcome::AsItWas,
       {"Reading the save failed (seek of game.sv0):", unchanged}},
      {"copying: seek the working copy to its start",
       {{FileOp::Seek, kCopy, Phase::Opening, 0}},
       Outcome::AsItWas,
       {"Reading the working copy failed (seek of the working copy):",
        unchanged}},
      {"copying: reading the first byte",
       {{FileOp::Read, kSave, Phase::Opening, 0}},
       Outcome::AsItWas,
       {"Reading the save failed (read of game.sv0):", eio + ".", unchanged}},
      {"copying: reading half-way",
       {{FileOp::Read, kSave, Phase::Opening, 5000}},
       Outcome::AsItWas,
       {"Reading the save failed (read of game.sv0):", eio + ".", unchanged}},
      {"copying: the end met before the last byte",
       {{FileOp::Read, kSave, Phase::Opening, kLast, K::Short}},
       Outcome::AsItWas,
       {"Reading the save failed (read of game.sv0):",
        "unexpected end of file.", unchanged}},
      {"copying: writing the first byte",
       {{FileOp::Write, kCopy, Phase::Opening, 0}},
       Outcome::AsItWas,
       {"Writing the working copy failed (write of the working copy):",
        eio + ".", unchanged}},
      {"copying: a full disk half-way",
       {{FileOp::Write, kCopy, Phase::Opening, 5000, K::Short}},
       Outcome::AsItWas,
       {"Writing the working copy failed (write of the working copy):",
        "No space left on device.", unchanged}},
      {"copying: writing the last byte",
       {{FileOp::Write, kCopy, Phase::Opening, kLast}},
       Outcome::AsItWas,
       {"Writing the working copy failed (write of the working copy):",
        unchanged}},
      {"copying: flushing the working copy",
       {{FileOp::Flush, kCopy, Phase::Opening}},
       Outcome::AsItWas,
       {"Writing the working copy failed (flush of the working copy):",
        unchanged}},
      {"copying: seek to the copy's label",
       {{FileOp::Seek, kCopy, Phase::Opening, 1}},
       Outcome::AsItWas,
       {"Reading the working copy failed (seek of the working copy):",
        unchanged}},
      {"copying: reading the copy's label",
       {{FileOp::Read, kCopy, Phase::Opening, 1}},
       Outcome::AsItWas,
       {"Reading the working copy failed (read of the working copy):",
        unchanged}},

      // Saving: reading the working copy.
      {"saving: seek the working copy",
       {{FileOp::Seek, kCopy, Phase::Reading, 0}},
       Outcome::AsItWas,
       {copyUnread + eio + " (seek).", notChanged, again}},
      {"saving: reading the working copy's first byte",
       {{FileOp::Read, kCopy, Phase::Reading, 0}},
       Outcome::AsItWas,
       {copyUnread + eio + " (read).", notChanged, again}},
      {"saving: the working copy ends before its last byte",
       {{FileOp::Read, kCopy, Phase::Reading, kLast, K::Short}},
       Outcome::AsItWas,
       {copyUnread + "unexpected end of file (read).", notChanged}},
      // Saving: the check that the save is still as it was opened.
      {"check: seek to the end",
       {{FileOp::Seek, kSave, Phase::Check, kEnd}},
       Outcome::AsItWas,
       {notSaved + eio + " (seek).", "It has not been changed.", again}},
      {"check: length",
       {{FileOp::Tell, kSave, Phase::Check}},
       Outcome::AsItWas,
       {notSaved + eio + " (tell).", "It has not been changed."}},
      {"check: seek to the start",
       {{FileOp::Seek, kSave, Phase::Check, 0}},
       Outcome::AsItWas,
       {notSaved + eio + " (seek).", "It has not been changed."}},
      {"check: reading the first byte",
       {{FileOp::Read, kSave, Phase::Check, 0}},
       Outcome::AsItWas,
       {notSaved + eio + " (read).", "It has not been changed."}},
      {"check: the end met before the last byte",
       {{FileOp::Read, kSave, Phase::Check, kLast, K::Short}},
       Outcome::AsItWas,
       {notSaved + "unexpected end of file (read).",
        "It has not been changed."}},
      // Saving: the journal. It is made, written, synced and its folder
      // synced before the save is touched; when any of that fails, it goes
      // again and the save is as it was.
      {"journal: making it",
       {{FileOp::Create, kJournal, Phase::Journal}},
       Outcome::AsItWas,
       {noJournal + eio + " (create).", notChanged, again}},
      {"journal: a full disk half-way through it",
       {{FileOp::Write, kJournal, Phase::Journal, 5000, K::Short}},
       Outcome::AsItWas,
       {noJournal + "No space left on device (write).", notChanged, again}},
      {"journal: its sync",
       {{FileOp::Sync, kJournal, Phase::Journal}},
       Outcome::AsItWas,
       {noJournal + eio + " (sync).", notChanged, again}},
      {"journal: the folder's sync",
       {{FileOp::SyncFolder, kAnyFile, Phase::Journal}},
       Outcome::AsItWas,
       {noJournal + eio + " (sync of the folder).", notChanged, again}},
      // Saving: the write.
      {"write: seek to the start",
       {{FileOp::Seek, kSave, Phase::Write, 0}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (seek).", putBack, again}},
      {"write: the first byte",
       {{FileOp::Write, kSave, Phase::Write, 0}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (write).", putBack, again}},
      {"write: a full disk at once",
       {{FileOp::Write, kSave, Phase::Write, 0, K::Short}},
       Outcome::AsItWas,
       {"Saving failed: No space left on device (write).", putBack}},
      {"write: half-way",
       {writeFails},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (write).", putBack}},
      {"write: a full disk half-way",
       {{FileOp::Write, kSave, Phase::Write, 12000, K::Short}},
       Outcome::AsItWas,
       {"Saving failed: No space left on device (write).", putBack}},
      {"write: the last byte",
       {{FileOp::Write, kSave, Phase::Write, kLast}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (write).", putBack}},
      {"write: a full disk at the last byte",
       {{FileOp::Write, kSave, Phase::Write, kLast, K::Short}},
       Outcome::AsItWas,
       {"Saving failed: No space left on device (write).", putBack}},
      {"sync",
       {{FileOp::Sync, kSave, Phase::Sync}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (sync).", putBack}},
      // Saving: reading back what was written.
      {"read-back: seek to the end",
       {{FileOp::Seek, kSave, Phase::ReadBack, kEnd}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (seek).", putBack}},
      {"read-back: length",
       {{FileOp::Tell, kSave, Phase::ReadBack}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (tell).", putBack}},
      {"read-back: seek to the start",
       {{FileOp::Seek, kSave, Phase::ReadBack, 0}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (seek).", putBack}},
      {"read-back: read",
       {{FileOp::Read, kSave, Phase::ReadBack, 0}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (read).", putBack}},
      {"read-back: the end met before the last byte",
       {{FileOp::Read, kSave, Phase::ReadBack, kLast, K::Short}},
       Outcome::AsItWas,
       {"Saving failed: unexpected end of file (read).", putBack}},
      // Saving: putting the original back after a write failed half-way.
      // One failure there does not leave the save half written.
      {"restore: seek to the start",
       {writeFails, {FileOp::Seek, kSave, Phase::Restore, 0}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (write).", putBack, again}},
      {"restore: the first byte",
       {writeFails, {FileOp::Write, kSave, Phase::Restore, 0}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (write).", putBack}},
      {"restore: a full disk half-way",
       {writeFails, {FileOp::Write, kSave, Phase::Restore, 5000, K::Short}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (write).", putBack}},
      {"restore: sync",
       {writeFails, {FileOp::Sync, kSave, Phase::Restore}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (write).", putBack}},
      {"restore: read-back length",
       {writeFails, {FileOp::Tell, kSave, Phase::Restore}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (write).", putBack}},
      {"restore: read-back",
       {writeFails, {FileOp::Read, kSave, Phase::Restore, 0}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (write).", putBack}},
      // Saving: the journal goes once the save is whole. Should it stay, it
      // is spoilt so that the next start only deletes it.
      {"journal: deleting it",
       {{FileOp::Remove, kJournal, Phase::JournalDelete}},
       Outcome::Edited,
       {"game.sv0 has been saved, but its journal game.sv0.qm-journal cannot "
        "be deleted: " +
            eio + " (delete).",
        "The next start of Quartermaster in this folder deletes it."},
       {kSave, kJournal}},
      {"journal: the folder's sync after deleting it",
       {{FileOp::SyncFolder, kAnyFile, Phase::JournalDelete}},
       Outcome::Edited,
       {}},
      // Closing after the save was written and read back. The save is the
      // edited one; nothing more is said.
      {"closing the working copy",
       {{FileOp::Close, kCopy, Phase::Closing}},
       Outcome::Edited,
       {}},
      {"closing the save",
       {{FileOp::Close, kSave, Phase::Closing}},
       Outcome::Edited,
       {}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveBackRun run;
    Injector injector{c.faults, static_cast<long>(run.before.size()), {}};
    run.s.files.fault = [&](const Operation& o) { return injector(o); };
    // After a failed save-back: a key, the roster again, and quitting
    // without saving.
    run.s.backend.keys({kAnyKey, key::Q, key::y, key::n});
    run.s.run();

    EXPECT_EQ(run.s.status, 1);
    EXPECT_TRUE(injector.fired[c.faults.size() - 1]) << "never picked";
    EXPECT_EQ(run.s.folder.get(kSave),
              c.outcome == Outcome::Edited ? run.edited : run.before);
    EXPECT_EQ(run.s.folder.entries(), c.left);
    for (const std::string& text : c.said)
      EXPECT_TRUE(run.shown(text)) << "not shown: " << text;
    if (c.outcome == Outcome::Edited) {
      EXPECT_FALSE(run.shown("Nothing was saved"));
      EXPECT_FALSE(run.shown("Saving failed"));
      for (int y = 1; y <= kRows; ++y) EXPECT_TRUE(blank(run.s, y));
    }
    // The bell with every failure; never a word of success, nor of damage,
    // when the save is as it was.
    if (c.said.empty()) {
      EXPECT_EQ(run.s.backend.bells, 0);
    } else {
      EXPECT_GE(run.s.backend.bells, 1);
    }
    if (c.outcome == Outcome::AsItWas) {
      if (c.faults[0].phase != Phase::Listing &&
          c.faults[0].phase != Phase::Opening) {
        EXPECT_TRUE(run.shown("Press any key to go back to the roster."));
      }
      EXPECT_FALSE(run.shown("has been saved"));
      EXPECT_FALSE(run.shown("may be damaged"));
    }
  }
}

// SIGINT, SIGTERM or SIGHUP at any step of the save-back: the save-back
// goes on to its end, then the program ends as it does after saving.
TEST(Faults, AStopSignalDuringTheSaveBackWaitsUntilTheSaveIsComplete) {
  struct Step {
    const char* what;
    Injected at;
  };
  const auto none = Fault::Kind::None;
  const std::vector<Step> steps = {
      {"seek the working copy", {FileOp::Seek, kCopy, Phase::Reading, 0, none}},
      {"read the working copy", {FileOp::Read, kCopy, Phase::Reading, 0, none}},
      {"check: seek to the end",
       {FileOp::Seek, kSave, Phase::Check, kEnd, none}},
      {"check: length", {FileOp::Tell, kSave, Phase::Check, kAnyByte, none}},
      {"check: read", {FileOp::Read, kSave, Phase::Check, 0, none}},
      {"journal: made",
       {FileOp::Create, kJournal, Phase::Journal, kAnyByte, none}},
      {"journal: written", {FileOp::Write, kJournal, Phase::Journal, 0, none}},
      {"journal: synced",
       {FileOp::Sync, kJournal, Phase::Journal, kAnyByte, none}},
      {"journal: its folder synced",
       {FileOp::SyncFolder, kAnyFile, Phase::Journal, kAnyByte, none}},
      {"write: seek", {FileOp::Seek, kSave, Phase::Write, 0, none}},
      {"write: the first byte", {FileOp::Write, kSave, Phase::Write, 0, none}},
      {"write: half-way", {FileOp::Write, kSave, Phase::Write, 12000, none}},
      {"write: the last byte",
       {FileOp::Write, kSave, Phase::Write, kLast, none}},
      {"sync", {FileOp::Sync, kSave, Phase::Sync, kAnyByte, none}},
      {"read-back: seek", {FileOp::Seek, kSave, Phase::ReadBack, 0, none}},
      {"read-back: length",
       {FileOp::Tell, kSave, Phase::ReadBack, kAnyByte, none}},
      {"read-back: read", {FileOp::Read, kSave, Phase::ReadBack, 0, none}},
      {"journal: deleted",
       {FileOp::Remove, kJournal, Phase::JournalDelete, kAnyByte, none}},
      {"closing the working copy",
       {FileOp::Close, kCopy, Phase::Closing, kAnyByte, none}},
      {"closing the save",
       {FileOp::Close, kSave, Phase::Closing, kAnyByte, none}},
  };
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(step.what) + ", signal " + std::to_string(sig));
      SignalHandlers handlers;
      ASSERT_TRUE(handlers.ok());
      SaveBackRun run;
      bool raised = false;
      Injector injector{{step.at}, static_cast<long>(run.before.size()), [&] {
                          raised = true;
                          std::raise(sig);
                        }};
      run.s.files.fault = [&](const Operation& o) { return injector(o); };
      run.s.run();
      EXPECT_TRUE(raised);
      EXPECT_EQ(signals::stopSignal(), sig);
      EXPECT_EQ(run.s.status, 1);
      EXPECT_EQ(run.s.folder.get(kSave), run.edited);
      EXPECT_EQ(run.s.folder.entries(), std::vector<std::string>{kSave});
      EXPECT_FALSE(run.shown("Saving failed"));
      EXPECT_FALSE(run.shown("Nothing was saved"));
    }
  }
}

// What makes the test above mean something: anywhere the program waits for
// a key, the same signal ends it at once, leaving the save as it was. The
// signal comes while the slot menu waits, while the save is copied (no
// wait there: the roster's is the next), or while the save question waits.
TEST(Faults, AStopSignalOutsideTheSaveBackEndsTheProgramAtTheNextKey) {
  enum When { AtTheMenu, Copying, AtTheSaveQuestion };
  for (When when : {AtTheMenu, Copying, AtTheSaveQuestion}) {
    SCOPED_TRACE(when);
    SignalHandlers handlers;
    ASSERT_TRUE(handlers.ok());
    SaveBackRun run;
    Injector injector{
        {{FileOp::Read, kSave, Phase::Opening, 100, Fault::Kind::None}},
        static_cast<long>(run.before.size()),
        [] { std::raise(SIGTERM); }};
    if (when == Copying)
      run.s.files.fault = [&](const Operation& o) { return injector(o); };
    if (when == AtTheMenu) run.atMenu = [] { std::raise(SIGTERM); };
    if (when == AtTheSaveQuestion)
      run.atSaveQuestion = [] { std::raise(SIGTERM); };
    run.s.run();
    EXPECT_EQ(run.s.status, 1);
    EXPECT_EQ(run.s.folder.get(kSave), run.before);
    EXPECT_EQ(run.s.folder.entries(), std::vector<std::string>{kSave});
    EXPECT_FALSE(run.s.backend.queue.empty()) << "every key was taken";
  }
}

}  // namespace
}  // namespace qm::test
