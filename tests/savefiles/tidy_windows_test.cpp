// The start's tidying on Windows' own files (the Linux cases plant POSIX
// file kinds: savefiles/tidy_test.cpp): the new files a save-back cut short
// left are removed when they are ordinary files of what a save-back writes
// (empty, or a save's length) that no running Quartermaster holds; a folder by
// such a name is left and named on the menu, a read-only file too, with the
// reason it stays; an old journal is named; and none of it stands in the way of
// the save-back that follows.
#include <windows.h>

#include <string>
#include <vector>

#include "runs.h"
#include "text/utf16_windows.h"

namespace qm::test {
namespace {

enum class Plant { File, ReadOnly, Folder, Held, Journal };

TEST(TidyOnWindows, AStartRemovesOnlyItsOwnLitterAndNamesTheRest) {
  struct Case {
    const char* what;
    Plant plant;
    std::string name;
    bool removed;
    std::string note;  // on row 20, "" for none
  };
  const std::string alone =
      " Left by saves cut short, and left alone (not regular files of "
      "yours): ";
  const std::vector<Case> cases = {
      {"a new file of ours", Plant::File, ".game.sv0.qm-new.Ab12Cd", true, ""},
      {"a backup's new file, in capitals", Plant::File,
       ".GAME.SV0.qm-backup.qm-new.zz9Z0a", true, ""},
      {"a folder", Plant::Folder, ".game.sv0.qm-new.Ab12Cd", false,
       alone + ".game.sv0.qm-new.Ab12Cd."},
      // (Windows deletes no read-only file, which is the reason given.)
      {"a read-only file", Plant::ReadOnly, ".game.sv0.qm-new.Ab12Cd", false,
       " Left by saves cut short, and left alone (they cannot be deleted: "
       "Permission denied): .game.sv0.qm-new.Ab12Cd."},
      {"held by a save-back under way", Plant::Held, ".game.sv0.qm-new.Ab12Cd",
       false, ""},
      {"an old journal", Plant::Journal, "game.sv0.qm-journal", false,
       " Left by an older Quartermaster, needed by nothing, yours to delete: "
       "game.sv0.qm-journal."},
  };
  // Empty, as a save-back's new file is before it is written.
  const std::vector<uint8_t> planted = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    build::SaveSpec recipe;
    recipe.units = build::sampleUnits(3, recipe.layout);
    s.putSlot(1, recipe);
    const std::vector<uint8_t> save = s.folder.get("game.sv0");
    const std::wstring path = wide(s.folder.file(c.name));
    if (c.plant == Plant::Folder) {
      ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
    } else {
      s.folder.put(c.name, planted);
    }
    if (c.plant == Plant::ReadOnly) {
      ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    }
    StreamPtr held;
    Files other(s.folder.path);
    if (c.plant == Plant::Held) {
      held = other.openOwn(c.name);
      ASSERT_TRUE(held->lock());
    }
    s.run();
    EXPECT_EQ(s.folder.get("game.sv0"), save);
    EXPECT_EQ(GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES,
              c.removed);
    if (!c.removed && c.plant != Plant::Folder) {
      EXPECT_EQ(s.folder.get(c.name), planted);
    }
    EXPECT_NE(s.row(18).find("file number to edit"), std::string::npos);
    if (c.note.empty()) {
      EXPECT_TRUE(blank(s, 20)) << s.row(20);
    } else {
      EXPECT_EQ(SaveBackRun::flowed(s.row(20) + "\n" + s.row(21)),
                SaveBackRun::flowed(c.note))
          << s.row(20);
    }
    held.reset();
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// What the start leaves at the new files' names (a folder, a read-only
// file) does not keep the save-back from saving: its new files get fresh
// names, and what was there stays.
TEST(TidyOnWindows, WhatIsLeftNeverStandsInTheWayOfASave) {
  SaveBackRun run;
  Session& s = run.s;
  ASSERT_TRUE(CreateDirectoryW(
      wide(s.folder.file(".game.sv0.qm-new.Ab12Cd")).c_str(), nullptr));
  const std::string readOnly = ".game.sv0.qm-backup.qm-new.Ab12Cd";
  s.folder.put(readOnly, {7});
  ASSERT_TRUE(SetFileAttributesW(wide(s.folder.file(readOnly)).c_str(),
                                 FILE_ATTRIBUTE_READONLY));
  s.folder.put("game.sv0.qm-journal", {9});
  s.run();
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.folder.get("game.sv0"), run.edited);
  EXPECT_EQ(s.folder.get("game.sv0.qm-backup.1"), run.before);
  EXPECT_EQ(s.folder.get(readOnly), std::vector<uint8_t>{7});
  EXPECT_EQ(s.folder.get("game.sv0.qm-journal"), std::vector<uint8_t>{9});
  EXPECT_EQ(s.folder.entries(),
            (std::vector<std::string>{readOnly, ".game.sv0.qm-new.Ab12Cd",
                                      "game.sv0", "game.sv0.qm-backup.1",
                                      "game.sv0.qm-journal"}));
  SetFileAttributesW(wide(s.folder.file(readOnly)).c_str(),
                     FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace qm::test
