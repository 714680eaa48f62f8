// Editing values in the real program and saving them, as a user does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "pty.h"
#include "save/fields.h"
#include "steps.h"

namespace qm::e2e {
namespace {

using test::GameFolder;

// The value is the byte's whole new content, not a difference, and the offset counts from the
// first byte of the file.
struct Change {
  int offset;  // in the save
  uint8_t value;
};

// Every byte of `after` equals `before` except the listed changes.
void expectOnly(const std::vector<uint8_t>& before,
                const std::vector<uint8_t>& after,
                const std::vector<Change>& changes) {
  // Sizes come first because the loop below indexes both vectors with the same i.
  ASSERT_EQ(after.size(), before.size());
  std::vector<uint8_t> expected = before;
  // The changes go into a copy of the old bytes, so one missing edit and one stray write both fail
  // at their own byte.
  for (const Change& c : changes) expected[c.offset] = c.value;
  for (size_t i = 0; i < expected.size(); ++i)
    ASSERT_EQ(after[i], expected[i]) << "byte " << i;
}

// Opens slot 1 and waits for the roster's first unit and the unit counter.
void openRoster(Terminal& t) {
  // The 3 is the unit count, so both tests build saves of three units.
  ASSERT_TRUE(openSlotOne(t, 3));
  ASSERT_TRUE(t.waitForText("Q: quit", 22)) << t.screenText();
}

// Needs an unsaved edit: without one the program ends after the first y, and the second question
// never shows. Each key waits for its question on row 17.
void quitSaving(Terminal& t) {
  t.send("Q");
  ASSERT_TRUE(t.waitForText("Quit? (y/n)", 17)) << t.screenText();
  t.send("y");
  ASSERT_TRUE(t.waitForText("Save changes? (y/n)", 17)) << t.screenText();
  t.send("y");
  // 1 is the editor's ordinary exit status, not an error.
  EXPECT_EQ(t.waitExit(), 1);
}

TEST(Editing, AValueTypedOnTheRosterIsShownAndSaved) {
  // The recipes keep their default layout, which has to be the one at index 0 for these offsets to
  // fit.
  const int record = kKnownLayouts[0].minUnitOffset;
  struct Case {
    const char* what;
    int rights;         // Right presses from the exp column
    // The fuel case types 0, erases it, then types 077, which is stored as 77. Its literal is
    // split because a hex escape would swallow the digits after \x7f.
    const char* typed;  // digits, with \x7f for Backspace
    const char* shown;  // row 6 then holds this
    // Experience takes two bytes, the remainder and the count of hundreds: 456 is stored as 56 and
    // 4.
    std::vector<Change> changes;
  } cases[] = {
      {"strength", 1, "12", "12", {{record + field::Strength, 12}}},
      {"fuel, with a correction",
       2,
       "0\x7f"
       "077",
       "77",
       {{record + field::Fuel, 77}}},
      {"experience",
       0,
       "456",
       "456",
       {{record + field::ExperienceLow, 56},
        {record + field::ExperienceHigh, 4}}},
      {"y position", 7, "0", "0", {{record + field::Y, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFolder folder;
    build::SaveSpec recipe;
    recipe.units = build::sampleUnits(3, recipe.layout);
    recipe.units[0].name = "Tiger I";
    // Each starting value differs from the one typed, so an edit that never reached the file is
    // noticed.
    recipe.units[0].strength = 9;
    recipe.units[0].fuel = 40;
    recipe.units[0].experience = 123;
    recipe.units[0].y = 7;
    folder.put("game.sv0", build::buildSave(recipe));
    const auto before = folder.get("game.sv0");

    Terminal::Options o;
    o.folder = folder.path;
    Terminal t(o);
    openRoster(t);
    for (int i = 0; i < c.rights; ++i) t.send("\x1b[C");
    t.send("\r");
    ASSERT_TRUE(t.waitForText("allowed range:", 17)) << t.screenText();
    t.send(c.typed);
    t.send("\r");
    ASSERT_TRUE(t.waitUntil([&] {
      return t.rowText(17).find("allowed range:") == std::string::npos &&
             t.rowText(6).find(c.shown) != std::string::npos;
    })) << t.screenText();
    quitSaving(t);
    expectOnly(before, folder.get("game.sv0"), c.changes);
  }
}

TEST(Editing, PrestigeChangedInThePanelIsShownAndSaved) {
  GameFolder folder;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, recipe.layout);
  recipe.alliedPrestige = 300;
  recipe.axisPrestige = 500;
  folder.put("game.sv0", build::buildSave(recipe));
  const auto before = folder.get("game.sv0");
  const int p = kKnownLayouts[0].prestigeOffset;

  Terminal::Options o;
  o.folder = folder.path;
  Terminal t(o);
  openRoster(t);
  t.send("P");
  t.send("\r");
  ASSERT_TRUE(t.waitForText("65535", 18)) << t.screenText();
  t.send("65536\r");  // too large: refused, the digits stay
  t.send("\x7f\r");   // 6553
  ASSERT_TRUE(t.waitForText("Allied Prestige     6553", 17)) << t.screenText();
  t.send("\x1b[B\r4321\r");  // Axis
  ASSERT_TRUE(t.waitForText("Axis Prestige       4321", 18)) << t.screenText();
  t.send("P");
  quitSaving(t);
  // Axis comes first, each value low byte first: 4321 is stored as 225, 16 and 6553 as 153, 25.
  expectOnly(before, folder.get("game.sv0"),
             {{p, 4321 & 0xFF},
              {p + 1, 4321 >> 8},
              {p + 2, 6553 & 0xFF},
              {p + 3, 6553 >> 8}});
}

}  // namespace
}  // namespace qm::e2e
