// The fault tests of the stop signals, which are POSIX signals
// raised in the process (Windows has none: its console's control
// handler stands in, in the console back end).
#include <climits>
#include <csignal>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/signals.h"
#include "faults.h"
#include "runs.h"

namespace qm::test {
namespace {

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
      {"check: read", {FileOp::Read, kSave, Phase::Check, 0, none}},
      {"new file: made",
       {FileOp::Create, kNew, Phase::Prepare, kAnyByte, none}},
      {"new file: its mode",
       {FileOp::Mode, kNew, Phase::Prepare, kAnyByte, none}},
      {"backup: the copy made",
       {FileOp::Create, kBackupNew, Phase::Backup, kAnyByte, none}},
      {"backup: renamed",
       {FileOp::Rename, kBackupNew, Phase::Backup, kAnyByte, none}},
      {"backup: its folder synced",
       {FileOp::SyncFolder, kAnyFile, Phase::Backup, kAnyByte, none}},
      {"write: the first byte", {FileOp::Write, kNew, Phase::Write, 0, none}},
      {"write: half-way", {FileOp::Write, kNew, Phase::Write, 12000, none}},
      {"write: the last byte",
       {FileOp::Write, kNew, Phase::Write, kLast, none}},
      {"sync", {FileOp::Sync, kNew, Phase::Sync, kAnyByte, none}},
      {"read-back", {FileOp::Read, kNew, Phase::ReadBack, 0, none}},
      {"replace: the last look",
       {FileOp::Read, kSave, Phase::Replace, 0, none}},
      {"replace: renamed",
       {FileOp::Rename, kNew, Phase::Replace, kAnyByte, none}},
      {"the folder synced",
       {FileOp::SyncFolder, kAnyFile, Phase::FolderSync, kAnyByte, none}},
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
      EXPECT_EQ(run.s.folder.get(kBackup), run.before);
      EXPECT_EQ(run.s.folder.entries(),
                (std::vector<std::string>{kSave, kBackup}));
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
