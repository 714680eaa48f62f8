/*
 * Types experience values into the roster's first value column, then checks the row shown and the
 * save, where the value is split over two bytes: 456 is stored as 56 in the low one and 4 in the
 * high one. An entry emptied before Enter must leave the save untouched.
 */
#include <gtest/gtest.h>

#include "editing.h"

namespace qm::test {
namespace {

TEST(ExperienceEditor, WritesRemainderAndHundredsAndTheRosterShowsThem) {
  struct Case {
    std::string keys;
    int value;
  };
  const Case cases[] = {
      {"0\n", 0},     {"7\n", 7},      {"99\n", 99},
      {"100\n", 100}, {"456\n", 456},  {"999\n", 999},
      {"005\n", 5},   {"9999\n", 999}, {"45<56\n", 456},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Session s;
    Moments moments(s);
    build::SaveSpec game;
    game.units = build::sampleUnits(3, game.layout);
    // 321 is held as 21 and 3, and both bytes differ from those of each case, so the save-back has
    // something to write and waits for no extra key.
    game.units[1].experience = 321;
    const auto before = openSave(s, game);
    moveTo(s, 2, 0);
    s.backend.keys({key::Enter});
    s.backend.keys(script(c.keys));
    moments.mark("edited");
    s.backend.keys({key::Q, key::y, key::y});
    s.run();
    ASSERT_EQ(s.status, 1);
    EXPECT_TRUE(s.backend.queue.empty());
    EXPECT_EQ(s.backend.chirps(), 0);
    const Console& roster = moments["edited"];
    EXPECT_EQ(roster.text(7, 21, 27), field7(c.value));
    EXPECT_TRUE(markerAt(roster, 28, 7));
    const int record = build::recordOffset(0, 1);
    expectOnly(
        before, s.folder.get("game.sv0"),
        {{record + field::ExperienceLow, static_cast<uint8_t>(c.value % 100)},
         {record + field::ExperienceHigh,
          static_cast<uint8_t>(c.value / 100)}});
  }
}

TEST(ExperienceEditor, EnterOnAnEmptyFieldWritesNothing) {
  Session s;
  build::SaveSpec game;
  game.units = build::sampleUnits(3, game.layout);
  const auto before = openSave(s, game);
  s.backend.keys({key::Enter});
  // The third Backspace meets an empty field: no chirp, and the field stays open for Enter.
  s.backend.keys(script("12<<<\n"));
  s.backend.keys({key::Q, key::y});
  s.run();
  ASSERT_EQ(s.status, 1);  // no save question
  EXPECT_EQ(s.editor.changes, 0);
  EXPECT_EQ(s.backend.chirps(), 0);
  EXPECT_EQ(s.folder.get("game.sv0"), before);
}

}  // namespace
}  // namespace qm::test
