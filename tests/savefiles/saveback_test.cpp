// Writing the working copy back when something goes wrong on the way.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "checks.h"

namespace qm::test {
namespace {

const uint16_t kAnyKey = 0x3920;  // the space bar

// The first write of the save fails, cut by a full disk at byte 500: the
// first save-back fails half-way, a second one can succeed.
void failTheFirstTry(SaveBackRun& run) {
  run.s.files.fault = [failed = false](const Operation& o) mutable {
    if (failed || o.op != FileOp::Write || o.file != "game.sv0" ||
        o.phase != Phase::Write || !o.covers(500))
      return Fault::None;
    failed = true;
    return Fault::shortAt(o, 500);
  };
}

TEST(SaveBack, AfterAFailureTheRosterIsBackAndTheEditsAreKept) {
  SaveBackRun run;
  failTheFirstTry(run);
  run.s.backend.keys({kAnyKey});
  run.s.run();
  EXPECT_EQ(run.s.status, -1);
  EXPECT_EQ(run.s.backend.bells, 1);
  EXPECT_EQ(run.s.editor.SaveFailed, 1);
  // The roster with its legend, the dialog gone.
  EXPECT_TRUE(blank(run.s, 17, 26, 50));
  EXPECT_TRUE(cellsAre(run.s, 1, 20, " exp = experience", colour::Yellow,
                       colour::Blue));
  EXPECT_EQ(run.s.editor.CursorX, 28);
  EXPECT_EQ(run.s.editor.CursorY, 6);
  EXPECT_EQ(workingCopy(run.s.editor), run.edited);
  EXPECT_EQ(run.s.folder.get("game.sv0"), run.before);
}

TEST(SaveBack, ASecondTryAfterAFailureSaves) {
  SaveBackRun run;
  failTheFirstTry(run);
  run.s.backend.keys({kAnyKey, key::Q, key::y, key::y});
  run.s.run();
  EXPECT_EQ(run.s.status, 1);
  EXPECT_EQ(run.s.folder.get("game.sv0"), run.edited);
}

TEST(SaveBack, ASaveChangedByAnotherProgramIsNotOverwritten) {
  enum How { InPlace, Longer, RenamedOver, Deleted };
  for (How how : {InPlace, Longer, RenamedOver, Deleted}) {
    SCOPED_TRACE(how);
    SaveBackRun run;
    auto theirs = run.before;
    theirs[5000] = static_cast<uint8_t>(~theirs[5000]);
    if (how == Longer) theirs.push_back(0);
    run.atSaveQuestion = [&] {
      const std::string save = run.s.folder.file("game.sv0");
      if (how == InPlace || how == Longer) run.s.folder.put("game.sv0", theirs);
      if (how == RenamedOver) {
        run.s.folder.put("game.new", theirs);
        ASSERT_EQ(
            std::rename(run.s.folder.file("game.new").c_str(), save.c_str()),
            0);
      }
      if (how == Deleted) {
        ASSERT_EQ(std::remove(save.c_str()), 0);
      }
    };
    run.s.backend.keys({kAnyKey});
    run.s.run();
    const std::string message = run.message();
    EXPECT_NE(message.find("Nothing was saved: game.sv0 has been changed by "
                           "another program since"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("It has not been overwritten."), std::string::npos)
        << message;
    EXPECT_EQ(run.s.status, -1);
    if (how == Deleted) {
      EXPECT_TRUE(run.s.folder.entries().empty());
    } else {
      EXPECT_EQ(run.s.folder.get("game.sv0"), theirs);
      EXPECT_EQ(run.s.folder.entries(), std::vector<std::string>{"game.sv0"});
    }
  }
}

// Through a link, it is the file the link leads to that must still be the
// one opened: a link made to lead to another file counts as a change.
TEST(SaveBack, ALinkMadeToLeadElsewhereCountsAsAChange) {
  SaveBackRun run;
  Session& s = run.s;
  ASSERT_EQ(std::rename(s.folder.file("game.sv0").c_str(),
                        s.folder.file("first.sav").c_str()),
            0);
  ASSERT_EQ(symlink("first.sav", s.folder.file("game.sv0").c_str()), 0);
  auto theirs = run.before;
  theirs[5000] = static_cast<uint8_t>(~theirs[5000]);
  s.folder.put("second.sav", theirs);
  run.atSaveQuestion = [&] {
    ASSERT_EQ(std::remove(s.folder.file("game.sv0").c_str()), 0);
    ASSERT_EQ(symlink("second.sav", s.folder.file("game.sv0").c_str()), 0);
  };
  s.backend.keys({kAnyKey});
  s.run();
  EXPECT_NE(run.message().find("has been changed by another program"),
            std::string::npos)
      << run.message();
  EXPECT_EQ(s.status, -1);
  EXPECT_EQ(s.folder.get("first.sav"), run.before);
  EXPECT_EQ(s.folder.get("second.sav"), theirs);
}

// A folder the user may not make files in has no room for the journal: the
// user is told so before anything is written, and the save is written in
// place without it only on a y. Nothing else appears in the folder.
TEST(SaveBack, AReadOnlyFolderAsksBeforeSavingWithoutTheJournal) {
  for (uint16_t answer : {key::y, key::n}) {
    SCOPED_TRACE(answer);
    AsOrdinaryUser user;
    if (!user.ok()) GTEST_SKIP() << "file modes do not bind root";
    SaveBackRun run;
    Session& s = run.s;
    struct stat before {};
    ASSERT_EQ(stat(s.folder.file("game.sv0").c_str(), &before), 0);
    ASSERT_EQ(chmod(s.folder.path.c_str(), 0555), 0);
    // The folder is read-only for this user indeed.
    ASSERT_NE(faccessat(AT_FDCWD, s.folder.path.c_str(), W_OK, AT_EACCESS), 0);
    bool asked = false;
    std::vector<uint8_t> whileAsked;
    s.backend.onWait = [&, wait = s.backend.onWait](const Console& con) {
      wait(con);
      if (!asked && SaveBackRun::flowed(screenText(con))
                            .find("Save without the journal? (y/n)") !=
                        std::string::npos) {
        asked = true;
        whileAsked = s.folder.get("game.sv0");
      }
    };
    // Keys the question does not take, then the answer; after n, a key
    // for the message, and quitting without saving.
    s.backend.keys(
        {key::Escape, key::Enter, answer, kAnyKey, key::Q, key::y, key::n});
    s.run();
    EXPECT_TRUE(asked);
    EXPECT_EQ(whileAsked, run.before);
    EXPECT_TRUE(
        run.shown("its folder does not let the journal "
                  "game.sv0.qm-journal be made (Permission denied)."));
    EXPECT_EQ(s.status, 1);
    EXPECT_FALSE(run.shown("Saving failed"));
    EXPECT_EQ(s.folder.get("game.sv0"),
              answer == key::y ? run.edited : run.before);
    if (answer == key::n) {
      EXPECT_TRUE(
          run.shown("Nothing was saved: game.sv0 has not been "
                    "changed."));
    }
    EXPECT_EQ(s.folder.entries(), std::vector<std::string>{"game.sv0"});
    struct stat after {};
    ASSERT_EQ(stat(s.folder.file("game.sv0").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
}

}  // namespace
}  // namespace qm::test
