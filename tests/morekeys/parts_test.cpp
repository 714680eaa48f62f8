// The added keys' parts that know no Editor: the matches of a find, where
// the cursor goes, the history of edits, the values that differ.
#include <gtest/gtest.h>

#include "morekeys/changes.h"
#include "morekeys/finder.h"
#include "morekeys/history.h"

namespace qm::more {
namespace {

// Calls the find, cursor, history and change-listing functions directly on small hand-made data,
// with no screen, keys or save file. Units are counted from 1, so a 0 from nextMatch or
// matchNumber can stand for no match. The tests share no state, so their order does not matter.
TEST(Finder, NamesInEitherCaseOrAPlace) {
  // x is 53 and y 27, so "53,27" fits and "27,53" does not. A number without its partner is no
  // place, and an empty text finds nothing.
  const UnitSeen tiger{"Tiger I", 53, 27};
  struct Case {
    const char* text;
    bool found;
  } const cases[] = {
      {"tiger", true},    {"GER I", true},     {"Tiger I", true},
      {"tigers", false},  {"", false},         {"53,27", true},
      {"(53, 27)", true}, {" 53 , 27 ", true}, {"53,28", false},
      {"27,53", false},   {"53", false},       {"53,", false},
      {"5327,1", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(matches(tiger, c.text), c.found) << '"' << c.text << '"';
  // A text with a digit is still looked for in the name: "t 5" lies inside "Unit 5,3", though the
  // unit stands at 1,1.
  EXPECT_TRUE(matches({"Unit 5,3", 1, 1}, "t 5"));
}

TEST(Finder, NextMatchWrapsRoundAndComesBackToItselfLast) {
  const std::vector<UnitSeen> units = {
      {"Tiger I", 1, 1}, {"Panther", 2, 1}, {"Tiger I", 3, 1}};
  // The search starts after the current unit, so from unit 1, itself a match, it gives 3.
  EXPECT_EQ(nextMatch(units, 1, "tiger", true), 3);
  EXPECT_EQ(nextMatch(units, 3, "tiger", true), 1);
  EXPECT_EQ(nextMatch(units, 1, "tiger", false), 3);
  EXPECT_EQ(nextMatch(units, 2, "panther", true), 2);
  EXPECT_EQ(nextMatch(units, 2, "elefant", false), 0);
  EXPECT_EQ(matchCount(units, "tiger"), 2);
  EXPECT_EQ(matchNumber(units, 3, "tiger"), 2);
  EXPECT_EQ(matchNumber(units, 2, "tiger"), 0);
}

TEST(Finder, PlaceOnKeepsAPageThatShowsTheUnit) {
  struct Case {
    int units;
    Place now;
    int unit;
    Place want;
  } const cases[] = {
      {30, {1, 1, 28, 6}, 7, {1, 7, 28, 12}},     // on the page
      {30, {1, 1, 28, 6}, 11, {11, 11, 28, 6}},   // the next page's top
      {30, {11, 15, 35, 10}, 3, {3, 3, 35, 6}},   // back
      {30, {1, 1, 28, 6}, 25, {21, 25, 28, 10}},  // the last page
      {7, {1, 1, 28, 6}, 7, {1, 7, 28, 12}},      // one short page
      {1, {1, 1, 77, 6}, 1, {1, 1, 77, 6}},       // one unit
  };
  // The row follows from the top unit as 6 + unit - top: unit 25 under top 21 is on row 10. With
  // 30 units, 21 is the last top that still fills ten rows. The column is carried over.
  for (const Case& c : cases)
    EXPECT_EQ(placeOn({c.units, 10, 6}, c.now, c.unit), c.want) << c.unit;
}

TEST(History, UndoRedoAndANewEditDropsWhatWasTakenBack) {
  EditHistory h;
  EXPECT_EQ(h.toUndo(), nullptr);
  Edit a, b, c;
  a.offset = 1;
  b.offset = 2;
  c.offset = 3;
  h.record(a);
  h.record(b);
  EXPECT_EQ(h.toUndo()->offset, 2);
  h.undone();
  EXPECT_EQ(h.toUndo()->offset, 1);
  EXPECT_EQ(h.toRedo()->offset, 2);
  // Recording c while b is taken back discards b, which leaves a and c to undo.
  h.record(c);
  EXPECT_EQ(h.toRedo(), nullptr);
  EXPECT_EQ(h.undoable(), 2u);
  h.undone();
  h.undone();
  h.undone();  // nothing more: stays at the start
  EXPECT_EQ(h.toUndo(), nullptr);
  EXPECT_EQ(h.toRedo()->offset, 1);
  EXPECT_EQ(h.redoable(), 2u);
}

TEST(Changes, AValueDiffersWhenAnyOfItsBytesDoes) {
  std::vector<uint8_t> saved(200, 0), now(200, 0);
  const std::vector<uint16_t> records = {10, 60};
  const uint16_t prestigeAt = 150;
  now[60 + 40] = 1;         // unit 2's experience hundreds
  now[10 + 31] = 7;         // unit 1's strength
  now[prestigeAt + 3] = 1;  // Allied, high byte
  // Results come by unit and then prestige, not in the order the bytes were set above.
  const std::vector<ChangedValue> changed =
      changedValues(saved, now, records, prestigeAt);
  ASSERT_EQ(changed.size(), 3u);
  EXPECT_EQ(changed[0].unit, 1);
  EXPECT_STREQ(changed[0].field->key, "strength");
  EXPECT_EQ(changed[0].after, 7u);
  EXPECT_EQ(changed[1].unit, 2);
  EXPECT_STREQ(changed[1].field->key, "experience");
  // The hundreds byte is now 1 and the remainder still 0: 1 * 100 + 0.
  EXPECT_EQ(changed[1].after, 100u);
  EXPECT_EQ(changed[2].field, nullptr);
  EXPECT_EQ(changed[2].side, Side::Allied);
  EXPECT_EQ(changed[2].after, 256u);
  EXPECT_TRUE(changedValues(saved, saved, records, prestigeAt).empty());
}

}  // namespace
}  // namespace qm::more
