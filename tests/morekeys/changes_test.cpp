// The values that differ from the save: marked on the roster and the
// prestige summary, counted in the save question, listed on a key.
#include <gtest/gtest.h>

#include <cstring>

#include "morekeys.h"

namespace qm::test {
namespace {

// The marks on the roster's rows: where each stands.
std::vector<std::pair<int, int>> marks(const Snap& w) {
  std::vector<std::pair<int, int>> at;
  for (int y = 6; y <= 18; ++y)
    for (int x = 1; x <= kColumns; ++x)
      if (w.at(x, y).ch == kChangedMark) at.emplace_back(x, y);
  return at;
}

TEST(Changes, EachValueThatDiffersIsMarkedLeftOfItsDigits) {
  MoreSession m;
  build::SaveSpec recipe = namedUnits(30);
  recipe.alliedPrestige = 4321;
  m.play(recipe, std::vector{key::Right} + keysOf("\n0\n") +
                     std::vector{key::Down, key::Right} + keysOf("\n5\n") +
                     std::vector{key::PageDown, key::PageUp} +
                     keysOf("P\n300\nP"));
  // Unit 1's strength (0: the row in the inactive units' red) and unit 2's
  // fuel (5), each with the mark in the cell before its digits.
  const Snap& two = m.waits[9];
  const std::vector<std::pair<int, int>> twoMarks = {{33, 6}, {40, 7}};
  EXPECT_EQ(marks(two), twoMarks);
  for (const auto& [x, y] : twoMarks) {
    EXPECT_EQ(two.at(x, y).fg, colour::Yellow);
    EXPECT_EQ(two.at(x, y).bg, colour::Black);
  }
  EXPECT_EQ(two.text(6, 28, 34), "     *0");
  EXPECT_EQ(two.text(7, 35, 41), "     *5");
  // Another page shows its own; back again, the marks are back.
  EXPECT_TRUE(marks(m.waits[10]).empty());
  EXPECT_EQ(marks(m.waits[11]), twoMarks);
  // Prestige: in the panel and on the roster after it.
  const Snap& panel = m.waits[17];
  EXPECT_EQ(panel.text(17, 68, 76), "     *300");
  EXPECT_EQ(m.last().text(17, 68, 76), "     *300");
  EXPECT_EQ(m.last().at(73, 17).fg, colour::Yellow);
}

// A value typed over the same value is no change: nothing marked, and
// quitting asks no save question.
TEST(Changes, TheSameValueTypedIsNoChange) {
  MoreSession m;
  const build::SaveSpec recipe = namedUnits(12);
  m.play(recipe, std::vector{key::Right} + keysOf("\n10\n") +
                     std::vector{key::Q, key::y});
  EXPECT_TRUE(marks(m.waits[5]).empty());
  EXPECT_EQ(m.waits[5].changes, 0);
  EXPECT_EQ(m.s.status, 1);
  EXPECT_EQ(m.waits.size(), 7u);
}

TEST(Changes, TheSaveQuestionCountsThem) {
  struct Case {
    std::vector<uint16_t> edits;
    const char* question;
  } const cases[] = {
      {keysOf("\n5\n"), "  Save 1 change? (y/n)   "},
      {keysOf("\n5\n") + std::vector{key::Right} + keysOf("\n9\nP\n7\nP"),
       "  Save 3 changes? (y/n)  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    MoreSession m;
    const build::SaveSpec recipe = namedUnits(12);
    m.play(recipe, c.edits + std::vector{key::Q, key::y, key::n});
    EXPECT_EQ(m.last().text(17, 26, 50), c.question);
    EXPECT_EQ(m.last().at(26, 17).bg, colour::Red);
    EXPECT_EQ(m.s.status, 1);
    EXPECT_EQ(m.s.folder.get("game.sv0"), build::buildSave(recipe));
  }
}

TEST(Changes, CListsThemAndAnyKeyBringsTheRosterBack) {
  MoreSession m;
  build::SaveSpec recipe = namedUnits(30);
  recipe.axisPrestige = 2450;
  m.play(recipe, keysOf("cx") + std::vector{key::Right} + keysOf("\n0\nP") +
                     std::vector{key::Down} + keysOf("\n100\nPcq"));
  const Snap& none = m.waits[1];
  EXPECT_EQ(none.text(3, 1, 32), " No value differs from the save.");
  EXPECT_EQ(none.text(24, 1, 26), " Press any key to go back.");
  for (int y = 3; y <= 24; ++y) EXPECT_EQ(none.at(40, y).bg, colour::Blue);
  EXPECT_EQ(none.text(25), std::string(80, ' '));
  // x: the roster as it was, and x does nothing more.
  EXPECT_EQ(m.waits[2].screen, m.waits[0].screen);
  const Snap& two = m.waits[15];
  const std::string heading = " 2 values differ from the save (before -> now):";
  EXPECT_EQ(two.text(3, 1, static_cast<int>(heading.size())), heading);
  char unit[96], axis[96];
  std::snprintf(unit, sizeof unit, "   unit %3d %-20s %-8s %5u -> %u", 1,
                "Unit 001", "strength", 10u, 0u);
  std::snprintf(axis, sizeof axis, "   %-40s %5u -> %u", "Axis prestige", 2450u,
                100u);
  EXPECT_EQ(two.text(5, 1, static_cast<int>(std::strlen(unit))), unit);
  EXPECT_EQ(two.text(6, 1, static_cast<int>(std::strlen(axis))), axis);
  // q dismisses the list and does nothing more: no quit dialog.
  EXPECT_EQ(m.last().screen, m.waits[14].screen);
  EXPECT_FALSE(m.s.exited());
}

TEST(Changes, AListLongerThanTheScreenSaysHowManyMore) {
  // Strength on units 1 to 20 and fuel on units 10 to 20: 31 values.
  MoreSession m;
  build::SaveSpec recipe = namedUnits(30);
  for (build::UnitSpec& u : recipe.units) u.fuel = 40;
  std::vector<uint16_t> script{key::Right};
  for (int i = 0; i < 9; ++i)
    script = script + keysOf("\n1\n") + std::vector{key::Down};
  for (int i = 0; i < 11; ++i)
    script = script + keysOf("\n1\n") + std::vector{key::Right} +
             keysOf("\n1\n") + std::vector{key::Left, key::Down};
  m.play(recipe, script + keysOf("c"));
  const Snap& list = m.last();
  const std::string heading =
      " 31 values differ from the save (before -> now):";
  EXPECT_EQ(list.text(3, 1, static_cast<int>(heading.size())), heading);
  EXPECT_EQ(list.text(22, 1, 20), "   ... and 14 more  ");
  EXPECT_EQ(list.text(21, 1, 11), "   unit  13");
}

TEST(Changes, TheLegendNamesTheScreenOfKeys) {
  MoreSession m;
  m.play(namedUnits(3), "");
  EXPECT_TRUE(cellsAre(m.s.console, 58, 23, "  ?: more keys         ",
                       colour::Yellow, colour::Blue));
  MoreSession plain(false);
  plain.play(namedUnits(3), "");
  EXPECT_TRUE(cellsAre(plain.s.console, 58, 23, std::string(23, ' '),
                       colour::Yellow, colour::Blue));
}

}  // namespace
}  // namespace qm::test
