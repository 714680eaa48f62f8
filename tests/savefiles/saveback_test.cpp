// Writing the working copy back when something goes wrong on the way.
#include "save/saveback.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "runs.h"
#include "save/versions.h"
#include "savefiles/tidy.h"

namespace qm::test {
namespace {

const uint16_t kAnyKey = 0x3920;  // the space bar

// The first write of the save fails, cut by a full disk at byte 500: the
// first save-back fails half-way, a second one can succeed.
void failTheFirstTry(SaveBackRun& run) {
  run.s.files.fault = [failed = false](const Operation& o) mutable {
    if (failed || o.op != FileOp::Write ||
        o.file.find(".game.sv0.qm-new.") == std::string::npos ||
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
  // The new version was never written: no backup was kept for it.
  EXPECT_EQ(run.s.folder.entries(), (std::vector<std::string>{"game.sv0"}));
  // What the program does now is editing again, for the fault hook too.
  EXPECT_EQ(run.s.files.phase(), Phase::Editing);
}

TEST(SaveBack, ASecondTryAfterAFailureSaves) {
  SaveBackRun run;
  failTheFirstTry(run);
  run.s.backend.keys({kAnyKey, key::Q, key::y, key::y});
  run.s.run();
  EXPECT_EQ(run.s.status, 1);
  EXPECT_EQ(run.s.folder.get("game.sv0"), run.edited);
  EXPECT_EQ(run.s.folder.get("game.sv0.qm-backup.1"), run.before);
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
    EXPECT_TRUE(
        run.shown("Nothing was saved: game.sv0 has been changed by another "
                  "program since it was opened (is the game running?)."))
        << run.message();
    // What the save on disk now holds, read back.
    EXPECT_TRUE(run.shown(
        how == Deleted
            ? "game.sv0 is no longer in the folder."
            : "game.sv0 holds neither its old bytes nor your edits (read back "
              "from the disk)."))
        << run.message();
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

// Once another program has changed the save, this session can no longer
// save it, and quitting says what y does now: it quits without saving (n
// goes back with the edits), in place of a "Save changes?" whose y could
// only be refused again.
TEST(SaveBack, AfterTheSaveChangedElsewhereQuittingSaysWhatYDoes) {
  for (const bool fromPanel : {false, true}) {
    SCOPED_TRACE(fromPanel ? "from the prestige panel" : "from the roster");
    SaveBackRun run;
    auto theirs = run.before;
    theirs[5000] = static_cast<uint8_t>(~theirs[5000]);
    run.atSaveQuestion = [&] { run.s.folder.put("game.sv0", theirs); };
    std::vector<uint16_t> keys = {key::Digit[1]};
    if (fromPanel) keys.push_back(key::P);
    // Refused; then quit and n (back, the edits kept: quitting asks
    // again), then quit and y.
    for (uint16_t k : {key::Q, key::y, key::y, kAnyKey, key::Q, key::y, key::n,
                       key::Q, key::y, key::y})
      keys.push_back(k);
    run.s.backend.queue.clear();
    run.s.backend.keys(keys);
    run.s.run();
    const std::string question =
        "game.sv0 has been changed by another program since it was opened: "
        "saving would undo those changes, so this session cannot save yours. "
        "Quit without saving them? (y quits, n goes back to " +
        std::string(fromPanel ? "the prestige panel" : "the roster") + ")";
    int asked = 0;
    for (const std::string& screen : run.log.screens)
      if (SaveBackRun::flowed(screen).find(question) != std::string::npos)
        ++asked;
    EXPECT_EQ(asked, 2) << screenText(run.s.console);
    EXPECT_EQ(run.saveQuestions(), 1);
    EXPECT_EQ(run.s.status, 1);
    EXPECT_EQ(run.s.folder.get("game.sv0"), theirs);
    EXPECT_EQ(run.s.folder.entries(), std::vector<std::string>{"game.sv0"});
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

// Whatever the save is on disk, the save-back replaces it where its name
// leads and keeps what it held as the backup, a copy of its own: a plain
// file, a symbolic link (replaced at its target, and still a link), a file
// with a second name (that name keeps the old bytes, as the backup does),
// and an older version already there, or a link at the first version's
// name (passed over for the next number, never followed nor replaced).
TEST(SaveBack, ReplacesTheSaveWhereItsNameLeadsAndKeepsTheBackup) {
  enum Kind { Plain, Link, SecondName, OlderBackup, BackupIsALink };
  for (Kind kind : {Plain, Link, SecondName, OlderBackup, BackupIsALink}) {
    SCOPED_TRACE(kind);
    SaveBackRun run;
    Session& s = run.s;
    const std::string save = s.folder.file("game.sv0");
    const std::vector<uint8_t> outside = {'k', 'e', 'e', 'p'};
    if (kind == Link) {
      ASSERT_EQ(mkdir(s.folder.file("campaign").c_str(), 0755), 0);
      ASSERT_EQ(std::rename(save.c_str(),
                            s.folder.file("campaign/first.sav").c_str()),
                0);
      ASSERT_EQ(symlink("campaign/first.sav", save.c_str()), 0);
    }
    if (kind == SecondName) {
      ASSERT_EQ(link(save.c_str(), s.folder.file("mine.sav").c_str()), 0);
    }
    if (kind == OlderBackup) s.folder.put("game.sv0.qm-backup.1", {1, 2, 3});
    if (kind == BackupIsALink) {
      s.folder.put("outside", outside);
      ASSERT_EQ(
          symlink("outside", s.folder.file("game.sv0.qm-backup.1").c_str()), 0);
    }
    struct stat before {};
    ASSERT_EQ(stat(save.c_str(), &before), 0);
    s.run();
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.folder.get("game.sv0"), run.edited);
    // The versions are kept beside the file the save's name leads to.
    const bool second = kind == OlderBackup || kind == BackupIsALink;
    const std::string backupName = kind == Link
                                       ? "campaign/first.sav.qm-backup.1"
                                   : second ? "game.sv0.qm-backup.2"
                                            : "game.sv0.qm-backup.1";
    EXPECT_EQ(s.folder.get(backupName), run.before);
    // A new file took the save's place; the backup is a file of its own,
    // neither the old save's file nor the new one's.
    struct stat now {
    }, backup{};
    ASSERT_EQ(stat(save.c_str(), &now), 0);
    ASSERT_EQ(lstat(s.folder.file(backupName).c_str(), &backup), 0);
    EXPECT_NE(now.st_ino, before.st_ino);
    EXPECT_NE(backup.st_ino, before.st_ino);
    EXPECT_NE(backup.st_ino, now.st_ino);
    EXPECT_EQ(backup.st_nlink, 1u);
    std::vector<std::string> left = {"game.sv0", "game.sv0.qm-backup.1"};
    if (kind == OlderBackup) {
      // The older version keeps its bytes under its own number.
      EXPECT_EQ(s.folder.get("game.sv0.qm-backup.1"),
                (std::vector<uint8_t>{1, 2, 3}));
    }
    if (second) left.push_back("game.sv0.qm-backup.2");
    if (kind == Link) {
      struct stat name {};
      ASSERT_EQ(lstat(save.c_str(), &name), 0);
      EXPECT_TRUE(S_ISLNK(name.st_mode));
      EXPECT_EQ(s.folder.get("campaign/first.sav"), run.edited);
      left = {"campaign", "game.sv0"};
      EXPECT_EQ(
          listNames(s.folder.file("campaign")),
          (std::vector<std::string>{"first.sav", "first.sav.qm-backup.1"}));
    }
    if (kind == SecondName) {
      EXPECT_EQ(s.folder.get("mine.sav"), run.before);
      left.push_back("mine.sav");
    }
    if (kind == BackupIsALink) {
      struct stat link {};
      ASSERT_EQ(lstat(s.folder.file("game.sv0.qm-backup.1").c_str(), &link), 0);
      EXPECT_TRUE(S_ISLNK(link.st_mode));
      EXPECT_EQ(s.folder.get("outside"), outside);
      left.push_back("outside");
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(s.folder.entries(), left);
  }
}

// The new save has the save's permission bits; run as root, its owner and
// group too.
TEST(SaveBack, TheNewSaveKeepsTheModeAndTheOwner) {
  SaveBackRun run;
  Session& s = run.s;
  const std::string save = s.folder.file("game.sv0");
  ASSERT_EQ(chmod(save.c_str(), 0640), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(save.c_str(), 65534, 65534), 0);
  }
  s.run();
  EXPECT_EQ(s.folder.get("game.sv0"), run.edited);
  struct stat now {};
  ASSERT_EQ(stat(save.c_str(), &now), 0);
  EXPECT_EQ(now.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(now.st_uid, 65534u);
    EXPECT_EQ(now.st_gid, 65534u);
  }
}

// Where rename cannot serve, the save-back asks before anything is written,
// and only y writes in place (the same file): a folder that takes no new
// file (then no backup can be kept either), or an owner the new file cannot
// be given (then the backup is kept first). Nothing else appears in the
// folder.
TEST(SaveBack, WhereRenameCannotServeItAsksBeforeWritingInPlace) {
  enum Why { Folder, Owner };
  for (Why why : {Folder, Owner}) {
    for (uint16_t answer : {key::y, key::n}) {
      SCOPED_TRACE(std::to_string(why) + (answer == key::y ? " y" : " n"));
      SaveBackRun run;
      Session& s = run.s;
      struct stat before {};
      ASSERT_EQ(stat(s.folder.file("game.sv0").c_str(), &before), 0);
      s.files.fault = [&](const Operation& o) {
        if (why == Folder && o.op == FileOp::Create &&
            o.phase == Phase::Prepare)
          return Fault::failWith(EACCES);
        if (why == Owner && o.op == FileOp::Owner)
          return Fault::failWith(EPERM);
        return Fault::None;
      };
      // The new file's owner differs from the save's only if the save has
      // another; the fault stands for the system refusing to change it.
      if (why == Owner) {
        if (geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
        ASSERT_EQ(chown(s.folder.file("game.sv0").c_str(), 65534, 65534), 0);
      }
      const std::string question =
          why == Folder ? "Save in place, without a backup? (y/n)"
                        : "Save in place? (y/n)";
      bool asked = false;
      std::vector<uint8_t> whileAsked;
      std::vector<std::string> entriesAsked;
      s.backend.onWait = [&, wait = s.backend.onWait](const Console& con) {
        wait(con);
        if (!asked && SaveBackRun::flowed(screenText(con)).find(question) !=
                          std::string::npos) {
          asked = true;
          whileAsked = s.folder.get("game.sv0");
          entriesAsked = s.folder.entries();
        }
      };
      // Keys the question does not take, then the answer; after n, a key
      // for the message, and quitting without saving.
      s.backend.keys(
          {key::Escape, key::Enter, answer, kAnyKey, key::Q, key::y, key::n});
      s.run();
      EXPECT_TRUE(asked);
      EXPECT_EQ(whileAsked, run.before);
      EXPECT_EQ(entriesAsked, std::vector<std::string>{"game.sv0"});
      EXPECT_TRUE(run.shown(
          why == Folder
              ? "game.sv0 can be written, but its folder does not let a new "
                "file be made there (Permission denied): it cannot be "
                "replaced safely, and no backup can be kept."
              : "A new file cannot be given the owner and group of game.sv0 "
                "(Operation not permitted): it cannot be replaced safely."));
      EXPECT_EQ(s.status, 1);
      EXPECT_FALSE(run.shown("Saving failed"));
      const bool saved = answer == key::y;
      EXPECT_EQ(s.folder.get("game.sv0"), saved ? run.edited : run.before);
      if (!saved) {
        EXPECT_TRUE(run.shown(
            "Nothing was saved. game.sv0 is as it was, read back from the "
            "disk."));
      }
      const bool backup = saved && why == Owner;
      EXPECT_EQ(s.folder.entries(),
                backup ? (std::vector<std::string>{"game.sv0",
                                                   "game.sv0.qm-backup.1"})
                       : std::vector<std::string>{"game.sv0"});
      if (backup) {
        EXPECT_EQ(s.folder.get("game.sv0.qm-backup.1"), run.before);
      }
      struct stat after {};
      ASSERT_EQ(stat(s.folder.file("game.sv0").c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
    }
  }
}

// The same with a folder that is read-only for the user indeed.
TEST(SaveBack, AReadOnlyFolderAsksBeforeWritingInPlace) {
  AsOrdinaryUser user;
  if (!user.ok()) GTEST_SKIP() << "file modes do not bind root";
  SaveBackRun run;
  Session& s = run.s;
  ASSERT_EQ(chmod(s.folder.path.c_str(), 0555), 0);
  ASSERT_NE(faccessat(AT_FDCWD, s.folder.path.c_str(), W_OK, AT_EACCESS), 0);
  s.backend.keys({key::y});
  s.run();
  EXPECT_TRUE(run.shown("Save in place, without a backup? (y/n)"));
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.folder.get("game.sv0"), run.edited);
  EXPECT_EQ(s.folder.entries(), std::vector<std::string>{"game.sv0"});
  ASSERT_EQ(chmod(s.folder.path.c_str(), 0755), 0);
}

// Written in place, a failure puts the old bytes back at once, and the
// report comes from what the save on disk then holds, read back and compared
// with the original and the edited bytes; "save again" only when a second
// save-back can succeed.
TEST(SaveBack, AFailedWriteInPlaceSaysWhatTheSaveOnDiskHolds) {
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
        "game.sv0 has been put back exactly as it was, read back from the "
        "disk."},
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
       {"Saving reported a failure: Input/output error (sync), and putting "
        "back the old bytes failed, but game.sv0 holds your edits, read back "
        "from the disk.",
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
       {"Saving failed: No space left on device (write), and putting back the "
        "old bytes failed too. game.sv0 holds neither its old bytes nor your "
        "edits (read back from the disk).",
        "No copy of its previous version could be kept in its folder."},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveBackRun run;
    bool fired = false;
    // The folder takes no new file: every save-back asks to write in place.
    run.s.files.fault = [&](const Operation& o) {
      if (o.op == FileOp::Create && o.phase == Phase::Prepare)
        return Fault::failWith(EROFS);
      return c.fault(o, fired);
    };
    // y to write in place, the message, then quitting once more: saving
    // again where a second save-back can succeed; where none can, the
    // question says so, and y quits without saving.
    run.s.backend.keys({key::y, kAnyKey, key::Q, key::y, key::y, key::y});
    run.s.run();
    for (const std::string& text : c.said)
      EXPECT_TRUE(run.shown(text)) << "not shown: " << text << "\n"
                                   << run.message();
    EXPECT_EQ(run.shown("save again"), c.againOffered);
    if (c.holds != Original) {
      EXPECT_FALSE(run.shown("put back exactly"));
    }
    EXPECT_EQ(run.s.folder.entries(), std::vector<std::string>{"game.sv0"});
    if (c.againOffered) {
      // The fault made once has passed: the second save-back saves.
      EXPECT_EQ(run.s.status, 1);
      EXPECT_EQ(run.s.folder.get("game.sv0"), run.edited);
      continue;
    }
    EXPECT_TRUE(run.shown(
        "The last save left game.sv0 neither as it was nor with your edits, "
        "so this session cannot save your changes. Quit without saving them? "
        "(y quits, n goes back to the roster)"))
        << screenText(run.s.console);
    EXPECT_EQ(run.saveQuestions(), 1);
    EXPECT_EQ(run.s.status, 1);
    const std::vector<uint8_t> now = run.s.folder.get("game.sv0");
    EXPECT_NE(now, run.before);
    EXPECT_NE(now, run.edited);
  }
}

// Slot 4's save, game.sv3, of three units; returns its bytes.
std::vector<uint8_t> putThreeUnits(Session& s) {
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, recipe.layout);
  s.putSlot(4, recipe);
  return s.folder.get("game.sv3");
}

// Without the screen (WriteSave, the save core's save-back on the Editor's
// variables): the save-back opens and locks the slot's save itself, saves
// new bytes of another length, keeps the bytes it held as the backup, and
// leaves its outcome; a save held by another Quartermaster is left alone. A
// restore is the same call with the backup's bytes: the current save becomes
// the new backup.
TEST(SaveBack, WithoutTheScreenTheSaveBackOpensLocksAndSaves) {
  Session s;
  const std::vector<uint8_t> before = putThreeUnits(s);
  std::vector<uint8_t> longer = before;
  longer.push_back(7);
  auto writeSave = [&](Editor& e, const std::vector<uint8_t>& expected,
                       const std::vector<uint8_t>& bytes) {
    e.SlotFile[4] = "game.sv3";
    e.FileEdited = 4;
    e.OriginalSave = expected;
    e.WriteSave(bytes, false);
  };
  {
    Files other(s.folder.path);
    StreamPtr held = other.open("game.sv3", "r+b");
    ASSERT_TRUE(held->lock());
    writeSave(s.editor, before, longer);
    EXPECT_EQ(s.editor.SaveStopped, SaveStop::Locked);
    EXPECT_FALSE(s.editor.gamefile);
    EXPECT_EQ(s.folder.entries(), std::vector<std::string>{"game.sv3"});
  }
  writeSave(s.editor, before, longer);
  EXPECT_EQ(s.editor.SaveResult.outcome, SaveOutcome::Saved);
  EXPECT_TRUE(s.editor.SaveResult.backupKept);
  EXPECT_TRUE(s.editor.SaveResult.folderSynced);
  EXPECT_EQ(s.folder.get("game.sv3"), longer);
  EXPECT_EQ(s.folder.get("game.sv3.qm-backup.1"), before);
  EXPECT_EQ(s.editor.OriginalSave, longer);
  EXPECT_TRUE(s.console.text(20).find_first_not_of(' ') == std::string::npos);

  // The restore, in a fresh editor: the backup's bytes swapped in; the
  // save's become the newest version, the one restored keeps its number
  // and its file.
  ScriptedBackend backend;
  Console console(backend);
  Files files(s.folder.path);
  s.editor.gamefile.reset();
  Editor restore(console, files);
  writeSave(restore, longer, s.folder.get("game.sv3.qm-backup.1"));
  EXPECT_EQ(restore.SaveResult.outcome, SaveOutcome::Saved);
  EXPECT_EQ(s.folder.get("game.sv3"), before);
  EXPECT_EQ(s.folder.get("game.sv3.qm-backup.2"), longer);
  EXPECT_EQ(s.folder.get("game.sv3.qm-backup.1"), before);
  EXPECT_EQ(s.folder.entries(),
            (std::vector<std::string>{"game.sv3", "game.sv3.qm-backup.1",
                                      "game.sv3.qm-backup.2"}));
}

// The version is a copy: given the save's owner, group and mode (run as
// root, on another user's private save), and locked from its making until
// it has its number, so that a second Quartermaster starting meanwhile
// (while it is written, or between its sync and its rename, as on FAT)
// never takes it for litter.
TEST(Versions, ACopyIsTheSavesOwnersAndLockedWhileItIsWritten) {
  SaveBackRun run;
  Session& s = run.s;
  const std::string save = s.folder.file("game.sv0");
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(save.c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(chmod(save.c_str(), 0600), 0);
  int tidied = 0;
  s.files.fault = [&](const Operation& o) {
    const bool writing = o.op == FileOp::Write && tidied == 0;
    const bool renaming = o.op == FileOp::Rename && tidied == 1;
    if (o.phase == Phase::Backup && (writing || renaming)) {
      // A second start, while the copy is being written, and again just
      // before it is given its number.
      ++tidied;
      Files files(s.folder.path);
      tidyFolder(files);
    }
    return Fault::None;
  };
  s.run();
  EXPECT_EQ(tidied, 2);
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.folder.get("game.sv0"), run.edited);
  EXPECT_EQ(s.folder.get("game.sv0.qm-backup.1"), run.before);
  struct stat st {};
  ASSERT_EQ(stat(s.folder.file("game.sv0.qm-backup.1").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
  EXPECT_EQ(s.folder.entries(),
            (std::vector<std::string>{"game.sv0", "game.sv0.qm-backup.1"}));
}

// A save written in place (its owner cannot be given to a new file) keeps
// its bytes as the newest version too, and the versions before it stay.
TEST(Versions, ASaveWrittenInPlaceKeepsAVersion) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  SaveBackRun run;
  Session& s = run.s;
  const std::vector<uint8_t> older = {1, 2, 3};
  s.folder.put("game.sv0.qm-backup.1", older);
  ASSERT_EQ(chown(s.folder.file("game.sv0").c_str(), 65534, 65534), 0);
  s.files.fault = [&](const Operation& o) {
    if (o.op == FileOp::Owner && o.phase == Phase::Prepare)
      return Fault::failWith(EPERM);
    return Fault::None;
  };
  s.backend.keys({key::y});
  s.run();
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.folder.get("game.sv0"), run.edited);
  EXPECT_EQ(s.folder.get("game.sv0.qm-backup.2"), run.before);
  EXPECT_EQ(s.folder.get("game.sv0.qm-backup.1"), older);
}

// A save of the same bytes writes nothing and keeps every version, and
// ends exactly as a save that wrote ends: status 1, the screen left as the
// end leaves it, nothing said and no key waited for.
TEST(Versions, TheSameBytesWriteNothingAndEndAsASaveThatWrote) {
  std::vector<std::string> ends[2];
  for (const bool same : {false, true}) {
    SCOPED_TRACE(same ? "the same bytes" : "new bytes");
    SaveBackRun run;
    Session& s = run.s;
    if (same) {
      run.edited = run.before;
      run.editedAt.clear();
    }
    s.folder.put("game.sv0.qm-backup.1", {1, 2, 3});
    struct stat before {};
    ASSERT_EQ(stat(s.folder.file("game.sv0").c_str(), &before), 0);
    s.run();
    EXPECT_EQ(s.status, 1);
    EXPECT_TRUE(s.backend.queue.empty());
    EXPECT_FALSE(run.shown("already holds"));
    EXPECT_FALSE(run.shown("Press any key"));
    for (int y = 1; y <= 25; ++y) ends[same ? 1 : 0].push_back(s.row(y));
    struct stat now {};
    ASSERT_EQ(stat(s.folder.file("game.sv0").c_str(), &now), 0);
    EXPECT_EQ(now.st_ino == before.st_ino, same);
    EXPECT_EQ(s.folder.get("game.sv0.qm-backup.1"),
              (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(s.folder.entries().size(), same ? 2u : 3u);
  }
  EXPECT_EQ(ends[0], ends[1]);
}

// A save whose name is a symbolic link another user planted (to a file of
// root's in a private folder) is not followed: nothing is written, neither
// there nor beside the link, and the message says why.
TEST(Versions, AnotherUsersLinkIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant another's link";
  SaveBackRun run;
  Session& s = run.s;
  ASSERT_EQ(mkdir(s.folder.file("private").c_str(), 0700), 0);
  const std::string target = s.folder.file("private/root.sav");
  ASSERT_EQ(std::rename(s.folder.file("game.sv0").c_str(), target.c_str()), 0);
  ASSERT_EQ(symlink(target.c_str(), s.folder.file("game.sv0").c_str()), 0);
  ASSERT_EQ(lchown(s.folder.file("game.sv0").c_str(), 65534, 65534), 0);
  s.backend.keys({kAnyKey, key::Q, key::y, key::n});
  s.run();
  EXPECT_EQ(s.status, 1);
  EXPECT_TRUE(
      run.shown("Nothing was saved: game.sv0 is a symbolic link of "
                "user 65534's, neither yours nor root's"));
  EXPECT_EQ(build::readFile(target), run.before);
  EXPECT_EQ(listNames(s.folder.file("private")),
            std::vector<std::string>{"root.sav"});
  EXPECT_EQ(s.folder.entries(),
            (std::vector<std::string>{"game.sv0", "private"}));
}

// The save core's save-back on its own, with no Editor and no console: a
// save already known to be changed is refused before anything is written;
// the same bytes write nothing; new bytes replace the save, the old ones
// become its newest version, and the stream handed in is then the new
// file, still holding the save's lock.
TEST(SaveBack, TheCoreSavesFromItsInputsAlone) {
  Session s;
  const std::vector<uint8_t> before = putThreeUnits(s);
  std::vector<uint8_t> after = before;
  after[40] ^= 0x5a;
  Files& files = s.files;
  StreamPtr save = files.open("game.sv3", "r+b");
  ASSERT_TRUE(save->lock());

  const saveback::Result refused = saveback::saveBack(
      files, save, {before, after, false, true, versions::kDefaultKept});
  EXPECT_EQ(refused.outcome, SaveOutcome::ChangedElsewhere);
  EXPECT_TRUE(refused.changedElsewhere);
  EXPECT_EQ(refused.onDisk.what, OnDisk::Original);
  EXPECT_FALSE(refused.holdsNewBytes());
  EXPECT_EQ(s.folder.entries(), std::vector<std::string>{"game.sv3"});

  const saveback::Result same = saveback::saveBack(
      files, save, {before, before, false, false, versions::kDefaultKept});
  EXPECT_EQ(same.outcome, SaveOutcome::Unchanged);
  EXPECT_EQ(s.folder.entries(), std::vector<std::string>{"game.sv3"});

  const Stream* opened = save.get();
  const saveback::Result saved = saveback::saveBack(
      files, save, {before, after, false, false, versions::kDefaultKept});
  EXPECT_EQ(saved.outcome, SaveOutcome::Saved);
  EXPECT_TRUE(saved.backupKept);
  EXPECT_TRUE(saved.folderSynced);
  EXPECT_TRUE(saved.holdsNewBytes());
  EXPECT_EQ(saved.backupFile, "game.sv3.qm-backup.1");
  EXPECT_EQ(s.folder.get("game.sv3"), after);
  EXPECT_EQ(s.folder.get("game.sv3.qm-backup.1"), before);
  ASSERT_TRUE(save);
  EXPECT_NE(save.get(), opened);
  EXPECT_TRUE(save->stillNamed());
  Files other(s.folder.path);
  EXPECT_FALSE(other.open("game.sv3", "r+b")->lock());
}

}  // namespace
}  // namespace qm::test
