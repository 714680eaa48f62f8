// What a start does with what earlier runs left in the game folder: it
// writes no save, removes the new files a save-back cut short left when
// they are this user's own regular files and no running Quartermaster holds
// them, and names everything else of that pattern, and old journals, on the
// menu (and on the no-saves screen). What it leaves never stands in the way
// of a save.
#include "savefiles/tidy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "runs.h"
#include "save/names.h"

namespace qm::test {
namespace {

TEST(Names, TheBackupAndTheNewFilesCanNeverBeTakenForASlot) {
  EXPECT_EQ(backupName("game.sv3"), "game.sv3.qm-backup");
  EXPECT_EQ(backupName("GAME.SV3"), "GAME.SV3.qm-backup");
  const std::string fresh = newFileName("game.sv3");
  EXPECT_EQ(fresh.substr(0, 17), ".game.sv3.qm-new.");
  EXPECT_EQ(fresh.size(), 23u);
  EXPECT_NE(newFileName("game.sv3"), fresh);
  for (const std::string& name :
       {fresh, newFileName("GAME.SV9.qm-backup"), backupName("game.sv0")})
    EXPECT_FALSE(isSlotName(name)) << name;
  EXPECT_TRUE(isLeftNewFile(fresh));
  EXPECT_TRUE(isLeftNewFile(".GAME.SV9.qm-backup.qm-new.Ab12Cd"));
  for (const char* name :
       {"game.sv3.qm-new.Ab12Cd", ".game.sv3.qm-new.Ab12C", ".game.sv3.qm-new.",
        ".notes.qm-new.Ab12Cd", ".game.sv10.qm-new.Ab12Cd",
        ".game.sv3.qm-new.Ab1-Cd", ".game.sv3.qm-journal.qm-new.Ab12Cd"})
    EXPECT_FALSE(isLeftNewFile(name)) << name;
  EXPECT_TRUE(isOldJournal("game.sv0.qm-journal"));
  EXPECT_TRUE(isOldJournal("notes.txt.qm-journal"));
  EXPECT_FALSE(isOldJournal(".qm-journal"));
  EXPECT_FALSE(isOldJournal("game.sv0"));
}

// Each thing left beside a save, and what the start makes of it: the save
// untouched, the thing removed or left as it was, and the menu's note. Only
// what a save-back could have made is removed: of the pattern, named after
// a save that is there, the user's regular file, empty or of a save's
// length, not locked.
TEST(Tidy, AStartRemovesOnlyItsOwnLitterAndNamesTheRest) {
  enum Plant {
    Empty,
    Whole,
    File,
    Folder,
    LinkOut,
    Fifo,
    Foreign,
    Held,
    NoPattern,
    Journal
  };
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
      {"a new file of ours, empty", Empty, ".game.sv0.qm-new.Ab12Cd", true, ""},
      {"a backup's new file of ours, a whole save", Whole,
       ".game.sv0.qm-backup.qm-new.zz9Z0a", true, ""},
      {"a file of the pattern, of no save's length", File,
       ".game.sv0.qm-new.backup", false, ""},
      {"a file of the pattern, for a slot with no save", Whole,
       ".GAME.SV7.qm-new.Notes1", false, ""},
      {"a folder", Folder, ".game.sv0.qm-new.Ab12Cd", false,
       alone + ".game.sv0.qm-new.Ab12Cd."},
      {"a link to a file outside", LinkOut, ".game.sv0.qm-new.Ab12Cd", false,
       alone + ".game.sv0.qm-new.Ab12Cd."},
      {"a FIFO", Fifo, ".game.sv1.qm-new.Ab12Cd", false,
       alone + ".game.sv1.qm-new.Ab12Cd."},
      {"another user's file", Foreign, ".game.sv0.qm-new.Ab12Cd", false,
       alone + ".game.sv0.qm-new.Ab12Cd."},
      {"held by a save-back under way", Held, ".game.sv0.qm-new.Ab12Cd", false,
       ""},
      {"not of the pattern", NoPattern, ".game.sv0.qm-new.Ab12", false, ""},
      {"an old journal", Journal, "game.sv0.qm-journal", false,
       " Left by an older Quartermaster, needed by nothing, yours to delete: "
       "game.sv0.qm-journal."},
  };
  const std::vector<uint8_t> planted = {'p', 'l', 'a', 'n', 't'};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.plant == Foreign && geteuid() != 0) {
      std::printf("skipped \"%s\": only root can give a file away\n", c.what);
      continue;
    }
    Session s;
    build::SaveSpec recipe;
    recipe.units = build::sampleUnits(3, recipe.layout);
    s.putSlot(1, recipe);
    const std::vector<uint8_t> save = s.folder.get("game.sv0");
    const std::string path = s.folder.file(c.name);
    s.folder.put("outside", planted);
    int made = 0;
    if (c.plant == Folder) made = mkdir(path.c_str(), 0755);
    if (c.plant == LinkOut) made = symlink("outside", path.c_str());
    if (c.plant == Fifo) made = mkfifo(path.c_str(), 0644);
    if (c.plant == File || c.plant == Foreign || c.plant == Held ||
        c.plant == NoPattern || c.plant == Journal)
      s.folder.put(c.name, planted);
    if (c.plant == Empty) s.folder.put(c.name, {});
    if (c.plant == Whole) s.folder.put(c.name, save);
    if (c.plant == Foreign) made = chown(path.c_str(), 65534, 65534);
    ASSERT_EQ(made, 0);
    StreamPtr held;
    Files other(s.folder.path);
    if (c.plant == Held) {
      held = other.openOwn(c.name);
      ASSERT_TRUE(held->lock());
    }
    s.run();
    EXPECT_EQ(s.folder.get("game.sv0"), save);
    EXPECT_EQ(s.folder.get("outside"), planted);
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st) == 0, !c.removed);
    if (!c.removed &&
        (c.plant == Foreign || c.plant == Journal || c.plant == File)) {
      EXPECT_EQ(s.folder.get(c.name), planted);
    }
    EXPECT_NE(s.row(18).find("file number to edit"), std::string::npos);
    if (c.note.empty()) {
      EXPECT_TRUE(blank(s, 20)) << s.row(20);
    } else {
      EXPECT_EQ(SaveBackRun::flowed(s.row(20) + "\n" + s.row(21)),
                SaveBackRun::flowed(c.note))
          << s.row(20);
      EXPECT_EQ(s.at(2, 20).fg, colour::Yellow);
    }
    EXPECT_EQ(s.backend.chirps(), 0);
  }
}

