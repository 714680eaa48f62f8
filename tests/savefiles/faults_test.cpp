// Every file operation of listing the slots, opening the chosen save, making
// its working copy and writing it back, made to fail (and every write made to
// come up short) in turn. Whatever fails, the save afterwards is exactly as
// it was or exactly the edited version, and the screen says which.
#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "checks.h"
#include "console/signals.h"

namespace qm::test {
namespace {

const uint16_t kAnyKey = 0x3920;  // the space bar
const char* const kSave = "game.sv0";
const char* const kCopy = "the working copy";

// When the faults are armed: before the slots are listed, when the menu
// waits for the choice, or while the save question waits.
enum class Phase { Listing, Opening, Saving };

// The nth operation of a kind on a file, counted from 0 from the moment the
// faults are armed; a negative nth counts from the end of a byte-by-byte
// copy of the save (-1: its last byte).
struct Injected {
  FileOp op;
  const char* file;
  int nth;
  Fault fault = Fault::Fail;
};

enum class Outcome { AsItWas, Edited };

// Faults on a run's files. Operations are picked by the hook's own count,
// taken relative to the count each (operation, file) had when first asked
// after arming. `atPick` runs as a picked operation is asked for.
struct Injector {
  std::vector<Injected> faults;
  long length = 0;
  std::function<void()> atPick;
  std::map<std::pair<FileOp, std::string>, int> base;

