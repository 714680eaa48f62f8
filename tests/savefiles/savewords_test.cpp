// The one table of what a save-back's outcome says: the screen's lines and
// the command line's line for every outcome, and the editor's own stops.
#include "save/savewords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "savefiles/savereport.h"

namespace qm {
namespace {

saveback::Result resultOf(SaveOutcome outcome) {
  saveback::Result r;
  r.outcome = outcome;
  r.problem = "No space left on device (write)";
  r.onDisk = {OnDisk::Original, "game.sv0 is as it was."};
  return r;
}

// Every outcome the save core gives, and what each reader is told of it:
// the command line is silent only where the save was made, the screen also
// where nothing needed writing; every failure the screen reports goes back
// to where the quit dialog was opened, and the command line's words name
// what failed.
TEST(SaveWords, EveryOutcomeIsWordedForBothReaders) {
  struct Case {
    SaveOutcome outcome;
    bool screenSays;
    bool cliSays;
    bool goesBack;  // the screen's last line: where the editor goes back to
  };
  const Case cases[] = {
      {SaveOutcome::Going, false, false, false},
      {SaveOutcome::Saved, false, false, false},
      {SaveOutcome::Unchanged, false, true, false},
      {SaveOutcome::SavedUnsynced, true, true, false},
      {SaveOutcome::ChangedElsewhere, true, true, true},
      {SaveOutcome::Unreadable, true, true, true},
      {SaveOutcome::ForeignLink, true, true, true},
      {SaveOutcome::BackupFailed, true, true, true},
      {SaveOutcome::NotWritten, true, true, true},
      {SaveOutcome::InPlaceNeeded, true, true, true},
      {SaveOutcome::InPlaceFailed, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.outcome));
    const saveback::Result r = resultOf(c.outcome);
    const std::vector<std::string> lines =
        saveback::screenLines(r, "game.sv0", "the prestige panel");
    const std::string line = saveback::commandLineWords(r, "game.sv0");
    EXPECT_EQ(!lines.empty(), c.screenSays);
    EXPECT_EQ(!line.empty(), c.cliSays);
    if (c.goesBack) {
      EXPECT_EQ(lines.back(),
                " Press any key to go back to the prestige panel.");
    }
    EXPECT_EQ(line.find('\n'), std::string::npos);
    if (c.cliSays && c.outcome != SaveOutcome::Unchanged &&
        c.outcome != SaveOutcome::ChangedElsewhere) {
      EXPECT_NE(line.find(r.problem), std::string::npos) << line;
    }
  }
}

// Outcomes the command line once worded as a new version that could not be
// written now say what they are.
TEST(SaveWords, TheCommandLineSaysWhatEachOutcomeWas) {
  EXPECT_EQ(saveback::commandLineWords(resultOf(SaveOutcome::InPlaceFailed),
                                       "game.sv0"),
            "writing game.sv0 in place failed: No space left on device "
            "(write). game.sv0 is as it was.");
  EXPECT_EQ(
      saveback::commandLineWords(resultOf(SaveOutcome::NotWritten), "game.sv0"),
      "nothing was saved: the new version of game.sv0 cannot be "
      "written: No space left on device (write). game.sv0 is as it "
      "was.");
}

// The editor's own stops, over the result the last save-back left.
TEST(SaveWords, TheEditorsOwnStopsSayWhoHoldsTheSaveAndWhatIsKept) {
  saveback::Result r = resultOf(SaveOutcome::InPlaceFailed);
  r.backupKept = true;
  r.backupFile = "game.sv0.qm-backup.2";
  const auto lines = [&](SaveStop stop, Stream::Locking by) {
    return saveReportLines({r, stop, "game.sv0", "the roster", by});
  };
  EXPECT_EQ(lines(SaveStop::Locked, Stream::Locking::Program).front(),
            " Nothing was saved: another program holds a lock on game.sv0.");
  EXPECT_EQ(lines(SaveStop::Locked, Stream::Locking::Quartermaster).front(),
            " Nothing was saved: game.sv0 is open in another Quartermaster.");
  const std::vector<std::string> damaged =
      lines(SaveStop::Damaged, Stream::Locking::Taken);
  EXPECT_NE(damaged.front().find("kept in game.sv0.qm-backup.2"),
            std::string::npos);
  EXPECT_EQ(damaged.back(), " Press any key to go back to the roster.");
  EXPECT_EQ(lines(SaveStop::NoBytes, Stream::Locking::Taken).front(),
            " Nothing was saved: the working copy cannot be read: No space "
            "left on device (write).");
  // Not stopped: the save core's result speaks.
  EXPECT_EQ(lines(SaveStop::None, Stream::Locking::Taken),
            saveback::screenLines(r, "game.sv0", "the roster"));
}

}  // namespace
}  // namespace qm
