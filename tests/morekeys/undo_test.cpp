// Taking edits back and making them again.
#include <gtest/gtest.h>

#include "morekeys.h"

namespace qm::test {
namespace {

constexpr int kStrength = 35;
constexpr int kFuel = 42;

// The keys that write `digits` into the value under the cursor.
std::vector<uint16_t> enter(const std::string& digits) {
  return keysOf("\n" + digits + "\n");
}

// The task the editor's users asked for: a strength typed as 0 by mistake
// is one key from what it was, and with nothing else changed, quitting asks
// nothing about saving and leaves the save as it was.
TEST(Undo, AStrengthTypedAsZeroComesBackWithOneKey) {
  MoreSession m;
  const build::SaveSpec recipe = namedUnits(12);
  m.play(recipe, std::vector{key::Right} + enter("0") + keysOf("u") +
                     std::vector{key::Q, key::y});
  const Snap& zero = m.waits[4];
  EXPECT_EQ(zero.text(6, 28, 34), "     *0");
  EXPECT_EQ(zero.at(1, 6).fg, colour::LightRed);  // inactive
  EXPECT_EQ(zero.changes, 1);
  const Snap& back = m.waits[5];
  EXPECT_EQ(back.text(6, 28, 34), "     10");
  EXPECT_EQ(back.at(1, 6).fg, colour::LightCyan);
  EXPECT_EQ(back.changes, 0);
  EXPECT_EQ(back.spot, (Spot{1, 1, kStrength, 6}));
  EXPECT_EQ(back.line(), " Undone: unit 1 strength is 10 again.");
  // Q, y: the program ends without the save question.
  EXPECT_EQ(m.s.status, 1);
  EXPECT_EQ(m.waits.size(), 7u);
  EXPECT_EQ(m.s.folder.get("game.sv0"), build::buildSave(recipe));
  EXPECT_EQ(m.s.folder.entries(), std::vector<std::string>{"game.sv0"});
}

// Edits on three pages, taken back to the start and made again: each key
// brings the page and the cursor back to the value it changes.
TEST(Undo, BackToTheStartAndForwardAgainAcrossThePages) {
  MoreSession m;
  const build::SaveSpec recipe = namedUnits(30);
  m.play(recipe,
         std::vector{key::Right} + enter("5") +
             std::vector{key::PageDown, key::Down, key::Down, key::Down} +
             enter("7") + std::vector{key::PageDown, key::Right} + enter("9") +
             std::vector{key::Home} + keysOf("uuuu^^^^") +
             std::vector{key::Q, key::y, key::y});
  ASSERT_EQ(m.waits.size(), 28u);
  EXPECT_EQ(m.waits[17].spot, (Spot{1, 1, kFuel, 6}));
  const unsigned fuel24 = recipe.units[23].fuel;
  struct Step {
    Spot spot;
    std::string said;
    int chirps, changes;
  } const steps[] = {
      {{21, 24, kFuel, 9},
       "Undone: unit 24 fuel is " + std::to_string(fuel24) + " again.",
       0,
       1},
      {{11, 14, kStrength, 9}, "Undone: unit 14 strength is 10 again.", 0, 1},
      {{1, 1, kStrength, 6}, "Undone: unit 1 strength is 10 again.", 0, 0},
      {{1, 1, kStrength, 6},
       "Nothing to undo: every value is as the save was opened.",
       1,
       0},
      {{1, 1, kStrength, 6}, "Redone: unit 1 strength is 5 again.", 1, 1},
      {{11, 14, kStrength, 9}, "Redone: unit 14 strength is 7 again.", 1, 1},
      {{21, 24, kFuel, 9}, "Redone: unit 24 fuel is 9 again.", 1, 1},
      {{21, 24, kFuel, 9}, "Nothing to redo.", 2, 1},
  };
  for (size_t k = 0; k < std::size(steps); ++k) {
    SCOPED_TRACE(k);
    const Snap& w = m.waits[18 + k];
    EXPECT_EQ(w.spot, steps[k].spot);
    EXPECT_EQ(w.line(), " " + steps[k].said);
    EXPECT_EQ(w.chirps, steps[k].chirps);
    EXPECT_EQ(w.changes, steps[k].changes);
  }
  // The quit's save question counts the values, and y saves them all.
  EXPECT_EQ(m.waits[27].text(17, 26, 50), "  Save 3 changes? (y/n)  ");
  EXPECT_EQ(m.s.status, 1);
  build::SaveSpec saved = recipe;
  saved.units[0].strength = 5;
  saved.units[13].strength = 7;
  saved.units[23].fuel = 9;
  EXPECT_EQ(m.s.folder.get("game.sv0"), build::buildSave(saved));
}

TEST(Undo, ANewEditDropsWhatWasTakenBackAndTheSameValueIsNoEdit) {
  MoreSession m;
  m.play(namedUnits(12), std::vector{key::Right} + enter("5") + keysOf("u") +
                             enter("6") + keysOf("^") + enter("6") +
                             keysOf("uu"));
  EXPECT_EQ(m.waits[9].line(), " Nothing to redo.");
  EXPECT_EQ(m.waits[9].text(6, 28, 34), "     *6");
  // 6 again over 6 changes nothing: the one u takes back the first 6.
  EXPECT_EQ(m.waits[13].line(), " Undone: unit 1 strength is 10 again.");
  EXPECT_EQ(m.last().line(),
            " Nothing to undo: every value is as the save was opened.");
  EXPECT_EQ(m.last().chirps, 2);
  EXPECT_EQ(m.more.history().undoable(), 0u);
  EXPECT_EQ(m.more.history().redoable(), 1u);
}

// Experience (two bytes) and prestige (the panel's, from the roster) come
// back byte for byte.
TEST(Undo, ExperienceAndPrestigeComeBackByteForByte) {
  MoreSession m;
  build::SaveSpec recipe = namedUnits(12);
  recipe.units[0].experience = 123;
  recipe.alliedPrestige = 4321;
  m.play(recipe, enter("456") + keysOf("P\n300\nPuu"));
  const Snap& panel = m.waits[11];
  EXPECT_EQ(panel.text(17, 68, 76), "     *300");
  const Snap& prestige = m.waits[13];
  EXPECT_EQ(prestige.line(), " Undone: Allied prestige is 4321 again.");
  EXPECT_EQ(prestige.text(17, 68, 76), "     4321");
  EXPECT_EQ(prestige.text(6, 21, 27), "   *456");
  EXPECT_EQ(m.last().line(), " Undone: unit 1 experience is 123 again.");
  EXPECT_EQ(m.last().text(6, 21, 27), "    123");
  EXPECT_EQ(m.e().Keeper.kept(), m.e().OriginalSave);
  EXPECT_EQ(m.last().changes, 0);
}

}  // namespace
}  // namespace qm::test