  Fault operator()(FileOp op, const std::string& name, int count) {
    const int start = base.try_emplace({op, name}, count).first->second;
    const long nth = count - start;
    for (const Injected& f : faults) {
      const long wanted = f.nth >= 0 ? f.nth : length + f.nth;
      if (f.op == op && name == f.file && nth == wanted) {
        if (atPick) atPick();
        return f.fault;
      }
    }
    return Fault::None;
  }
};

TEST(Faults, EveryFailingFileOperationLeavesTheSaveWholeAndSaysSo) {
  struct Case {
    const char* what;
    Phase phase;
    std::vector<Injected> faults;
    Outcome outcome;
    std::vector<std::string> said;  // on some screen of the run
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
  // The save's write that fails first in the cases about putting the
  // original back; the writes of the original follow it.
  const int failed = 12000;
  const Injected writeFails{FileOp::Write, kSave, failed};

  const std::vector<Case> cases = {
      // Listing: the menu's look at each slot. The slot is not available,
      // and with no other save, the menu has nothing to offer.
      {"listing: open",
       Phase::Listing,
       {{FileOp::Open, kSave, 0}},
       Outcome::AsItWas,
       {notAvailable, unread}},
      {"listing: seek to the end",
       Phase::Listing,
       {{FileOp::Seek, kSave, 0}},
       Outcome::AsItWas,
       {notAvailable, unread}},
      {"listing: length",
       Phase::Listing,
       {{FileOp::Tell, kSave, 0}},
       Outcome::AsItWas,
       {notAvailable, unread}},
      {"listing: seek to the labels",
       Phase::Listing,
       {{FileOp::Seek, kSave, 1}},
       Outcome::AsItWas,
       {notAvailable, unread}},
      {"listing: label 1",
       Phase::Listing,
       {{FileOp::Read, kSave, 0}},
       Outcome::AsItWas,
       {notAvailable, unread}},
      {"listing: label 2 comes up short",
       Phase::Listing,
       {{FileOp::Read, kSave, 1, Fault::Short}},
       Outcome::AsItWas,
       {notAvailable, "game.sv0 cannot be read: unexpected end of file."}},

      // Opening the chosen save and making its working copy.
      {"opening: open for update",
       Phase::Opening,
       {{FileOp::Open, kSave, 0}},
       Outcome::AsItWas,
       {"game.sv0 cannot be opened for editing:", eio + ".", unchanged}},
      {"opening: seek to the end",
       Phase::Opening,
       {{FileOp::Seek, kSave, 0}},
       Outcome::AsItWas,
       {"Reading the save failed (seek of game.sv0):", unchanged}},
      {"opening: length",
       Phase::Opening,
       {{FileOp::Tell, kSave, 0}},
       Outcome::AsItWas,
       {"Reading the save failed (tell of game.sv0):", unchanged}},
      {"opening: making the working copy",
       Phase::Opening,
       {{FileOp::Temporary, kCopy, 0}},
       Outcome::AsItWas,
       {"The working copy of game.sv0 cannot be made:", eio + ".", unchanged}},
      {"copying: seek the save to its start",
       Phase::Opening,
       {{FileOp::Seek, kSave, 1}},
       Outcome::AsItWas,
       {"Reading the save failed (seek of game.sv0):", unchanged}},
      {"copying: seek the working copy to its start",
       Phase::Opening,
       {{FileOp::Seek, kCopy, 0}},
       Outcome::AsItWas,
       {"Reading the working copy failed (seek of the working copy):",
        unchanged}},
      {"copying: the first read",
       Phase::Opening,
       {{FileOp::Read, kSave, 0}},
       Outcome::AsItWas,
       {"Reading the save failed (read of game.sv0):", eio + ".", unchanged}},
      {"copying: a read half-way",
       Phase::Opening,
       {{FileOp::Read, kSave, 5000}},
       Outcome::AsItWas,
       {"Reading the save failed (read of game.sv0):", eio + ".", unchanged}},
      {"copying: the last read comes up short",
       Phase::Opening,
       {{FileOp::Read, kSave, -1, Fault::Short}},
       Outcome::AsItWas,
       {"Reading the save failed (read of game.sv0):",
        "unexpected end of file.", unchanged}},
      {"copying: the first write",
       Phase::Opening,
       {{FileOp::Write, kCopy, 0}},
       Outcome::AsItWas,
       {"Writing the working copy failed (write of the working copy):",
        eio + ".", unchanged}},
      {"copying: a short write half-way",
       Phase::Opening,
       {{FileOp::Write, kCopy, 5000, Fault::Short}},
       Outcome::AsItWas,
       {"Writing the working copy failed (write of the working copy):",
        "No space left on device.", unchanged}},
      {"copying: the last write",
       Phase::Opening,
       {{FileOp::Write, kCopy, -1}},
       Outcome::AsItWas,
       {"Writing the working copy failed (write of the working copy):",
        unchanged}},
      {"copying: flushing the working copy",
       Phase::Opening,
       {{FileOp::Flush, kCopy, 0}},
       Outcome::AsItWas,
       {"Writing the working copy failed (flush of the working copy):",
        unchanged}},
      {"copying: seek to the copy's label",
       Phase::Opening,
       {{FileOp::Seek, kCopy, 1}},
       Outcome::AsItWas,
       {"Reading the working copy failed (seek of the working copy):",
        unchanged}},
      {"copying: reading the copy's label",
       Phase::Opening,
       {{FileOp::Read, kCopy, 0}},
       Outcome::AsItWas,
       {"Reading the working copy failed (read of the working copy):",
        unchanged}},

      // Saving: reading the working copy.
      {"saving: seek the working copy",
       Phase::Saving,
       {{FileOp::Seek, kCopy, 0}},
       Outcome::AsItWas,
       {copyUnread + eio + " (seek).", "game.sv0 has not been changed."}},
      {"saving: the first read of the working copy",
       Phase::Saving,
       {{FileOp::Read, kCopy, 0}},
       Outcome::AsItWas,
       {copyUnread + eio + " (read).", "game.sv0 has not been changed."}},
      {"saving: the last read of the working copy",
       Phase::Saving,
       {{FileOp::Read, kCopy, -1, Fault::Short}},
       Outcome::AsItWas,
       {copyUnread + "unexpected end of file (read).",
        "game.sv0 has not been changed."}},
      // Saving: the check that the save is still as it was opened.
      {"check: seek to the end",
       Phase::Saving,
       {{FileOp::Seek, kSave, 0}},
       Outcome::AsItWas,
       {notSaved + eio + " (seek).", "It has not been"}},
      {"check: length",
       Phase::Saving,
       {{FileOp::Tell, kSave, 0}},
       Outcome::AsItWas,
       {notSaved + eio + " (tell).", "It has not been"}},
      {"check: seek to the start",
       Phase::Saving,
       {{FileOp::Seek, kSave, 1}},
       Outcome::AsItWas,
       {notSaved + eio + " (seek).", "It has not been"}},
      {"check: read",
       Phase::Saving,
       {{FileOp::Read, kSave, 0}},
       Outcome::AsItWas,
       {notSaved + eio + " (read).", "It has not been"}},
      {"check: read comes up short",
       Phase::Saving,
       {{FileOp::Read, kSave, 0, Fault::Short}},
       Outcome::AsItWas,
       {notSaved + "unexpected end of file (read).", "It has not been"}},
      // Saving: the write.
      {"write: seek to the start",
       Phase::Saving,
       {{FileOp::Seek, kSave, 2}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (seek).", putBack}},
      {"write: the first byte",
       Phase::Saving,
       {{FileOp::Write, kSave, 0}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (write).", putBack}},
      {"write: a full disk at once",
       Phase::Saving,
       {{FileOp::Write, kSave, 0, Fault::Short}},
       Outcome::AsItWas,
       {"Saving failed: No space left on device (write).", putBack}},
      {"write: half-way",
       Phase::Saving,
       {writeFails},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (write).", putBack}},
      {"write: a full disk half-way",
       Phase::Saving,
       {{FileOp::Write, kSave, failed, Fault::Short}},
       Outcome::AsItWas,
       {"Saving failed: No space left on device (write).", putBack}},
      {"write: the last byte",
       Phase::Saving,
       {{FileOp::Write, kSave, -1}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (write).", putBack}},
      {"write: a full disk at the last byte",
       Phase::Saving,
       {{FileOp::Write, kSave, -1, Fault::Short}},
       Outcome::AsItWas,
       {"Saving failed: No space left on device (write).", putBack}},
      {"sync",
       Phase::Saving,
       {{FileOp::Sync, kSave, 0}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (sync).", putBack}},
      // Saving: reading back what was written.
      {"read-back: seek to the end",
       Phase::Saving,
       {{FileOp::Seek, kSave, 3}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (seek).", putBack}},
      {"read-back: length",
       Phase::Saving,
       {{FileOp::Tell, kSave, 1}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (tell).", putBack}},
      {"read-back: seek to the start",
       Phase::Saving,
       {{FileOp::Seek, kSave, 4}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (seek).", putBack}},
      {"read-back: read",
       Phase::Saving,
       {{FileOp::Read, kSave, 1}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (read).", putBack}},
      {"read-back: read comes up short",
       Phase::Saving,
       {{FileOp::Read, kSave, 1, Fault::Short}},
       Outcome::AsItWas,
       {"Saving failed: unexpected end of file (read).", putBack}},
      // Saving: putting the original back after a write failed half-way.
      // One failure there does not leave the save half written.
      {"restore: seek to the start",
       Phase::Saving,
       {writeFails, {FileOp::Seek, kSave, 3}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (write).", putBack}},
      {"restore: the first byte",
       Phase::Saving,
       {writeFails, {FileOp::Write, kSave, failed + 1}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (write).", putBack}},
      {"restore: a full disk half-way",
       Phase::Saving,
       {writeFails, {FileOp::Write, kSave, failed + 5000, Fault::Short}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (write).", putBack}},
      {"restore: sync",
       Phase::Saving,
       {writeFails, {FileOp::Sync, kSave, 0}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (write).", putBack}},
      {"restore: read-back length",
       Phase::Saving,
       {writeFails, {FileOp::Tell, kSave, 1}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (write).", putBack}},
      {"restore: read-back",
       Phase::Saving,
       {writeFails, {FileOp::Read, kSave, 1}},
       Outcome::AsItWas,
       {"Saving failed: " + eio + " (write).", putBack}},
      // Saving: closing after the save was written and read back. The save
      // is the edited one; nothing more is said.
      {"closing the working copy",
       Phase::Saving,
       {{FileOp::Close, kCopy, 0}},
       Outcome::Edited,
       {}},
      {"closing the save",
       Phase::Saving,
       {{FileOp::Close, kSave, 0}},
       Outcome::Edited,
       {}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveBackRun run;
    Injector injector{c.faults, static_cast<long>(run.before.size()), {}, {}};
    auto arm = [&] {
      run.s.files.fault = [&](FileOp op, const std::string& name, int n) {
        return injector(op, name, n);
      };
    };
    if (c.phase == Phase::Listing) arm();
    if (c.phase == Phase::Opening) run.atMenu = arm;
    if (c.phase == Phase::Saving) run.atSaveQuestion = arm;
    // After a failed save-back: a key, the roster again, and quitting
    // without saving.
    run.s.backend.keys({kAnyKey, key::Q, key::y, key::n});
    run.s.run();

    EXPECT_EQ(run.s.status, 1);
    EXPECT_EQ(run.s.folder.get(kSave),
              c.outcome == Outcome::Edited ? run.edited : run.before);
    EXPECT_EQ(run.s.folder.entries(), std::vector<std::string>{kSave});
    for (const std::string& text : c.said)
      EXPECT_TRUE(run.shown(text)) << "not shown: " << text;
    if (c.outcome == Outcome::Edited) {
      EXPECT_FALSE(run.shown("Nothing was saved"));
      EXPECT_FALSE(run.shown("Saving failed"));
      for (int y = 1; y <= kRows; ++y) EXPECT_TRUE(blank(run.s, y));
    }
    // The bell with every failure; never a word of success, nor of damage,
    // when the save is as it was.
    if (c.outcome == Outcome::AsItWas) {
      EXPECT_GE(run.s.backend.bells, 1);
      if (c.phase == Phase::Saving) {
        EXPECT_TRUE(run.shown("Press any key to go back to the roster."));
      }
      EXPECT_FALSE(run.shown("has been saved"));
      EXPECT_FALSE(run.shown("may be damaged"));
    } else {
      EXPECT_EQ(run.s.backend.bells, 0);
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
  const std::vector<Step> steps = {
      {"seek the working copy", {FileOp::Seek, kCopy, 0, Fault::None}},
      {"read the working copy", {FileOp::Read, kCopy, 0, Fault::None}},
      {"check: seek to the end", {FileOp::Seek, kSave, 0, Fault::None}},
      {"check: length", {FileOp::Tell, kSave, 0, Fault::None}},
      {"check: read", {FileOp::Read, kSave, 0, Fault::None}},
      {"write: seek", {FileOp::Seek, kSave, 2, Fault::None}},
      {"write: the first byte", {FileOp::Write, kSave, 0, Fault::None}},
      {"write: half-way", {FileOp::Write, kSave, 12000, Fault::None}},
      {"write: the last byte", {FileOp::Write, kSave, -1, Fault::None}},
      {"sync", {FileOp::Sync, kSave, 0, Fault::None}},
      {"read-back: seek", {FileOp::Seek, kSave, 3, Fault::None}},
      {"read-back: length", {FileOp::Tell, kSave, 1, Fault::None}},
      {"read-back: read", {FileOp::Read, kSave, 1, Fault::None}},
      {"closing the working copy", {FileOp::Close, kCopy, 0, Fault::None}},
      {"closing the save", {FileOp::Close, kSave, 0, Fault::None}},
  };
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(step.what) + ", signal " + std::to_string(sig));
      SignalHandlers handlers;
      ASSERT_TRUE(handlers.ok());
      SaveBackRun run;
      bool raised = false;
      Injector injector{{step.at},
                        static_cast<long>(run.before.size()),
                        [&] {
                          raised = true;
                          std::raise(sig);
                        },
                        {}};
      run.atSaveQuestion = [&] {
        run.s.files.fault = [&](FileOp op, const std::string& name, int n) {
          return injector(op, name, n);
        };
      };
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
    Injector injector{{{FileOp::Read, kSave, 100, Fault::None}},
                      static_cast<long>(run.before.size()),
                      [] { std::raise(SIGTERM); },
                      {}};
    if (when == Copying)
      run.atMenu = [&] {
        run.s.files.fault = [&](FileOp op, const std::string& name, int n) {
          return injector(op, name, n);
        };
      };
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
