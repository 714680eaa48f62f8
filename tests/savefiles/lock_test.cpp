// Two editors on one save: the second is refused at opening, at once and in
// one line, for as long as the first holds the save.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "locks.h"
#include "runs.h"

namespace qm::test {
namespace {

const std::string kRefused = " game.sv0 is open in another Quartermaster.";

// A second editor, on the game folder of a session.
struct Second {
  explicit Second(const std::string& folder) : files(folder) {}
  ScriptedBackend backend;
  Console console{backend};
  Files files;
  Editor editor{console, files};
  int status = -1;
  void run() {
    try {
      status = editor.run();
    } catch (const ScriptEnded&) {
      status = -1;
    }
  }
  bool refused() const {
    return console.text(20).find(kRefused) == 0 &&
           console.cell(2, 20).fg == colour::Yellow && !editor.gamefile &&
           console.text(18).find("file number to edit") != std::string::npos;
  }
};

// While the first editor waits at its save question, a second one is
// refused the save (its digit chirps, the menu stays); the first then saves,
// and once it has ended, a third opens the save it wrote.
TEST(Lock, ASecondEditorIsRefusedTheSaveUntilTheFirstEnds) {
  SaveBackRun run;
  Second second(run.s.folder.path);
  run.atSaveQuestion = [&] {
    second.backend.keys({key::Digit[1]});
    second.run();
  };
  run.s.run();
  EXPECT_EQ(run.s.status, 1);
  EXPECT_EQ(second.status, -1);
  EXPECT_TRUE(second.refused()) << screenText(second.console);
  EXPECT_EQ(second.backend.chirps(), 1);
  EXPECT_EQ(second.console.text(21).find_first_not_of(' '), std::string::npos);

  EXPECT_EQ(run.s.folder.get("game.sv0"), run.edited);
  Second third(run.s.folder.path);
  third.backend.keys({key::Digit[1]});
  third.run();
  ASSERT_TRUE(third.editor.gamefile);
  EXPECT_EQ(third.editor.OriginalSave, run.edited);
  EXPECT_EQ(workingCopy(third.editor), run.edited);
}

// The save-back replaces the save's file with a new one, locked before it
// takes the save's name: from the rename on, a second editor is refused the
// new save as it was the old one.
TEST(Lock, TheLockMovesWithTheSaveToItsNewFile) {
  SaveBackRun run;
  Second second(run.s.folder.path);
  bool tried = false;
  run.s.files.fault = [&](const Operation& o) {
    if (!tried && o.op == FileOp::SyncFolder && o.phase == Phase::FolderSync) {
      tried = true;
      EXPECT_EQ(run.s.folder.get("game.sv0"), run.edited);
      second.backend.keys({key::Digit[1]});
      second.run();
    }
    return Fault::None;
  };
  run.s.run();
  EXPECT_TRUE(tried);
  EXPECT_EQ(run.s.status, 1);
  EXPECT_TRUE(second.refused()) << screenText(second.console);
  EXPECT_EQ(run.s.folder.get("game.sv0"), run.edited);
}

// An editor that opened the save just before another one's save-back
// replaced it, and won the lock on the old file after that one ended, lets
// it go and opens the file the name now leads to.
TEST(Lock, ALockWonOnAReplacedFileIsLetGo) {
  Session s;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, recipe.layout);
  s.putSlot(1, recipe);
  std::vector<uint8_t> newer = s.folder.get("game.sv0");
  newer[100] ^= 0x40;
  bool replaced = false;
  s.files.fault = [&](const Operation& o) {
    if (!replaced && o.op == FileOp::Lock && o.phase == Phase::Opening) {
      replaced = true;
      s.folder.put("game.new", newer);
      EXPECT_EQ(std::rename(s.folder.file("game.new").c_str(),
                            s.folder.file("game.sv0").c_str()),
                0);
    }
    return Fault::None;
  };
  s.backend.keys({key::Digit[1]});
  s.run();
  EXPECT_TRUE(replaced);
  ASSERT_TRUE(s.editor.gamefile);
  EXPECT_TRUE(s.editor.gamefile->stillNamed());
  EXPECT_EQ(s.editor.OriginalSave, newer);
  EXPECT_EQ(workingCopy(s.editor), newer);
}

// Asking again while the save is still held says the same line again, on
// the same row; every other slot still opens.
TEST(Lock, TheRefusalStaysOneLineAndOtherSlotsOpen) {
  Session first;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, recipe.layout);
  first.putSlot(1, recipe);
  first.putSlot(2, recipe);
  first.backend.keys({key::Digit[1]});
  first.run();
  ASSERT_TRUE(first.editor.gamefile);
  Second second(first.folder.path);
  second.backend.keys({key::Digit[1], key::KeypadDigit[1], key::Digit[2]});
  int refusedAt = 0;
  second.backend.onWait = [&](const Console&) {
    if (second.backend.queue.size() == 1 && second.refused()) ++refusedAt;
  };
  second.run();
  EXPECT_EQ(refusedAt, 1);
  EXPECT_EQ(second.backend.chirps(), 2);
  ASSERT_TRUE(second.editor.gamefile);
  EXPECT_EQ(second.editor.gamefile->name(), "game.sv1");
}