// With no save at all, the notes stand below the no-saves message.
TEST(Tidy, TheNoSavesScreenNamesWhatWasLeftToo) {
  Session s;
  s.folder.put("game.sv4.qm-journal", {1, 2, 3});
  s.run();
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.row(18).find("No Panzer General saved game files were found!"),
            std::string::npos);
  EXPECT_NE(s.row(20).find("Left by an older Quartermaster, needed by "
                           "nothing, yours to delete:"),
            std::string::npos)
      << s.row(20);
  EXPECT_EQ(s.folder.get("game.sv4.qm-journal"),
            (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(s.console.cursorShown());
}

// Things left at the new files' names, that the start could not remove, do
// not keep a save-back from saving: its new files get fresh names.
TEST(Tidy, WhatIsLeftNeverStandsInTheWayOfASave) {
  SaveBackRun run;
  Session& s = run.s;
  ASSERT_EQ(mkdir(s.folder.file(".game.sv0.qm-new.Ab12Cd").c_str(), 0755), 0);
  ASSERT_EQ(
      mkfifo(s.folder.file(".game.sv0.qm-backup.qm-new.Ab12Cd").c_str(), 0644),
      0);
  s.folder.put("game.sv0.qm-journal", {9});
  s.run();
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.folder.get("game.sv0"), run.edited);
  EXPECT_EQ(s.folder.get("game.sv0.qm-backup.1"), run.before);
  EXPECT_EQ(s.folder.get("game.sv0.qm-journal"), std::vector<uint8_t>{9});
  EXPECT_EQ(s.folder.entries(),
            (std::vector<std::string>{
                ".game.sv0.qm-backup.qm-new.Ab12Cd", ".game.sv0.qm-new.Ab12Cd",
                "game.sv0", "game.sv0.qm-backup.1", "game.sv0.qm-journal"}));
}

// A slot that is a symbolic link is saved beside the file it leads to: what
// a save-back cut short left there (a new save, a version's copy) is
// removed by the next start too; the same names beside another file, and
// anything beside a link of another user's, are left alone.
TEST(Tidy, AStartTidiesBesideTheFileALinkedSaveLeadsTo) {
  Session s;
  ASSERT_EQ(mkdir(s.folder.file("saves").c_str(), 0755), 0);
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, recipe.layout);
  s.folder.put("saves/campaign.sav", build::buildSave(recipe));
  ASSERT_EQ(symlink("saves/campaign.sav", s.folder.file("game.sv0").c_str()),
            0);
  for (const char* name :
       {".campaign.sav.qm-new.Ab12Cd", ".campaign.sav.qm-backup.qm-new.Ef34Gh",
        ".other.sav.qm-new.Ab12Cd"})
    s.folder.put(std::string("saves/") + name, {});
  // A second slot linked to a file of the game folder itself.
  s.folder.put("mine.sav", build::buildSave(recipe));
  ASSERT_EQ(symlink("mine.sav", s.folder.file("game.sv1").c_str()), 0);
  s.folder.put(".mine.sav.qm-new.Zz99Yy", {});
  s.backend.keys({key::Q});
  s.run();
  EXPECT_EQ(
      listNames(s.folder.file("saves")),
      (std::vector<std::string>{".other.sav.qm-new.Ab12Cd", "campaign.sav"}));
  EXPECT_EQ(
      s.folder.entries(),
      (std::vector<std::string>{"game.sv0", "game.sv1", "mine.sav", "saves"}));
}

// The start's tidying is a step of its own: its operations are told as
// Tidy, and after it, whether the folder could be listed or not, the
// program is back in the step it was in.
TEST(Tidy, ItsOperationsAreToldAsTidyAndLeaveTheCallersPhase) {
  for (const bool listable : {true, false}) {
    GameFolder folder;
    folder.put("game.sv0", std::vector<uint8_t>(10, 1));
    folder.put("game.sv0.qm-new", std::vector<uint8_t>(10, 2));
    Files files(folder.path);
    std::vector<Phase> phases;
    files.fault = [&](const Operation& o) {
      phases.push_back(o.phase);
      return !listable && o.op == FileOp::List ? Fault::Fail : Fault::None;
    };
    files.enter(Phase::Editing);
    tidyFolder(files);
    EXPECT_EQ(files.phase(), Phase::Editing) << listable;
    ASSERT_FALSE(phases.empty());
    EXPECT_TRUE(std::all_of(phases.begin(), phases.end(),
                            [](Phase p) { return p == Phase::Tidy; }));
    EXPECT_EQ(phases.size() > 1, listable);
  }
}

}  // namespace
}  // namespace qm::test
