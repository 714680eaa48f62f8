// Writing the working copy back when something goes wrong on the way.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "checks.h"

namespace qm::test {
namespace {

const std::string kSaveQuestion = "   Save changes? (y/n)   ";
const uint16_t kAnyKey = 0x3920;  // the space bar

// Opens slot 1, marks a change, edits one byte of the working copy and
// answers yes twice; `atSaveQuestion` runs while the save question waits.
struct SaveBackRun {
  Session s;
  std::vector<uint8_t> before;
  std::vector<uint8_t> edited;
  ScreenLog log;
  std::function<void()> atSaveQuestion;
  bool questionSeen = false;

  SaveBackRun() {
    build::SaveSpec spec;
    spec.units = build::sampleUnits(12, spec.layout);
    s.putSlot(1, spec);
    before = s.folder.get("game.sv0");
    edited = before;
    edited[build::recordOffset(0, 0) + field::Ammo] = 3;
    s.backend.onWait = [this](const Console& con) {
      log.screens.push_back(screenText(con));
      if (!s.backend.queue.empty() && s.backend.queue.front() == key::Q &&
          s.editor.changes == 0) {
        s.editor.changes = 1;
        const int at = build::recordOffset(0, 0) + field::Ammo;
        s.editor.tempfile->seek(at);
        s.editor.tempfile->put(edited[at]);
      }
      if (!questionSeen &&
          cellsAre(s, 26, 17, kSaveQuestion, colour::Yellow, colour::Red)) {
        questionSeen = true;
        if (atSaveQuestion) atSaveQuestion();
      }
    };
    s.backend.keys({key::Digit[1], key::Q, key::y, key::y});
  }
  // The text of the message rows (20 to 24) at the wait after the answer.
  std::string message() const {
    for (const std::string& screen : log.screens) {
      std::string rows = screen.substr(19 * 81, 5 * 81);
      if (rows.find("saved") != std::string::npos ||
          rows.find("Saving") != std::string::npos)
        return rows;
    }
    return "";
  }
};

TEST(SaveBack, AFailureOnTheWayPutsTheOriginalBack) {
  struct Case {
    const char* what;
    FileOp op;
    const char* file;
    int nth;  // counted from the moment the save question is answered
    Fault fault;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"a write half-way", FileOp::Write, "game.sv0", 12000, Fault::Fail,
       "Saving failed: Input/output error (write)."},
      {"a full disk", FileOp::Write, "game.sv0", 0, Fault::Short,
       "Saving failed: No space left on device (write)."},
      {"the sync", FileOp::Sync, "game.sv0", 0, Fault::Fail,
       "Saving failed: Input/output error (sync)."},
      {"reading back what was written", FileOp::Read, "game.sv0", 1,
       Fault::Fail, "Saving failed: Input/output error (read)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveBackRun run;
    int seen = 0;
    run.atSaveQuestion = [&] {
      run.s.files.fault = [&](FileOp op, const std::string& name, int) {
        if (op != c.op || name != c.file) return Fault::None;
        return seen++ == c.nth ? c.fault : Fault::None;
      };
    };
    // After the message: the roster again, then quit without saving.
    run.s.backend.keys({kAnyKey, key::Q, key::y, key::n});
    run.s.run();
    const std::string message = run.message();
    EXPECT_NE(message.find(c.said), std::string::npos) << message;
    EXPECT_NE(message.find("game.sv0 has been put back exactly as it was."),
              std::string::npos)
        << message;
    EXPECT_EQ(run.s.status, 1);
    EXPECT_EQ(run.s.folder.get("game.sv0"), run.before);
    EXPECT_EQ(run.s.folder.entries(), std::vector<std::string>{"game.sv0"});
  }
}

TEST(SaveBack, AfterAFailureTheRosterIsBackAndTheEditsAreKept) {
  SaveBackRun run;
  int writes = 0;
  run.atSaveQuestion = [&] {
    run.s.files.fault = [&](FileOp op, const std::string& name, int) {
      return op == FileOp::Write && name == "game.sv0" && writes++ == 500
                 ? Fault::Fail
                 : Fault::None;
    };
  };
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
  int writes = 0;
  run.atSaveQuestion = [&] {
    run.s.files.fault = [&](FileOp op, const std::string& name, int) {
      return op == FileOp::Write && name == "game.sv0" && writes++ == 500
                 ? Fault::Fail
                 : Fault::None;
    };
  };
  run.s.backend.keys({kAnyKey, key::Q, key::y, key::y});
  run.s.run();
  EXPECT_EQ(run.s.status, 1);
  EXPECT_EQ(run.s.folder.get("game.sv0"), run.edited);
}

TEST(SaveBack, WhenTheOriginalCannotBePutBackTheMessageSaysSo) {
  SaveBackRun run;
  int writes = 0;
  run.atSaveQuestion = [&] {
    run.s.files.fault = [&](FileOp op, const std::string& name, int) {
      return op == FileOp::Write && name == "game.sv0" && writes++ >= 1000
                 ? Fault::Fail
                 : Fault::None;
    };
  };
  run.s.backend.keys({kAnyKey});
  run.s.run();
  const std::string message = run.message();
  EXPECT_NE(message.find("putting back the original bytes failed too"),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("game.sv0 may be damaged"), std::string::npos)
      << message;
  EXPECT_EQ(message.find("put back exactly"), std::string::npos) << message;
  EXPECT_EQ(run.s.status, -1);
  EXPECT_EQ(run.s.folder.get("game.sv0").size(), run.before.size());
}

TEST(SaveBack, NothingIsWrittenWhenTheSaveCannotBeRead) {
  struct Case {
    const char* what;
    FileOp op;
    const char* file;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"the working copy", FileOp::Read, "the working copy",
       "Nothing was saved: the working copy cannot be read: Input/output "
       "error (read)."},
      {"the save, before writing", FileOp::Read, "game.sv0",
       "Nothing was saved: game.sv0 cannot be read back: Input/output error "
       "(read)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveBackRun run;
    bool failed = false;
    run.atSaveQuestion = [&] {
      run.s.files.fault = [&](FileOp op, const std::string& name, int) {
        if (op != c.op || name != c.file || failed) return Fault::None;
        failed = true;
        return Fault::Fail;
      };
    };
    run.s.backend.keys({kAnyKey});
    run.s.run();
    const std::string message = run.message();
    EXPECT_NE(message.find(c.said), std::string::npos) << message;
    EXPECT_EQ(run.s.status, -1);
    EXPECT_EQ(run.s.folder.get("game.sv0"), run.before);
  }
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

}  // namespace
}  // namespace qm::test
