// The slot menu, opening the chosen save and its working copy.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runs.h"

namespace qm::test {
namespace {

// sampleUnits is handed the layout as it stands here, so a layout changed on the returned recipe
// does not reach these units. Tests that look at NumberOfUnits rely on the 3.
build::SaveSpec labelled(const std::string& label1,
                         const std::string& label2 = "Campaign") {
  build::SaveSpec recipe;
  recipe.label1 = label1;
  recipe.label2 = label2;
  recipe.units = build::sampleUnits(3, recipe.layout);
  return recipe;
}

// Waits at the menu with slots 1, 2, 5 and 10 filled.
TEST(SlotMenu, ListsEverySlotWithItsLabelsInTheirColumnsAndColours) {
  // One filled slot: the labels that go into the save and the cells the menu must draw for them.
  // shown1 is padded to the full 15 cells of its columns, so stray characters behind a short label
  // are caught too; shown2 is not padded, and the test checks the rest of the row separately.
  struct Slot {
    int slot;
    std::string label1, label2;
    std::string shown1;  // columns 23 to 37
    std::string shown2;  // from column 41
  };
  // The lengths 5 and 12 are passed because a std::string made from the bare literal would stop at
  // its first zero byte, and the bytes behind it would not get into the save.
  const std::vector<Slot> slots = {
      // A zero byte inside label 1 is a blank cell and the rest still shows;
      // label 2 stops at its first zero byte.
      {1, std::string("Ab\0cd", 5), std::string("First\0Second", 12),
       "Ab cd          ", "First"},
      // Full-length labels: element 14 of label 1 is always blank.
      {2, "ABCDEFGHIJKLMN", "abcdefghijklmnopq", "ABCDEFGHIJKLMN ",
       "abcdefghijklmnopq"},
      // Control bytes are drawn as glyphs: no bell, no cursor movement.
      {5, "\a\n\r\x1b", "\x1b[2J\a", std::string("\a\n\r\x1b") + "           ",
       "\x1b[2J\a"},
      {10, "Moscow 41", "Barbarossa", "Moscow 41      ", "Barbarossa"},
  };
  Session s;
  for (const Slot& slot : slots)
    s.putSlot(slot.slot, labelled(slot.label1, slot.label2));
  // No key is queued, so the run stops at the menu's first wait and the listing is still on the
  // screen to be inspected.
  s.run();
  ASSERT_EQ(s.status, -1);  // waiting for the choice

  for (int n = 1; n <= 10; ++n) {
    SCOPED_TRACE("slot " + std::to_string(n));
    // Slot n is drawn on row 6 + n, so the ten slots fill rows 7 to 16. Slot 10 is numbered 0,
    // after the digit that opens it, and is right-aligned in three cells like the others.
    const int y = 6 + n;
    const std::string number = n == 10 ? "  0" : "  " + std::to_string(n);
    // Stays null for a slot without a save, which selects the grey expectations below.
    const Slot* listed = nullptr;
    for (const Slot& slot : slots)
      if (slot.slot == n) listed = &slot;
    if (!listed) {
      // 17 blanks, 3 cells of number and 2 more blanks make 22 cells, so what follows starts at
      // column 23.
      EXPECT_TRUE(cellsAre(s, 1, y, std::string(17, ' ') + number + "  ",
                           colour::DarkGrey, colour::Black));
      EXPECT_TRUE(
          cellsAre(s, 23, y, "-empty-", colour::DarkGrey, colour::Black));
      EXPECT_TRUE(blank(s, y, 30));
      continue;
    }
    EXPECT_TRUE(cellsAre(s, 1, y, std::string(17, ' ') + number + "  ",
                         colour::White, colour::Black));
    // The 15 cells of label 1 and 3 blanks put label 2 at column 23 + 18 = 41. The row must be
    // blank right behind its last character: Barbarossa has 10, so for slot 10 the blank part
    // starts at column 51.
    EXPECT_TRUE(cellsAre(s, 23, y, listed->shown1 + "   " + listed->shown2,
                         colour::Yellow, colour::Black));
    EXPECT_TRUE(blank(s, y, 41 + static_cast<int>(listed->shown2.size())));
  }
  // Both labels of slot 5 contain \a; drawing them as text that the console interprets would ring
  // the bell and be counted here.
  EXPECT_EQ(s.backend.bells, 0);
  EXPECT_TRUE(blank(s, 17));
  EXPECT_TRUE(blank(s, 18, 1, 22));
  // The prompt is 32 characters long and ends in column 54, which is why the row is checked as
  // blank from 55 on.
  EXPECT_TRUE(cellsAre(s, 23, 18, "file number to edit (Q to quit):",
                       colour::LightCyan, colour::Black));
  EXPECT_TRUE(blank(s, 18, 55));
  EXPECT_FALSE(s.console.cursorShown());
}

// Twenty separate sessions, one for each slot and key, with a single save in the folder each time.
// A key mapped to the wrong slot would therefore hit an empty one, chirp and open nothing.
TEST(SlotMenu, BothKeysOfEverySlotOpenIt) {
  for (int slot = 1; slot <= 10; ++slot) {
    for (bool keypad : {false, true}) {
      SCOPED_TRACE("slot " + std::to_string(slot) +
                   (keypad ? " keypad" : " top row"));
      Session s;
      s.putSlot(slot, labelled("Only one"));
      // Slots 1 to 9 use their own digit; 10 % 10 gives 0 for the tenth.
      const int digit = slot % 10;
      s.backend.keys({keypad ? key::KeypadDigit[digit] : key::Digit[digit]});
      s.run();
      EXPECT_EQ(s.status, -1);
      // FileEdited counts slots from 1, whereas the file names count from 0: slot 1 is game.sv0.
      EXPECT_EQ(s.editor.FileEdited, slot);
      ASSERT_TRUE(s.editor.gamefile);
      EXPECT_EQ(s.editor.gamefile->name(), s.slotName(slot));
      EXPECT_EQ(s.editor.NumberOfUnits, 3);
      EXPECT_EQ(s.backend.chirps(), 0);
    }
  }
}

TEST(SlotMenu, OnlySlotTenShowsAsZeroAndEveryOtherDigitChirps) {
  Session s;
  s.putSlot(10, labelled("Last"));
  // All nine digits are tried on both halves of the keyboard while their slots are empty, which
  // makes the 18 chirps expected below. The digit 0 is left out because it would open the save.
  for (int d = 1; d <= 9; ++d) s.backend.keys({key::Digit[d]});
  for (int d = 1; d <= 9; ++d) s.backend.keys({key::KeypadDigit[d]});
  ScreenLog log;
  log.attach(s);
  s.run();
  EXPECT_EQ(s.status, -1);
  EXPECT_EQ(s.backend.chirps(), 18);
  EXPECT_EQ(s.backend.bells, 0);
  EXPECT_FALSE(s.editor.gamefile);
  EXPECT_EQ(s.row(16, 18, 20), "  0");
  // One screen for each wait: one before each of the 18 keys and a last one when the queue has run
  // dry. All must be equal, so a refused key may not leave a mark on the menu.
  ASSERT_EQ(log.screens.size(), 19u);
  for (const std::string& screen : log.screens)
    EXPECT_EQ(screen, log.screens.front());
}

TEST(SlotMenu, AnEmptySlotsDigitOnlyChirps) {
  Session s;
  s.putSlot(1, labelled("Here"));
  // Two refused digits, one from each half of the keyboard, and then the one that works.
  s.backend.keys({key::Digit[2], key::KeypadDigit[3], key::Digit[1]});
  ScreenLog log;
  log.attach(s);
  s.run();
  EXPECT_EQ(s.backend.chirps(), 2);
  EXPECT_EQ(s.backend.bells, 0);
  // Screen 0 is the menu before any key, screens 1 and 2 are what the first and second refused
  // digits left. Opening slot 1 adds further screens, hence at least 3 and not exactly 3.
  ASSERT_GE(log.screens.size(), 3u);
  EXPECT_EQ(log.screens[1], log.screens[0]);
  EXPECT_EQ(log.screens[2], log.screens[0]);
  // The menu still takes a choice afterwards.
  EXPECT_EQ(s.status, -1);
  EXPECT_EQ(s.editor.FileEdited, 1);
}

TEST(SlotMenu, OtherKeysAreIgnoredSilently) {
  // A key code holds the scan code in its high byte and the character in its low byte. The last
  // two entries have the right character with a wrong scan code, so they show that the menu
  // compares the whole code and not just the letter.
  const std::vector<uint16_t> ignored = {
      0x1E61,    // a
      key::Y,    // Y
      0x7800,    // Alt-1
      0x0221,    // shifted 1 (!)
      0x0B29,    // shifted 0 ())
      0x1000,    // Alt-Q
      key::End,  // keypad 1 with Num Lock off
      0x5200,    // keypad 0 with Num Lock off
      key::Escape, key::Enter,
      0x0071,  // q without its scan code
      0x2C71,  // q with another key's scan code
  };
  Session s;
  s.putSlot(1, labelled("Here"));
  s.backend.keys(ignored);
  // A valid choice ends the queue, to show that the ignored keys were really read and that the
  // menu still answers.
  s.backend.keys({key::Digit[1]});
  ScreenLog log;
  log.attach(s);
  s.run();
  EXPECT_EQ(s.backend.chirps(), 0);
  EXPECT_EQ(s.backend.bells, 0);
  // Screen i is the one after key i, so the loop needs one screen more than there are ignored
  // keys. The assertion comes first because indexing past the end of the vector would be
  // undefined.
  ASSERT_GT(log.screens.size(), ignored.size());
  for (size_t i = 1; i <= ignored.size(); ++i)
    EXPECT_EQ(log.screens[i], log.screens[0]) << "after key " << i;
  EXPECT_EQ(s.status, -1);
  EXPECT_EQ(s.editor.FileEdited, 1);
}

TEST(SlotMenu, QuitKeysClearTheScreenAndExit) {
  for (uint16_t quitKey : {key::Q, key::q}) {
    SCOPED_TRACE(quitKey);
    Session s;
    s.putSlot(1, labelled("Here"));
    // Kept to show that leaving at the menu does not touch the save.
    const auto before = s.folder.get("game.sv0");
    s.backend.keys({quitKey});
    s.run();
    EXPECT_EQ(s.status, 1);
    // The whole screen is compared, cell by cell and with its colours, because leftovers of the
    // menu could be in any row. ASSERT stops at the first wrong cell instead of reporting up to a
    // screenful of them.
    for (int y = 1; y <= kRows; ++y)
      for (int x = 1; x <= kColumns; ++x)
        ASSERT_EQ(s.at(x, y), (Cell{' ', colour::LightGrey, colour::Black}))
            << "column " << x << " row " << y;
    EXPECT_TRUE(s.console.cursorShown());
    EXPECT_EQ(s.backend.bells, 0);
    EXPECT_EQ(s.console.standardOutput(), "");
    EXPECT_EQ(s.folder.get("game.sv0"), before);
    EXPECT_EQ(s.folder.entries(), std::vector<std::string>{"game.sv0"});
  }
}

TEST(SlotMenu, WithoutAnySaveSaysSoAndExits) {
  // Entries that are not regular files are no saves either.
  for (bool oddEntries : {false, true}) {
    SCOPED_TRACE(oddEntries ? "a folder, a FIFO and a dangling link"
                            : "nothing");
    Session s;
    if (oddEntries) {
      // The three odd entries take the names of slots 1 to 3, which are rows 7 to 9 in the loop
      // below. A name that is taken reads -not available-, a free one -empty-, yet neither counts
      // as a save, so both rounds end the same way.
      ASSERT_EQ(mkdir(s.folder.file("game.sv0").c_str(), 0755), 0);
      ASSERT_EQ(mkfifo(s.folder.file("game.sv1").c_str(), 0644), 0);
      ASSERT_EQ(symlink("gone", s.folder.file("game.sv2").c_str()), 0);
    }
    s.run();
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.backend.bells, 1);
    EXPECT_EQ(s.backend.chirps(), 0);
    // The program must leave without waiting for a key, since there is nothing to choose.
    EXPECT_EQ(s.backend.waits, 0);
    for (int y = 7; y <= 16; ++y)
      EXPECT_TRUE(cellsAre(s, 23, y,
                           oddEntries && y <= 9 ? "-not available-" : "-empty-",
                           colour::DarkGrey, colour::Black));
    EXPECT_TRUE(blank(s, 17));
    EXPECT_TRUE(blank(s, 18, 1, 17));
    EXPECT_TRUE(cellsAre(s, 18, 18,
                         "No Panzer General saved game files were found!",
                         colour::Yellow, colour::Black));
    EXPECT_TRUE(blank(s, 19));
    EXPECT_EQ(s.console.wherex(), 1);
    EXPECT_EQ(s.console.wherey(), 20);
    EXPECT_TRUE(s.console.cursorShown());
  }
}

// Slot 3's name is taken by something that is no save; slot 1 holds one.
// Slot 3 is listed as not available, in the colours of an empty slot; its
// digit chirps and changes nothing; the menu still opens slot 1.
TEST(SlotMenu, ANameTakenByWhatIsNoSaveIsNotAvailable) {
  // One way to occupy slot 3's name. make creates the entry at the path it is given; hook, where
  // set, makes file operations on an otherwise good save fail; needsModes marks the case that
  // means nothing to a user whom file modes do not bind.
  struct Case {
    const char* what;
    std::function<int(const std::string&)> make;  // 0 on success
    FaultHook hook = nullptr;
    bool needsModes = false;  // file modes must bind
  };
  // Relative link targets are resolved from the folder the link is in, so "game.sv2" leads to the
  // link itself and "." to the game folder. The two hooks check the file name as well as the
  // operation, because slot 1 has to stay readable for the last key to open it.
  const std::vector<Case> cases = {
      {"a folder", [](const std::string& p) { return mkdir(p.c_str(), 0755); }},
      {"a FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0644); }},
      {"a device, through a link",
       [](const std::string& p) { return symlink("/dev/null", p.c_str()); }},
      {"a link that leads nowhere",
       [](const std::string& p) { return symlink("gone", p.c_str()); }},
      {"a link to itself",
       [](const std::string& p) { return symlink("game.sv2", p.c_str()); }},
      {"a link to a folder",
       [](const std::string& p) { return symlink(".", p.c_str()); }},
      {"a save that cannot be opened",
       [](const std::string& p) {
         build::writeFile(p, build::buildSave(labelled("Locked")));
         return 0;
       },
       [](const Operation& o) {
         return o.op == FileOp::Open && o.file == "game.sv2" ? Fault::Fail
                                                             : Fault::None;
       }},
      {"a save whose labels cannot be read",
       [](const std::string& p) {
         build::writeFile(p, build::buildSave(labelled("Bad sector")));
         return 0;
       },
       [](const Operation& o) {
         return o.op == FileOp::Read && o.file == "game.sv2" ? Fault::Fail
                                                             : Fault::None;
       }},
      {"a save nobody may read",
       [](const std::string& p) {
         build::writeFile(p, build::buildSave(labelled("Private")));
         return chmod(p.c_str(), 0);
       },
       nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before the session, so it is destroyed after it. It stays empty for the cases that
    // do not depend on file modes.
    std::optional<AsOrdinaryUser> user;
    if (c.needsModes && !asOrdinaryUser(user, c.what)) continue;
    Session s;
    s.putSlot(1, labelled("Here"));
    ASSERT_EQ(c.make(s.folder.file("game.sv2")), 0);
    s.files.fault = c.hook;
    s.backend.keys({key::Digit[3], key::KeypadDigit[3], key::Digit[1]});
    ScreenLog log;
    // The handler logs the screens itself, because it also has to look at the menu while it is
    // still up: by the end of the run slot 1 is open and the listing is gone.
    s.backend.onWait = [&](const Console& con) {
      log.screens.push_back(screenText(con));
      // The wait under way is already counted when the handler runs, so 1 means the first one,
      // before any key has been taken. Row 9 is slot 3, and row 8 is the empty slot 2 for
      // comparison.
      if (s.backend.waits != 1) return;
      EXPECT_TRUE(cellsAre(s, 1, 9, std::string(17, ' ') + "  3  ",
                           colour::DarkGrey, colour::Black));
      EXPECT_TRUE(cellsAre(s, 23, 9, "-not available-", colour::DarkGrey,
                           colour::Black));
      EXPECT_TRUE(blank(s, 9, 38));
      EXPECT_TRUE(
          cellsAre(s, 23, 8, "-empty-", colour::DarkGrey, colour::Black));
    };
    s.run();
    EXPECT_EQ(s.status, -1);
    EXPECT_EQ(s.backend.chirps(), 2);
    EXPECT_EQ(s.backend.bells, 0);
    ASSERT_GE(log.screens.size(), 3u);
    EXPECT_EQ(log.screens[1], log.screens[0]);
    EXPECT_EQ(log.screens[2], log.screens[0]);
    EXPECT_EQ(s.editor.FileEdited, 1);
    ASSERT_TRUE(s.editor.gamefile);
    EXPECT_EQ(s.editor.gamefile->name(), "game.sv0");
  }
}

// A link to a save is a save: listed, opened, and saved where it leads, in
// that file's folder; the link stays a link.
TEST(SlotMenu, ASaveReachedThroughALinkIsASave) {
  SaveBackRun run;
  Session& s = run.s;
  ASSERT_EQ(mkdir(s.folder.file("saves").c_str(), 0755), 0);
  const std::string target = s.folder.file("saves/campaign.sav");
  // The real save moves into a subfolder and a relative link takes its old name, so the run
  // reaches it just through the link.
  ASSERT_EQ(std::rename(s.folder.file("game.sv0").c_str(), target.c_str()), 0);
  ASSERT_EQ(symlink("saves/campaign.sav", s.folder.file("game.sv0").c_str()),
            0);
  s.run();
  EXPECT_EQ(s.status, 1);
  ASSERT_FALSE(run.log.screens.empty());
  // A logged screen has 81 characters to a row, the 80 columns and one more. Row 7, column 18 is
  // therefore at 6 * 81 + 17 = 503.
  EXPECT_EQ(run.log.screens[0].substr(6 * 81 + 17, 11), "  1  Poland");
  EXPECT_EQ(build::readFile(target), run.edited);
  struct stat link {};
  // lstat looks at the entry itself; stat would follow the link and report a regular file even if
  // the link were intact.
  ASSERT_EQ(lstat(s.folder.file("game.sv0").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  // Its versions are kept there too, never beside the link.
  EXPECT_EQ(build::readFile(target + ".qm-backup.1"), run.before);
  EXPECT_EQ(s.folder.entries(),
            (std::vector<std::string>{"game.sv0", "saves"}));
}

TEST(SlotMenu, FindsASaveWithAnUpperCaseName) {
  Session s;
  s.folder.put("GAME.SV0", build::buildSave(labelled("Shouting")));
  const auto before = s.folder.get("GAME.SV0");
  ScreenLog log;
  log.attach(s);
  // Opens slot 1, asks to quit and confirms. Nothing was edited, so no question about saving
  // follows and three keys are enough.
  s.backend.keys({key::Digit[1], key::Q, key::y});
  s.run();
  ASSERT_FALSE(log.screens.empty());
  EXPECT_EQ(log.screens[0].substr(6 * 81 + 22, 8), "Shouting");
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.editor.NumberOfUnits, 3);
  EXPECT_EQ(s.backend.chirps(), 0);
  EXPECT_EQ(s.folder.get("GAME.SV0"), before);
  // No lower-case twin may appear beside the save.
  EXPECT_EQ(s.folder.entries(), std::vector<std::string>{"GAME.SV0"});
}

TEST(SlotMenu, PrefersTheLowerCaseNameWhenBothExist) {
  Session s;
  s.folder.put("GAME.SV0", build::buildSave(labelled("UPPER")));
  s.folder.put("game.sv0", build::buildSave(labelled("lower")));
  const auto upper = s.folder.get("GAME.SV0");
  const auto lower = s.folder.get("game.sv0");
  ScreenLog log;
  log.attach(s);
  // Makes an edit without going through the editor's screens. The key at the front of the queue is
  // the one about to be taken, so when it is Q the save is open and its working copy exists. The
  // inverted first byte differs from the original whatever that was, and changes = 1 makes
  // quitting offer to save.
  s.backend.onWait = [&](const Console& con) {
    log.screens.push_back(screenText(con));
    if (!s.backend.queue.empty() && s.backend.queue.front() == key::Q) {
      s.editor.changes = 1;
      s.editor.tempfile->seek(0);
      s.editor.tempfile->put(static_cast<uint8_t>(~lower[0]));
    }
  };
  // Choose slot 1, quit, confirm, and then a second y to save the change.
  s.backend.keys({key::Digit[1], key::Q, key::y, key::y});
  s.run();
  ASSERT_GE(log.screens.size(), 2u);
  EXPECT_EQ(log.screens[0].substr(6 * 81 + 22, 5), "lower");
  EXPECT_EQ(log.screens[1].substr(17 * 81, 15), "Game   1: lower");
  EXPECT_EQ(s.status, 1);
  // The save written back is the lower-case one.
  auto written = lower;
  written[0] = static_cast<uint8_t>(~lower[0]);
  EXPECT_EQ(s.folder.get("game.sv0"), written);
  EXPECT_EQ(s.folder.get("GAME.SV0"), upper);
}

TEST(SlotMenu, ASaveShorterThanItsLabelsShowsOnlyItsOwnBytes) {
  Session s;
  // Listed first, so that its labels would be left over.
  s.putSlot(1, labelled("LongLabelOne12", "LongLabelTwo12345"));
  // The first byte of a save is not part of a label, so the X must not be shown.
  s.folder.put("game.sv1", {'X', 'S', 'h', 'o', 'r', 't', 'N', 'a', 'm', 'e'});
  // The bytes are A to T. A is skipped, label 1 takes the 14 bytes B to O, and label 2 starts at
  // byte 15 with P, of which five bytes are left. On the screen that is 14 letters, 4 blanks and 5
  // letters, columns 23 to 45.
  std::vector<uint8_t> twenty(20, 'x');
  for (int i = 0; i < 20; ++i) twenty[i] = static_cast<uint8_t>('A' + i);
  s.folder.put("game.sv2", twenty);
  s.folder.put("game.sv3", {});
  s.run();
  ASSERT_EQ(s.status, -1);
  EXPECT_TRUE(cellsAre(s, 18, 8, "  2", colour::White, colour::Black));
  EXPECT_EQ(s.row(8, 23), "ShortName" + std::string(80 - 22 - 9, ' '));
  EXPECT_EQ(s.row(9, 23, 45), "BCDEFGHIJKLMNO    PQRST");
  EXPECT_TRUE(blank(s, 9, 46));
  // Even a file of no bytes is a regular file, so its slot is listed as filled, in white, with
  // blank labels.
  EXPECT_TRUE(cellsAre(s, 18, 10, "  4", colour::White, colour::Black));
  EXPECT_TRUE(blank(s, 10, 21));
}

TEST(SlotMenu, TheGameLabelLineShowsTheChosenSaveEvenWhenOthersFollowIt) {
  Session s;
  s.putSlot(1, labelled("First game"));
  // Slot 3 is listed after the chosen slot 2, so a label buffer still holding the last slot listed
  // would show up as "Third game".
  s.putSlot(2, labelled("Second game"));
  s.putSlot(3, labelled("Third game"));
  s.backend.keys({key::Digit[2]});
  s.run();
  ASSERT_EQ(s.status, -1);
  EXPECT_TRUE(
      cellsAre(s, 1, 18, "Game   2: ", colour::LightGreen, colour::Black));
  EXPECT_TRUE(cellsAre(s, 11, 18, "Second game", colour::White, colour::Black));
  EXPECT_TRUE(blank(s, 18, 22, 52));
}

TEST(WorkingCopy, HoldsTheSaveByteForByte) {
  Session s;
  build::SaveSpec recipe = labelled("Copy me");
  // Random filler makes a byte that is dropped, moved or normalised during copying visible; zeros
  // could hide it.
  recipe.seed = 99;  // every uninterpreted byte is random
  s.putSlot(1, recipe);
  const auto save = s.folder.get("game.sv0");
  s.backend.keys({key::Digit[1]});
  s.run();
  ASSERT_EQ(s.status, -1);
  ASSERT_TRUE(s.editor.tempfile);
  EXPECT_EQ(s.editor.FileLength, save.size());
  EXPECT_EQ(workingCopy(s.editor), save);
  EXPECT_EQ(s.folder.get("game.sv0"), save);
  // The working copy is not a file of the game folder.
  EXPECT_EQ(s.folder.entries(), std::vector<std::string>{"game.sv0"});
}

// When the chosen save cannot be opened or copied: a message naming the file
// and the reason on rows 8 to 10, the bell, exit status 1, the save as it was.
void expectOpenFailure(const Session& s, const std::string& line1,
                       const std::string& reason,
                       const std::vector<uint8_t>& before) {
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.backend.bells, 1);
  EXPECT_TRUE(cellsAre(s, 15, 8, line1, colour::LightRed, colour::Black));
  EXPECT_TRUE(
      cellsAre(s, 15, 9, reason + ".", colour::LightRed, colour::Black));
  EXPECT_TRUE(cellsAre(s, 15, 10, "The saved game has not been changed.",
                       colour::LightRed, colour::Black));
  // Row 7 held slot 1 in the menu, so a blank row there shows that the listing was cleared before
  // the message was written.
  EXPECT_TRUE(blank(s, 7));
  EXPECT_TRUE(blank(s, 11));
  EXPECT_TRUE(s.console.cursorShown());
  EXPECT_EQ(s.folder.get("game.sv0"), before);
  EXPECT_EQ(s.folder.entries(), std::vector<std::string>{"game.sv0"});
}

TEST(OpeningTheSave, AReadOnlySaveIsNotOpened) {
  AsOrdinaryUser user;
  // For root the open would succeed in spite of the mode, and the test would fail for no fault of
  // the program.
  if (!user.ok()) GTEST_SKIP() << "file modes do not bind root";
  Session s;
  s.putSlot(1, labelled("Read only"));
  const auto before = s.folder.get("game.sv0");
  // Mode 0444 still lets the menu read the labels, so the slot is listed and its digit accepted.
  // The failure comes later, when the save is opened for writing as well.
  ASSERT_EQ(chmod(s.folder.file("game.sv0").c_str(), 0444), 0);
  s.backend.keys({key::Digit[1]});
  s.run();
  expectOpenFailure(
      s, "game.sv0 cannot be opened for editing:", "Permission denied", before);
}

}  // namespace
}  // namespace qm::test
