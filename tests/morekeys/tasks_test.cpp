// The three tasks the added keys are for, on the Barbarossa demo (slot 2:
// 180 units, twenty names nine times each), and how many keys each takes.
#include <gtest/gtest.h>

#include <cstring>

#include "demofolder.h"
#include "morekeys.h"

namespace qm::test {
namespace {

// Opens the demo's slot 2 and plays `script` there.
void playDemo(MoreSession& m, const std::vector<uint16_t>& script) {
  build::writeDemoFolder(m.s.folder.path);
  m.s.backend.type("2");
  m.s.backend.keys(script);
  m.s.backend.onWait = [&m](const Console& con) {
    if (m.s.editor.NumberOfUnits == 0) return;
    m.waits.push_back({spotOf(m.s.editor), con.text(kPromptRow),
                       m.s.backend.chirps(), m.s.editor.changes, cellsOf(con)});
  };
  m.s.run();
}

// The unit row of the cursor: "Tiger I" at x 53, y 27.
void expectTigerAt5327(const Snap& w) {
  EXPECT_EQ(w.text(w.spot.Y, 1, 7), "Tiger I");
  EXPECT_EQ(w.text(w.spot.Y, 63, 76), "     53     27");
}

TEST(Tasks, TheTigerIAt53By27) {
  struct Case {
    const char* how;
    const char* keys;
  } const cases[] = {
      {"by its place: 7 keys", "/53,27\n"},
      {"by its name, backwards: 8 keys", "/ti\nNNNN"},
      {"by its number: 5 keys", "g104\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    MoreSession m;
    playDemo(m, keysOf(c.keys));
    ASSERT_EQ(m.waits.size(), std::strlen(c.keys) + 1);
    EXPECT_EQ(m.last().spot.U, 104);
    expectTigerAt5327(m.last());
    EXPECT_EQ(m.last().chirps, 0);
  }
}

// A strength typed as 0 (Right, Enter, 0, Enter) is back with u: 1 key.
TEST(Tasks, AStrengthTypedAsZeroTakenBack) {
  MoreSession m;
  playDemo(m, std::vector{key::Right} + keysOf("\n0\nu"));
  EXPECT_EQ(m.waits[4].text(6, 28, 34), "     *0");
  EXPECT_EQ(m.last().text(6, 28, 34), "      8");  // as the save has it
  EXPECT_EQ(m.last().changes, 0);
}

// What changed, before saving: c lists it (1 key, and 1 to go back); the
// save question counts it.
TEST(Tasks, WhatChangedBeforeSaving) {
  MoreSession m;
  playDemo(m, keysOf("g150\n") + std::vector{key::Right} + keysOf("\n0\n") +
                  keysOf("P\n100\nPcx") + std::vector{key::Q, key::y});
  const Snap& list = m.waits[17];
  const std::string heading = " 2 values differ from the save (before -> now):";
  EXPECT_EQ(list.text(3, 1, static_cast<int>(heading.size())), heading);
  EXPECT_EQ(list.text(5, 1, 11), "   unit 150");
  EXPECT_EQ(list.text(6, 1, 18), "   Allied prestige");
  EXPECT_EQ(m.waits[18].screen, m.waits[16].screen);
  EXPECT_EQ(m.last().text(17, 26, 50), "  Save 2 changes? (y/n)  ");
}

}  // namespace
}  // namespace qm::test
