// Escape leaves an entry field, the prestige editor and the prestige panel,
// with every value as it was.
#include <gtest/gtest.h>

#include "morekeys.h"

namespace qm::test {
namespace {

TEST(Escape, InTheMiddleOfDigitsTheValueStaysAsItWas) {
  struct Case {
    const char* what;
    int rights;  // columns right of experience
    const char* shown;
    int from;  // the value's first column
  } const cases[] = {
      {"experience", 0, "      0", 21},
      {"strength", 1, "     10", 28},
      {"y", 7, "      0", 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MoreSession m;
    const build::SaveSpec recipe = namedUnits(12);
    std::vector<uint16_t> script(static_cast<size_t>(c.rights), key::Right);
    m.play(recipe, script + keysOf("\n1~") + std::vector{key::Q, key::y});
    const Snap& typing = m.waits[static_cast<size_t>(c.rights) + 2];
    EXPECT_EQ(typing.text(17, 26, 50), "      allowed range:     ");
    const Snap& left = m.waits[static_cast<size_t>(c.rights) + 3];
    EXPECT_EQ(left.text(6, c.from, c.from + 6), c.shown);
    EXPECT_EQ(left.text(17, 26, 50), std::string(25, ' '));
    EXPECT_EQ(left.text(18, 26, 50), std::string(25, ' '));
    EXPECT_EQ(left.at(26, 17).bg, colour::Black);
    EXPECT_EQ(left.chirps, 0);
    EXPECT_EQ(left.changes, 0);
    // Nothing changed: Q, y ends the program without the save question.
    EXPECT_EQ(m.s.status, 1);
    EXPECT_EQ(m.s.folder.get("game.sv0"), build::buildSave(recipe));
  }
}

TEST(Escape, ThePrestigeEditorAndThenThePanel) {
  MoreSession m;
  build::SaveSpec recipe = namedUnits(12);
  recipe.alliedPrestige = 4321;
  m.play(recipe, keysOf("P\n12~~") + std::vector{key::Down});
  const Snap& editing = m.waits[4];
  EXPECT_EQ(editing.text(17, 71, 76), "    12");
  // Escape in the editor: back in the panel, its marker on the Allied row.
  const Snap& panel = m.waits[5];
  EXPECT_EQ(panel.text(17, 53, 78),
            "Allied Prestige" + std::string(5, ' ') + "4321\x11\x11");
  EXPECT_EQ(panel.at(77, 17).fg, colour::Yellow);
  EXPECT_EQ(panel.text(17, 26, 50), std::string(25, ' '));
  EXPECT_EQ(panel.changes, 0);
  // Escape in the panel: closed as P closes it; Down moves on the roster.
  const Snap& roster = m.waits[6];
  EXPECT_EQ(roster.text(17, 77, 78), "  ");
  EXPECT_TRUE(markerAt(m.s.console, 28, 7));
  EXPECT_EQ(m.last().spot, (Spot{1, 2, 28, 7}));
  EXPECT_EQ(m.last().chirps, 0);
}

TEST(Escape, OnTheRosterItIsIgnored) {
  MoreSession m;
  m.play(namedUnits(12), keysOf("~"));
  EXPECT_EQ(m.waits[1].screen, m.waits[0].screen);
  EXPECT_EQ(m.waits[1].chirps, 0);
}

}  // namespace
}  // namespace qm::test
