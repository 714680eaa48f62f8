// Writing the working copy back when something goes wrong on the way.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "runs.h"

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
  // What the program does now is editing again, for the fault hook too.
  EXPECT_EQ(run.s.files.phase, Phase::Editing);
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
    // Saving again could only undo the other program's changes: it is not
    // offered, and the message says why.
    EXPECT_TRUE(
        run.shown("This session can no longer save it: that would "
                  "undo those changes."));
    EXPECT_FALSE(run.shown("save again"));
    EXPECT_EQ(run.s.status, -1);
    if (how == Deleted) {
      EXPECT_TRUE(run.s.folder.entries().empty());
    } else {
      EXPECT_EQ(run.s.folder.get("game.sv0"), theirs);
      EXPECT_EQ(run.s.folder.entries(), std::vector<std::string>{"game.sv0"});
    }
  }
}

// After a failure the message comes from what the save on disk holds, read
// back and compared with the original and the edited bytes, whatever the
// failure was; "save again" only when a second save-back can succeed.
TEST(SaveBack, EveryReportSaysWhatTheSaveOnDiskHolds) {
  enum Holds { Original, Edited, Neither };
  struct Case {
    const char* what;
    // Picks the faults; `fired` is for faults made once.
    std::function<Fault(const Operation&, bool& fired)> fault;
    Holds holds;
    std::vector<std::string> said;
    bool againOffered;
  };
  auto save = [](const Operation& o, Phase p) {
    return o.file == "game.sv0" && o.phase == p;
  };
  const std::vector<Case> cases = {
      {"every sync of the original fails, but it is back",
       [&](const Operation& o, bool& fired) {
         if (!fired && save(o, Phase::Write) && o.op == FileOp::Write) {
           fired = true;
           return Fault::shortAt(o, 500);
         }
         return save(o, Phase::Restore) && o.op == FileOp::Sync ? Fault::Fail
                                                                : Fault::None;
       },
       Original,
       {"Saving failed: No space left on device (write).",
        "game.sv0 has been put back exactly as it was."},
       true},
      {"the sync fails and so does every write of the original",
       [&](const Operation& o, bool& fired) {
         if (!fired && save(o, Phase::Sync) && o.op == FileOp::Sync) {
           fired = true;
           return Fault::Fail;
         }
         return save(o, Phase::Restore) && o.op == FileOp::Write ? Fault::Fail
                                                                 : Fault::None;
       },
       Edited,
       {"Saving reported a failure: Input/output error (sync),",
        "and putting back the original failed, but game.sv0 holds your edits, "
        "read back from the disk.",
        "To be sure they are kept, save again, or quit without saving."},
       true},
      {"a full disk half-way, and no write of the original goes through",
       [&](const Operation& o, bool& fired) {
         if (!fired && save(o, Phase::Write) && o.op == FileOp::Write) {
           fired = true;
           return Fault::shortAt(o, 12000);
         }
         return save(o, Phase::Restore) && o.op == FileOp::Write ? Fault::Fail
                                                                 : Fault::None;
       },
       Neither,
       {"Saving failed: No space left on device (write),",
        "and putting back the original bytes failed too: game.sv0 may be "
        "damaged.",
        "Its original is kept in game.sv0.qm-journal; the next start puts it "
        "back.",
        "Your changes are still in the editor, but this session cannot save "
        "them."},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveBackRun run;
    bool fired = false;
    run.s.files.fault = [&](const Operation& o) { return c.fault(o, fired); };
    // The message, then saving once more: refused again where no second
    // save-back can succeed.
    run.s.backend.keys({kAnyKey, key::Q, key::y, key::y, kAnyKey});
    run.s.run();
    for (const std::string& text : c.said)
      EXPECT_TRUE(run.shown(text)) << "not shown: " << text << "\n"
                                   << run.message();
    EXPECT_EQ(run.shown("save again"), c.againOffered);
    EXPECT_FALSE(run.shown("has been saved"));
    if (c.holds != Original) {
      EXPECT_FALSE(run.shown("put back exactly"));
    }
    if (c.holds != Neither) {
      EXPECT_FALSE(run.shown("may be damaged"));
    }
    if (c.againOffered) {
      // The fault made once has passed: the second save-back saves.
      EXPECT_EQ(run.s.status, 1);
      EXPECT_EQ(run.s.folder.get("game.sv0"), run.edited);
      EXPECT_EQ(run.s.folder.entries(), std::vector<std::string>{"game.sv0"});
      continue;
    }
    // The save is neither: the journal stays for the next start, which
    // puts the original back and says so on the menu.
    EXPECT_TRUE(
        run.shown("Nothing was saved: the last save left game.sv0 "
                  "neither as it was nor with your edits."));
    EXPECT_FALSE(run.shown("changed by another program"));
    EXPECT_EQ(run.s.status, -1);
    const std::vector<uint8_t> now = run.s.folder.get("game.sv0");
    EXPECT_NE(now, run.before);
    EXPECT_NE(now, run.edited);
    EXPECT_EQ(run.s.folder.entries(),
              (std::vector<std::string>{"game.sv0", "game.sv0.qm-journal"}));
    run.s.editor.gamefile.reset();  // the program has ended
    Files there(run.s.folder.path);
    ScriptedBackend backend;
    Console console(backend);
    Editor editor(console, there);
    try {
      editor.run();
    } catch (const ScriptEnded&) {
    }
    EXPECT_EQ(run.s.folder.get("game.sv0"), run.before);
    EXPECT_EQ(run.s.folder.entries(), std::vector<std::string>{"game.sv0"});
    EXPECT_NE(console.text(20).find("game.sv0 was put back exactly as it was"),
              std::string::npos)
        << console.text(20);
  }
}

// A save-back that fails when started from the prestige panel goes back
// to the panel, and its message says so.
TEST(SaveBack, AFailureStartedOnThePrestigePanelGoesBackToIt) {
  SaveBackRun run;
  failTheFirstTry(run);
  run.s.backend.queue.clear();
  run.s.backend.keys({key::Digit[1], key::P, key::Q, key::y, key::y, kAnyKey});
  run.s.run();
  EXPECT_EQ(run.s.status, -1);
  EXPECT_TRUE(run.shown("Press any key to go back to the prestige panel."))
      << run.message();
  EXPECT_FALSE(run.shown("go back to the roster"));
  // The panel waits for its keys again: its marker beside the Allied
  // prestige, the legend back and the dialog gone.
  EXPECT_EQ(run.s.at(77, 17).ch, 17);
  EXPECT_EQ(run.s.at(78, 17).ch, 17);
  EXPECT_EQ(run.s.console.wherex(), 77);
  EXPECT_EQ(run.s.console.wherey(), 17);
  EXPECT_TRUE(cellsAre(run.s, 1, 20, " exp = experience", colour::Yellow,
                       colour::Blue));
  EXPECT_TRUE(blank(run.s, 18, 26, 50));
  EXPECT_EQ(run.s.editor.QuitFromPrestige, 0);
  EXPECT_EQ(run.s.folder.get("game.sv0"), run.before);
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
