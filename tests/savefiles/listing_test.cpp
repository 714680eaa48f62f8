// The slot menu when the folder or a slot's file cannot be read: the folder
// or the file is named with the system's reason, below the menu, or in place
// of the message that there are no saves.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "passthrough.h"
#include "runs.h"

namespace qm::test {
namespace {

build::SaveSpec labelled(const std::string& label1) {
  build::SaveSpec recipe;
  recipe.label1 = label1;
  recipe.units = build::sampleUnits(3, recipe.layout);
  return recipe;
}

// The text from column 18 of row `from` on, to the first row that is blank
// there, each row's trailing blanks dropped, joined by single spaces.
std::string notesFrom(const Session& s, int from) {
  std::string text;
  for (int y = from; y <= kRows; ++y) {
    std::string row = s.row(y, 18);
    row.erase(row.find_last_not_of(' ') + 1);
    if (row.empty()) break;
    text += (text.empty() ? "" : " ") + row;
  }
  return text;
}

// Every row from `from` to `to` has its text in colour fg.
bool textIn(const Session& s, int from, int to, int fg) {
  for (int y = from; y <= to; ++y)
    for (int x = 1; x <= kColumns; ++x)
      if (s.at(x, y).ch != ' ' && s.at(x, y).fg != fg) return false;
  return true;
}

const std::string kNoSaves = "No Panzer General saved game files were found!";

// No save can be listed: what stands in the way is said from row 18 in
// place of "no saves", with the bell, and the program ends.
TEST(SlotListing, WhatKeepsEverySaveUnreadIsSaidInPlaceOfNoSaves) {
  struct Case {
    const char* what;
    std::function<void(Session&)> make;
    std::function<std::string(const Session&)> said;
    bool needsModes;
    const char* line;  // slot 1's line from column 23
  };
  const std::vector<Case> cases = {
      {"the only save may not be read",
       [](Session& s) {
         s.putSlot(1, labelled("Private"));
         chmod(s.folder.file("game.sv0").c_str(), 0);
       },
       [](const Session&) {
         return std::string("game.sv0 cannot be read: Permission denied.");
       },
       true, "-not available-"},
      {"two saves that may not be read, named in one note",
       [](Session& s) {
         s.putSlot(1, labelled("Private"));
         s.putSlot(4, labelled("Secret"));
         chmod(s.folder.file("game.sv0").c_str(), 0);
         chmod(s.folder.file("game.sv3").c_str(), 0);
       },
       [](const Session&) {
         return std::string(
             "game.sv0, game.sv3 cannot be read: Permission denied.");
       },
       true, "-not available-"},
      {"a folder that may be neither listed nor searched",
       [](Session& s) {
         s.putSlot(1, labelled("Hidden"));
         chmod(s.folder.path.c_str(), 0);
       },
       [](const Session& s) {
         return "The folder " + s.folder.path +
                " cannot be read: Permission denied.";
       },
       true, "-not available-"},
      {"a folder that may be listed but not searched",
       [](Session& s) {
         s.putSlot(1, labelled("Hidden"));
         chmod(s.folder.path.c_str(), 0400);
       },
       [](const Session& s) {
         return "The folder " + s.folder.path +
                " cannot be read: Permission denied.";
       },
       true, "-not available-"},
      {"a folder that is gone",
       [](Session& s) { rmdir(s.folder.path.c_str()); },
       [](const Session& s) {
         return "The folder " + s.folder.path +
                " cannot be read: No such file or directory.";
       },
       false, "-empty-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<AsOrdinaryUser> user;
    if (c.needsModes && !asOrdinaryUser(user, c.what)) continue;
    Session s;
    c.make(s);
    s.run();
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.backend.bells, 1);
    EXPECT_EQ(s.backend.waits, 0);
    EXPECT_TRUE(cellsAre(s, 23, 7, c.line, colour::DarkGrey, colour::Black));
    EXPECT_TRUE(blank(s, 17));
    EXPECT_TRUE(blank(s, 18, 1, 17));
    EXPECT_EQ(notesFrom(s, 18), c.said(s));
    EXPECT_TRUE(textIn(s, 18, 24, colour::Yellow));
    for (int y = 1; y <= kRows; ++y)
      EXPECT_EQ(s.row(y).find(kNoSaves), std::string::npos) << "row " << y;
    EXPECT_EQ(s.console.wherex(), 1);
    EXPECT_GT(s.console.wherey(), 19);
    EXPECT_TRUE(s.console.cursorShown());
    chmod(s.folder.path.c_str(), 0700);
  }
}

// Slot 1 holds a save; something else cannot be read. The menu offers slot
// 1 and says what could not be read on the rows below its question.
TEST(SlotListing, WhatCannotBeReadIsNotedBelowTheMenu) {
  struct Case {
    const char* what;
    std::function<void(Session&)> make;
    std::function<std::string(const Session&)> said;
    int row;           // the row of the slot concerned
    const char* line;  // its line from column 23
  };
  const std::vector<Case> cases = {
      {"a save that may not be read",
       [](Session& s) {
         s.putSlot(3, labelled("Private"));
         chmod(s.folder.file("game.sv2").c_str(), 0);
       },
       [](const Session&) {
         return std::string("game.sv2 cannot be read: Permission denied.");
       },
       9, "-not available-"},
      {"a save in capitals in a folder that may not be listed",
       [](Session& s) {
         s.folder.put("GAME.SV2", build::buildSave(labelled("Capitals")));
         chmod(s.folder.path.c_str(), 0300);
       },
       [](const Session& s) {
         return "The folder " + s.folder.path +
                " cannot be read: Permission denied.";
       },
       9, "-empty-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AsOrdinaryUser user;
    if (!user.ok()) GTEST_SKIP() << "file modes do not bind root";
    Session s;
    s.putSlot(1, labelled("Here"));
    c.make(s);
    std::string menuNotes;
    bool notesInRed = false;
    s.backend.keys({key::Digit[3], key::Digit[1]});
    s.backend.onWait = [&](const Console&) {
      if (s.backend.waits != 1) return;
      menuNotes = notesFrom(s, 20);
      notesInRed = textIn(s, 20, 24, colour::LightRed);
      EXPECT_TRUE(
          cellsAre(s, 23, c.row, c.line, colour::DarkGrey, colour::Black));
      EXPECT_TRUE(cellsAre(s, 23, 18, "file number to edit (Q to quit):",
                           colour::LightCyan, colour::Black));
      EXPECT_TRUE(blank(s, 19));
    };
    s.run();
    EXPECT_EQ(menuNotes, c.said(s));
    EXPECT_TRUE(notesInRed);
    // Slot 3's digit chirps; slot 1 opens.
    EXPECT_EQ(s.backend.chirps(), 1);
    EXPECT_EQ(s.status, -1);
    EXPECT_EQ(s.editor.FileEdited, 1);
    chmod(s.folder.path.c_str(), 0700);
  }
}

// The slot menu looks at the folder only through the file-system seam, so a
// simulated one stands in for what the folder allows, for root too: here a
// save that may not be looked at, or a folder that may not be listed, with
// a name for the folder that only the seam knows.
class Refusing : public PassThroughFiles {
 public:
  std::string refusedName;  // looking at it (and opening it) is refused
  bool refuseList = false;  // listing the folder is refused
  int open(const std::string& path, Mode mode) override {
    if (refused(path)) return -EACCES;
    return real.open(path, mode);
  }
  int list(const std::string& f, std::vector<std::string>& names) override {
    if (refuseList) return -EACCES;
    return real.list(f, names);
  }
  int lookAt(const std::string& path, bool follow, Status& st) override {
    if (refused(path)) return -EACCES;
    return real.lookAt(path, follow, st);
  }
  int resolve(const std::string&, std::string& absolute) override {
    absolute = "/games/panzer";
    return 0;
  }

 private:
  bool refused(const std::string& path) const {
    return !refusedName.empty() && path.size() >= refusedName.size() &&
           path.compare(path.size() - refusedName.size(), refusedName.size(),
                        refusedName) == 0;
  }
};

TEST(SlotListing, TheFileSystemSeamStandsInForWhatTheFolderAllows) {
  struct Case {
    const char* what;
    const char* refusedName;
    bool refuseList;
    const char* capitals;  // a save put in under this name, in capitals
    const char* said;
    int row;
    const char* line;
  };
  const Case cases[] = {
      {"a save that may not be looked at", "/game.sv2", false, nullptr,
       "game.sv2 cannot be read: Permission denied.", 9, "-not available-"},
      {"a save in capitals in a folder that may not be listed", nullptr, true,
       "GAME.SV2",
       "The folder /games/panzer cannot be read: Permission denied.", 9,
       "-empty-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFolder folder;
    folder.put("game.sv0", build::buildSave(labelled("Here")));
    folder.put(c.capitals ? c.capitals : "game.sv2",
               build::buildSave(labelled("Hidden")));
    // Where the file system ignores case (Windows), the slot's own name
    // finds the save in capitals without a listing: nothing to show here.
    if (c.capitals && std::filesystem::exists(folder.file("game.sv2")))
      continue;
    Refusing seam;
    if (c.refusedName) seam.refusedName = c.refusedName;
    seam.refuseList = c.refuseList;
    ScriptedBackend backend;
    Console console(backend);
    Files files(folder.path, seam);
    Editor editor(console, files);
    std::string notes;
    backend.keys({key::Digit[1]});
    backend.onWait = [&](const Console& shown) {
      if (backend.waits != 1) return;
      EXPECT_TRUE(
          cellsAre(shown, 23, c.row, c.line, colour::DarkGrey, colour::Black));
      for (int y = 20; y <= kRows; ++y) {
        std::string row = shown.text(y, 18);
        row.erase(row.find_last_not_of(' ') + 1);
        if (row.empty()) break;
        notes += (notes.empty() ? "" : " ") + row;
      }
    };
    try {
      editor.run();
    } catch (const ScriptEnded&) {
    }
    EXPECT_EQ(notes, c.said);
    EXPECT_EQ(editor.FileEdited, 1);
  }
}

// Faults of the stream layer are said the same way: the file and the
// reason, or that the file ended before its labels.
TEST(SlotListing, AFileThatFailsToBeReadIsNamedWithTheReason) {
  Session s;
  s.putSlot(1, labelled("Here"));
  s.putSlot(2, labelled("Bad sector"));
  s.putSlot(3, labelled("Bad sector too"));
  s.files.fault = [](const Operation& o) {
    if (o.op == FileOp::Read && o.file != "game.sv0") return Fault::Fail;
    return Fault::None;
  };
  s.run();
  EXPECT_EQ(s.status, -1);
  EXPECT_TRUE(
      cellsAre(s, 23, 8, "-not available-", colour::DarkGrey, colour::Black));
  EXPECT_EQ(notesFrom(s, 20),
            "game.sv1, game.sv2 cannot be read: Input/output error.");
}

}  // namespace
}  // namespace qm::test
