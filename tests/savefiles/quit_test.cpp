// The quit dialog and the save question.
#include <string>
#include <vector>

#include "runs.h"

namespace qm::test {
namespace {

// The text is padded to 25 characters (7 + 11 + 7), so one comparison starting at column 26 covers
// the dialog's full width, columns 26 to 50.
const std::string kQuitQuestion = "       Quit? (y/n)       ";
const std::string kSaveQuestion = "   Save changes? (y/n)   ";
const std::string kBlank25(25, ' ');

// Slot 1: a save of twelve units. Returns its bytes.
std::vector<uint8_t> putSave(Session& s) {
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(12, recipe.layout);
  s.putSlot(1, recipe);
  // Slot numbers run one ahead of file names: slot 1 is game.sv0. The bytes are read back from the
  // folder, so later comparisons are with what was on disk before the run.
  return s.folder.get("game.sv0");
}

// Both rows must match, text and colours alike; the save question uses the same two rows, so only
// the text of row 17 tells the dialogs apart.
bool dialogShows(const Session& s, const std::string& question) {
  return cellsAre(s, 26, 17, question, colour::Yellow, colour::Red) &&
         cellsAre(s, 26, 18, kBlank25, colour::Yellow, colour::Red);
}

TEST(Quit, AsksInYellowOnRed) {
  Session s;
  putSave(s);
  s.backend.keys({key::Digit[1], key::Q});
  s.run();
  // The scripted keys ran out with the question still unanswered; a run that quits gives 1.
  EXPECT_EQ(s.status, -1);
  EXPECT_TRUE(cellsAre(s, 26, 17, kQuitQuestion, colour::Yellow, colour::Red));
  EXPECT_TRUE(cellsAre(s, 26, 18, kBlank25, colour::Yellow, colour::Red));
  // Columns 25 and 51 are the cells just outside the dialog: the red must not spill over.
  EXPECT_EQ(s.at(25, 17).bg, colour::Black);
  EXPECT_EQ(s.at(51, 17).bg, colour::Black);
}

TEST(Quit, NoPutsTheCursorBackAndBlanksTheDialog) {
  for (uint16_t no : {key::n, key::N}) {
    SCOPED_TRACE(no);
    Session s;
    const auto before = putSave(s);
    s.backend.keys(
        {key::Digit[1], key::Down, key::Down, key::Right, key::Q, no});
    int heldX = 0, heldY = 0, consoleX = 0, consoleY = 0;
    s.backend.onWait = [&](const Console& con) {
      // The hook runs before the key is taken, so with Q next in the queue this records the cursor
      // as it stood before the dialog opened.
      if (!s.backend.queue.empty() && s.backend.queue.front() == key::Q) {
        heldX = s.editor.CursorX;
        heldY = s.editor.CursorY;
        consoleX = con.wherex();
        consoleY = con.wherey();
      }
    };
    s.run();
    ASSERT_EQ(s.status, -1);
    // The roster starts at column 28, row 6: one Right adds 7 columns, two Downs add 2 rows.
    EXPECT_EQ(heldX, 35);
    EXPECT_EQ(heldY, 8);
    EXPECT_EQ(s.editor.CursorX, heldX);
    EXPECT_EQ(s.editor.CursorY, heldY);
    // The console's own cursor is checked as well as the editor's, since drawing the dialog can
    // move one without the other.
    EXPECT_EQ(s.console.wherex(), consoleX);
    EXPECT_EQ(s.console.wherey(), consoleY);
    EXPECT_EQ(s.editor.CursorListPosition, 3);
    for (int y : {17, 18}) {
      EXPECT_TRUE(blank(s, y, 26, 50));
      // Blank text could still be red, so the background is checked cell by cell.
      for (int x = 26; x <= 50; ++x) EXPECT_EQ(s.at(x, y).bg, colour::Black);
    }
    EXPECT_EQ(s.folder.get("game.sv0"), before);
  }
}

TEST(Quit, OtherKeysLeaveTheQuestionWaiting) {
  Session s;
  const auto before = putSave(s);
  s.backend.keys({key::Digit[1]});
  // In the two codes for y and Y the low byte is the right character but the high byte is another
  // key's, so matching on the character alone would wrongly accept them.
  const std::vector<uint16_t> others = {key::Escape,
                                        key::Enter,
                                        0x2C79 /* y on another key */,
                                        0x2C59 /* Y on another key */,
                                        0x1E61 /* a */,
                                        key::Q};
  // This Q opens the dialog; the one ending the list above meets a question already open.
  s.backend.keys({key::Q});
  s.backend.keys(others);
  int asked = 0;
  s.backend.onWait = [&](const Console&) {
    if (dialogShows(s, kQuitQuestion)) ++asked;
  };
  s.run();
  EXPECT_EQ(s.status, -1);
  // One wait when the dialog opens and one after each of the six keys: 7.
  EXPECT_EQ(asked, static_cast<int>(others.size()) + 1);
  EXPECT_EQ(s.backend.chirps(), 0);
  EXPECT_EQ(s.folder.get("game.sv0"), before);
}

TEST(Quit, YesWithoutChangesExitsLeavingTheSaveAsItWas) {
  for (uint16_t yes : {key::y, key::Y}) {
    SCOPED_TRACE(yes);
    Session t;
    const auto before = putSave(t);
    t.backend.keys({key::Digit[1], key::Q, yes});
    ScreenLog log;
    // Attach before the run, as screens are recorded only at waits that follow.
    log.attach(t);
    t.run();
    EXPECT_EQ(t.status, 1);
    EXPECT_FALSE(log.anyContains("Save changes?"));
    EXPECT_EQ(t.folder.get("game.sv0"), before);
    EXPECT_EQ(t.folder.entries(), std::vector<std::string>{"game.sv0"});
    for (int y = 1; y <= kRows; ++y) EXPECT_TRUE(blank(t, y));
    EXPECT_TRUE(t.console.cursorShown());
    // Nothing after the cleared screen when every record was sound.
    EXPECT_EQ(t.console.standardOutput(), "");
  }
}

// With changes made, the save question follows; its answer decides whether
// the working copy, edited here through its stream, replaces the save.
TEST(Quit, TheSaveQuestionDecidesWhetherTheWorkingCopyIsWritten) {
  struct Case {
    uint16_t answer;
    bool written;
  };
  for (const Case& c : std::vector<Case>{
           {key::n, false}, {key::N, false}, {key::y, true}, {key::Y, true}}) {
    SCOPED_TRACE(c.answer);
    Session t;
    const auto before = putSave(t);
    const int fuel = build::recordOffset(0, 0) + field::Fuel;
    const int loose = 100;  // a byte the editor does not interpret
    const int last = static_cast<int>(before.size()) - 1;
    auto edited = before;
    edited[fuel] = 77;
    // The complement differs from the old byte whatever it was, so a lost write can't go
    // unnoticed.
    edited[loose] = static_cast<uint8_t>(~before[loose]);
    edited[last] = static_cast<uint8_t>(~before[last]);

    int asked = 0;
    t.backend.onWait = [&](const Console&) {
      // Q is in the script once, so the edits are made once, after slot 1 is open and its working
      // copy exists.
      if (!t.backend.queue.empty() && t.backend.queue.front() == key::Q) {
        // Writing through the stream bypasses the editor's keys, so the change is marked by hand;
        // without it the save question would not come.
        t.editor.changes = 1;
        for (int at : {fuel, loose, last}) {
          t.editor.tempfile->seek(at);
          t.editor.tempfile->put(edited[at]);
        }
      }
      if (dialogShows(t, kSaveQuestion)) ++asked;
    };
    // Keys that mean nothing to the save question come first.
    t.backend.keys({key::Digit[1], key::Q, key::y, key::Escape, 0x2C79,
                    key::Enter, c.answer});
    t.run();
    // Here n still quits, only without saving, so the status is 1 for all four answers.
    EXPECT_EQ(t.status, 1);
    // The question is up at four waits: before Escape, 0x2C79, Enter and the answer.
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(t.folder.get("game.sv0"), c.written ? edited : before);
    EXPECT_EQ(t.folder.entries(), c.written
                                      ? (std::vector<std::string>{
                                            "game.sv0", "game.sv0.qm-backup.1"})
                                      : std::vector<std::string>{"game.sv0"});
    for (int y = 1; y <= kRows; ++y) EXPECT_TRUE(blank(t, y));
    EXPECT_TRUE(t.console.cursorShown());
    EXPECT_EQ(t.console.standardOutput(), "");
  }
}

}  // namespace
}  // namespace qm::test