// The lock is the system's, so it holds between processes: a child process
// holding the save keeps this one from opening it, and once this one holds
// it, the child is kept out.
TEST(Lock, HoldsAgainstAnotherProcess) {
  Session s;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, recipe.layout);
  s.putSlot(1, recipe);

  int toChild[2], fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Locks the save and says so; on 'r' lets go of it and says so; on
    // 't' tries to lock it again, and ends with 0 when refused.
    close(toChild[1]);
    close(fromChild[0]);
    Files files(s.folder.path);
    StreamPtr save = files.open("game.sv0", "r+b");
    char c = save->lock() ? 'L' : 'x';
    if (write(fromChild[1], &c, 1) != 1) _exit(2);
    if (read(toChild[0], &c, 1) != 1 || c != 'r') _exit(2);
    save.reset();
    c = 'R';
    if (write(fromChild[1], &c, 1) != 1) _exit(2);
    if (read(toChild[0], &c, 1) != 1 || c != 't') _exit(2);
    StreamPtr again = files.open("game.sv0", "r+b");
    _exit(again->lock() ? 1 : 0);
  }
  close(toChild[0]);
  close(fromChild[1]);
  auto tell = [&](char c) { return write(toChild[1], &c, 1) == 1; };
  auto hear = [&] {
    char c = 0;
    return read(fromChild[0], &c, 1) == 1 ? c : '?';
  };
  ASSERT_EQ(hear(), 'L');

  s.backend.keys({key::Digit[1]});
  s.run();
  EXPECT_EQ(s.console.text(20).find(kRefused), 0u) << screenText(s.console);
  EXPECT_FALSE(s.editor.gamefile);
  EXPECT_EQ(s.backend.chirps(), 1);

  ASSERT_TRUE(tell('r'));
  ASSERT_EQ(hear(), 'R');
  Second mine(s.folder.path);
  mine.backend.keys({key::Digit[1]});
  mine.run();
  ASSERT_TRUE(mine.editor.gamefile);

  ASSERT_TRUE(tell('t'));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child took a held lock";
  close(toChild[1]);
  close(fromChild[0]);
}

// The lock the save gets is the kind the build chose, as the system lists
// it: the open file description's on Linux, flock's where the portable ways
// are built (never one the other kind would not see).
TEST(Lock, IsTheKindTheBuildChose) {
  GameFolder folder;
  folder.put("game.sv0", {1, 2, 3});
  Files files(folder.path);
  StreamPtr save = files.open("game.sv0", "r+b");
  ASSERT_TRUE(save->lock());
  if (!std::ifstream("/proc/locks"))
    GTEST_SKIP() << "no /proc/locks to list the locks";
  struct stat st {};
  ASSERT_EQ(stat(folder.file("game.sv0").c_str(), &st), 0);
  // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF": its kind, and its
  // file as device (major:minor, in hex) and inode. The device counts: the
  // same inode number on another file system is another file, locked by
  // another test running at the same time. The system builds the list a
  // page at a time from a list other processes change meanwhile, so that
  // a lock may be listed twice, or missed, while others come and go: the
  // kinds are a set, read again (up to five times) until the file is in it.
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(st.st_dev),
                minor(st.st_dev), static_cast<unsigned long long>(st.st_ino));
  std::set<std::string> kinds;
  for (int reading = 0; reading < 5 && kinds.empty(); ++reading) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
      std::istringstream fields(line);
      std::string number, kind, mode, access, pid, where;
      fields >> number >> kind;
      if (kind == "->") fields >> kind;  // a lock waiting for this one
      fields >> mode >> access >> pid >> where;
      if (where == file) kinds.insert(kind);
    }
  }
  EXPECT_EQ(kinds, std::set<std::string>{QM_HAVE_OFD_LOCKS ? "OFDLCK"
                                         : QM_HAVE_FLOCK   ? "FLOCK"
                                                           : "POSIX"});
}

// Where the system has only the process's locks (classic fcntl, gone once
// any descriptor of the file in the process is closed), the save is held
// all along: through a save-back that fails and reads the save back for
// its report, and on the new file of one that replaces the save. Another
// process is kept out each time.
TEST(Lock, AProcessLockIsHeldThroughTheSaveBack) {
  ClassicLocks classic;
  {
    SCOPED_TRACE("a save-back that fails, then reads the save back");
    SaveBackRun run(classic);
    bool reported = false;
    run.s.files.fault = [&](const Operation& o) {
      if (o.phase == Phase::Report) reported = true;
      return o.op == FileOp::Write && o.phase == Phase::Write ? Fault::Fail
                                                              : Fault::None;
    };
    run.s.run();
    EXPECT_TRUE(reported);
    EXPECT_TRUE(run.shown("is as it was, read back from the disk"));
    ASSERT_TRUE(run.s.editor.gamefile);
    EXPECT_FALSE(anotherProcessCanLock(run.s.folder.file("game.sv0")));
  }
  {
    SCOPED_TRACE("a save-back that replaces the save");
    SaveBackRun run(classic);
    int keptOut = -1;
    run.s.files.fault = [&](const Operation& o) {
      if (keptOut < 0 && o.phase == Phase::FolderSync)
        keptOut = anotherProcessCanLock(run.s.folder.file("game.sv0")) ? 0 : 1;
      return Fault::None;
    };
    run.s.run();
    EXPECT_EQ(keptOut, 1);
    EXPECT_EQ(run.s.folder.get("game.sv0"), run.edited);
  }
}

}  // namespace
}  // namespace qm::test
