/*
 * Runs the editor on a back end that records tones, bells and key waits, and checks its sounds,
 * its opening screens and its ways out. Tests that play a session put a save in slot 1 and queue
 * keys before run(), because run() plays the session to its end. When a key is wanted and the
 * queue is empty, the session ends with status -1; quitting from within the editor gives 1.
 * Screens are judged from copies taken at each key wait, since later output overwrites the
 * console.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks.h"

namespace qm::test {
namespace {

// The tones run from 4088 to 4099 Hz, one Hz apart. Twelve tones of 5 ms put the last start at 55
// and the clock at 60, so a pause anywhere would show in both.
TEST(Chirp, TwelveRisingTonesOfFiveMillisecondsThenSilence) {
  Session s;
  s.editor.chirp();
  ASSERT_EQ(s.backend.tones.size(), 12u);
  for (int k = 0; k < 12; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(s.backend.tones[k].hz, 4088 + k);
    EXPECT_EQ(s.backend.tones[k].duration, 5);
    EXPECT_EQ(s.backend.tones[k].start, 5 * k);  // no pause between tones
  }
  EXPECT_FALSE(s.backend.toneSounding);
  EXPECT_EQ(s.backend.clock, 60);
  // The whole run of twelve tones counts as one chirp, and bells are counted apart from it.
  EXPECT_EQ(s.backend.chirps(), 1);
  EXPECT_EQ(s.backend.bells, 0);
}

// The screen at each key wait.
struct Snapshot {
  std::vector<std::string> rows;  // rows 1 to 25 at index 0 to 24
  std::vector<Cell> column15;     // the cell in column 15 of each row
  int bells;
  int waits;
  // Whether the editor held a game file open at this wait, read then because run() goes on to
  // change it.
  bool saveOpen;
};

// Call this once per session, after its save, status and keys are in place, because it plays the
// session through. The result has one entry per wait, including the last one, which finds no key.
std::vector<Snapshot> recordWaits(Session& s) {
  std::vector<Snapshot> shots;
  s.backend.onWait = [&s, &shots](const Console& con) {
    Snapshot shot;
    for (int y = 1; y <= kRows; ++y) shot.rows.push_back(con.text(y));
    for (int y = 1; y <= kRows; ++y) shot.column15.push_back(con.cell(15, y));
    shot.bells = s.backend.bells;
    shot.waits = s.backend.waits;
    shot.saveOpen = s.editor.gamefile != nullptr;
    shots.push_back(shot);
  };
  s.run();
  return shots;
}

void putSave(Session& s) {
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(5, recipe.layout);
  s.putSlot(1, recipe);
}

// No key is queued, so the session ends at its first wait and exactly one snapshot is taken.
TEST(Startup, WithoutBetaStatusTheFirstWaitIsTheSlotMenu) {
  Session s;
  putSave(s);
  const auto shots = recordWaits(s);
  ASSERT_EQ(shots.size(), 1u);
  const Snapshot& first = shots[0];
  EXPECT_EQ(first.waits, 1);
  EXPECT_EQ(first.bells, 0);
  EXPECT_EQ(s.backend.chirps(), 0);
  // Title band, then the slot list and its prompt.
  EXPECT_NE(first.rows[0], spaces(80));
  EXPECT_NE(first.rows[1], spaces(80));
  EXPECT_NE(first.rows[6].find("Poland"), std::string::npos);
  bool prompt = false;
  for (const std::string& r : first.rows)
    if (r.find("file number to edit (Q to quit):") != std::string::npos)
      prompt = true;
  EXPECT_TRUE(prompt);
  for (const std::string& r : first.rows)
    EXPECT_EQ(r.find("beta version"), std::string::npos);
}

TEST(Startup, BetaNoticeShowsItsTextAndTakesExactlyOneKey) {
  Session s;
  putSave(s);
  s.editor.VersionStatus = 1;
  // One key gives two waits: the notice takes the '1', then the slot menu finds the queue empty
  // and the session ends with -1.
  s.backend.type("1");  // taken by the notice, so it must not pick slot 1
  const auto shots = recordWaits(s);
  EXPECT_EQ(s.status, -1);
  ASSERT_EQ(shots.size(), 2u);

  const Snapshot& notice = shots[0];
  EXPECT_EQ(notice.bells, 1);
  EXPECT_NE(notice.rows[0], spaces(80));  // the title band
  const std::string text[] = {
      "              This editor is still a beta version, and may contain",
      "              bugs that prove fatal to saved game data.   Use this",
      "              version at your own risk!  A later version should be",
      "              released by 2/15/95."};
  // Text line i is on screen row 8 + i, which is index 7 + i. The rest of the row must be blank up
  // to column 80, so leftovers of an earlier screen fail too.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const std::string& row = notice.rows[7 + i];
    EXPECT_EQ(row.substr(0, text[i].size()), text[i]);
    EXPECT_EQ(row.substr(text[i].size()), spaces(80 - int(text[i].size())));
  }
  EXPECT_EQ(notice.column15[7].fg, colour::LightRed);  // row 8, column 15
  EXPECT_EQ(notice.column15[7].bg, colour::Black);
  EXPECT_EQ(notice.rows[11], spaces(80));
  EXPECT_EQ(notice.rows[12], spaces(80));
  const std::string name = kMaintainerName;
  const std::string contact = kMaintainerContact;
  // The name starts in column 45, and 44 + 36 makes the full 80 columns, so it can have at most 36
  // characters.
  EXPECT_EQ(notice.rows[13], spaces(44) + name + spaces(36 - int(name.size())));
  EXPECT_EQ(notice.rows[14],
            spaces(44) + contact + spaces(36 - int(contact.size())));
  for (int r = 15; r < 20; ++r) EXPECT_EQ(notice.rows[r], spaces(80)) << r + 1;
  const std::string prompt =
      "                          Press any key to continue...";
  EXPECT_EQ(notice.rows[20], prompt + spaces(80 - int(prompt.size())));
  // Column 15 lies in the blanks before the prompt's words, so this checks that those blanks were
  // written in white as well.
  EXPECT_EQ(notice.column15[20].fg, colour::White);
  EXPECT_FALSE(notice.saveOpen);

  // The slot menu then waits for a key of its own; the '1' opened nothing.
  const Snapshot& menu = shots[1];
  EXPECT_FALSE(menu.saveOpen);
  EXPECT_EQ(menu.bells, 1);
  EXPECT_NE(menu.rows[6].find("Poland"), std::string::npos);
  for (const std::string& r : menu.rows)
    EXPECT_EQ(r.find("beta version"), std::string::npos);
  // A chosen slot would be here as its number, as the 1 in the next test; 6 shows that no slot was
  // picked.
  EXPECT_EQ(s.editor.FileEdited, 6);
  EXPECT_EQ(s.backend.chirps(), 0);
}

TEST(Startup, BetaNoticeThenTheSlotChoiceOpensTheRoster) {
  Session s;
  putSave(s);
  s.editor.VersionStatus = 1;
  // Escape dismisses the notice, which leaves the '1' for the slot menu. The three waits are the
  // notice, the menu and the roster, where the keys run out.
  s.backend.keys({key::Escape});
  s.backend.type("1");
  s.run();
  EXPECT_EQ(s.status, -1);
  EXPECT_EQ(s.editor.FileEdited, 1);
  EXPECT_EQ(s.editor.NumberOfUnits, 5);
  EXPECT_EQ(s.backend.waits, 3);
}

// The letter's case makes no difference, and n at the question returns to the roster, from which a
// second q can still quit.
TEST(Exit, EveryQuitWithoutChangesEndsWithStatusOne) {
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
  };
  const std::vector<Case> cases = {
      {"q at the slot menu", {key::q}},
      {"Q at the slot menu", {key::Q}},
      {"Q then y on the roster", {key::Digit[1], key::Q, key::y}},
      {"q, n, then q and Y", {key::Digit[1], key::q, key::n, key::q, key::Y}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    putSave(s);
    const auto before = s.folder.get("game.sv0");
    s.backend.keys(c.keys);
    s.run();
    EXPECT_EQ(s.status, 1);
    // An empty queue proves that the session ended on the last key of the case and not before it.
    EXPECT_TRUE(s.backend.queue.empty());
    EXPECT_EQ(s.folder.get("game.sv0"), before);
    // The folder may hold nothing but the save, so an extra file left behind fails the test as
    // well.
    EXPECT_EQ(s.folder.entries(), std::vector<std::string>{"game.sv0"});
    EXPECT_TRUE(s.console.cursorShown());
  }
}

}  // namespace
}  // namespace qm::test
