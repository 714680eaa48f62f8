// Recognising a save's layout by its length.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks.h"

namespace qm::test {
namespace {

// Checks that a save's length alone decides which layout the editor uses, and that a length
// outside the table is refused. Each test builds a save in memory, puts it in slot 1 as game.sv0,
// opens it, then inspects the editor's fields. A row's index doubles as the builder's layout
// number, so the table and the builder must keep the same order.
struct Row {
  // The offsets count from the start of the file, and maxUnit is the last byte of 400 slots of 49
  // bytes: for scenario 1, 1349 + 400 * 49 - 1 = 20948. maxX and maxY are themselves valid
  // positions.
  int length, scenario, minUnit, maxUnit, prestige, password, maxX, maxY;
};

// The known layouts, in the order they are tested.
const std::vector<Row> kRows = {
    {25354, 1, 1349, 20948, 21603, 21643, 16, 15},
    {25714, 2, 1709, 21308, 21963, 22003, 19, 16},
    {31954, 3, 7949, 27548, 28203, 28243, 36, 50},
    {29194, 4, 5189, 24788, 25443, 25483, 46, 25},
    {33610, 5, 9605, 29204, 29859, 29899, 47, 46},
    {32662, 6, 8657, 28256, 28911, 28951, 45, 43},
    {35794, 7, 11789, 31388, 32043, 32083, 67, 40},
    {33310, 8, 9305, 28904, 29559, 29599, 67, 31},
    {35434, 10, 11429, 31028, 31683, 31723, 52, 51},
    {26794, 12, 2789, 22388, 23043, 23083, 34, 17},
    {32258, 13, 8253, 27852, 28507, 28547, 51, 36},
    {31418, 14, 7413, 27012, 27667, 27707, 42, 40},
    {37306, 15, 13301, 32900, 33555, 33595, 61, 50},
    {31342, 16, 7337, 26936, 27591, 27631, 33, 49},
    {32010, 17, 8005, 27604, 28259, 28299, 59, 30},
    {34462, 18, 10457, 30056, 30711, 30751, 55, 43},
    {27982, 19, 3977, 23576, 24231, 24271, 43, 19},
    {38346, 20, 14341, 33940, 34595, 34635, 66, 51},
    {37722, 21, 13717, 33316, 33971, 34011, 63, 50},
    {36266, 22, 12261, 31860, 32515, 32555, 56, 51},
    {29482, 23, 5477, 25076, 25731, 25771, 58, 21},
    {33946, 24, 9941, 29540, 30195, 30235, 56, 41},
    {35426, 25, 11421, 31020, 31675, 31715, 59, 44},
    {26906, 26, 2901, 22500, 23155, 23195, 24, 25},
    {35018, 29, 11013, 30612, 31267, 31307, 50, 51},
    {28738, 30, 4733, 24332, 24987, 25027, 25, 40},
    {31258, 33, 7253, 26852, 27507, 27547, 40, 41},
    {33038, 36, 9033, 28632, 29287, 29327, 45, 45},
};

// Every layout is recognised and its offsets are the ones the editor uses:
// units at the edges of the map and at the last record are found, and the
// prestige comes from the right place.
TEST(Layout, RecognisesEveryKnownLength) {
  // Stops before the loop's fixed 28 could index past a shortened table, or leave added rows
  // untested.
  ASSERT_EQ(kRows.size(), 28u);
  for (int i = 0; i < 28; ++i) {
    const Row& r = kRows[i];
    SCOPED_TRACE("scenario " + std::to_string(r.scenario));
    build::SaveSpec recipe;
    recipe.layout = i;
    recipe.label1 = "Layout " + std::to_string(r.scenario);
    recipe.units = build::sampleUnits(2, i);
    recipe.units[0].name = "Corner unit";
    recipe.units[0].x = static_cast<uint8_t>(r.maxX);
    recipe.units[0].y = static_cast<uint8_t>(r.maxY);
    // Records count from 0, so 398 is the last of the 399 that MaxUnits allows.
    recipe.units[1].record = 398;
    // The values differ by side and by scenario, so reading the wrong side or another layout's
    // value shows up.
    recipe.axisPrestige = static_cast<uint16_t>(1000 + r.scenario);
    recipe.alliedPrestige = static_cast<uint16_t>(2000 + r.scenario);
    Session s;
    s.putSlot(1, recipe);
    // A builder that disagrees with the table fails here, before the editor is blamed for it.
    ASSERT_EQ(s.folder.get("game.sv0").size(), static_cast<size_t>(r.length));
    s.backend.keys({key::Digit[1]});
    s.run();
    // A refused save ends with status 1 instead, and the fields below would then mean nothing.
    ASSERT_EQ(s.status, -1);
    const Editor& e = s.editor;
    EXPECT_EQ(e.FileLength, r.length);
    EXPECT_EQ(e.FileMatch, 1);
    EXPECT_EQ(e.Scenario, r.scenario);
    EXPECT_EQ(e.MinUnitOffset, r.minUnit);
    EXPECT_EQ(e.MaxUnitOffset, r.maxUnit);
    EXPECT_EQ(e.PrestigeOffset, r.prestige);
    EXPECT_EQ(e.PasswordOffset, r.password);
    EXPECT_EQ(e.MinHexX, 1);
    EXPECT_EQ(e.MaxHexX, r.maxX);
    EXPECT_EQ(e.MinHexY, 0);
    EXPECT_EQ(e.MaxHexY, r.maxY);
    EXPECT_EQ(e.MaxUnits, 399);
    EXPECT_EQ(e.OffsetError, 0);
    EXPECT_EQ(e.NumberOfUnits, 2);
    EXPECT_EQ(e.Unit[1], r.minUnit);
    // Unit counts from 1 but records from 0: in scenario 1 the second unit is at 1349 + 398 * 49 =
    // 20851.
    EXPECT_EQ(e.Unit[2], r.minUnit + 398 * 49);
    EXPECT_EQ(e.PrestigeAxis, 1000 + r.scenario);
    EXPECT_EQ(e.PrestigeAllied, 2000 + r.scenario);
    // The roster is up.
    EXPECT_EQ(s.row(6, 1, 20), "Corner unit         ");
    EXPECT_EQ(s.row(17, 1, 16), "Unit   1 of   2 ");
    EXPECT_TRUE(blank(s.console, 25));  // no report code
    EXPECT_EQ(s.backend.chirps(), 0);
    EXPECT_EQ(s.backend.bells, 0);
  }
}

// One past the largest x or y of each layout makes a record faulty.
TEST(Layout, EachLayoutBoundsTheMapPosition) {
  for (int i = 0; i < 28; ++i) {
    const Row& r = kRows[i];
    // Each axis is exceeded on its own, so one bound's check cannot hide a missing check of the
    // other.
    for (bool onX : {true, false}) {
      SCOPED_TRACE("scenario " + std::to_string(r.scenario) +
                   (onX ? " x" : " y"));
      build::SaveSpec recipe;
      recipe.layout = i;
      recipe.units = build::sampleUnits(3, i);
      recipe.flaws = {
          {1, onX ? build::Flaw::XTooLarge : build::Flaw::YTooLarge}};
      Session s;
      openRoster(s, recipe);
      // Counting ends at the faulty second record: the third unit, given no flaw, is not counted
      // either.
      EXPECT_EQ(s.editor.NumberOfUnits, 1);
      // The error is the byte just before the faulty record, 1349 + 49 - 1 = 1397 for scenario 1.
      EXPECT_EQ(s.editor.OffsetError, r.minUnit + 49 - 1);
      EXPECT_EQ(s.backend.chirps(), 3);
    }
  }
}

TEST(Layout, RefusesEveryOtherLength) {
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(5, 0);
  const std::vector<uint8_t> known = build::buildSave(recipe);
  // Cuts the valid save short or pads it with 0x5A, so its beginning stays that of a real save.
  auto sized = [&](size_t length) {
    std::vector<uint8_t> bytes = known;
    bytes.resize(length, 0x5A);
    return bytes;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // The last two would pass for other lengths if kept in 16 bits: 65536 wraps to 0, and 65536 +
  // 25354 = 90890 wraps to 25354, scenario 1's length.
  const std::vector<Case> cases = {
      {"one byte short", sized(25353)},
      {"one byte long", sized(25355)},
      {"empty", {}},
      {"one byte longer than the longest", sized(38347)},
      {"65536 bytes", sized(65536)},
      {"65536 bytes longer than a known length", sized(65536 + 25354)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    s.folder.put("game.sv0", c.bytes);
    s.backend.keys({key::Digit[1]});
    s.run();
    expectFormatRefused(s);
    // A refusal rings the bell once, whereas a faulty record chirps.
    EXPECT_EQ(s.backend.chirps(), 0);
    EXPECT_EQ(s.editor.FileMatch, 0);
    // Refusing must leave the save's bytes as they were and add no other file to the folder.
    EXPECT_EQ(s.folder.get("game.sv0"), c.bytes);
    EXPECT_EQ(s.folder.entries(), std::vector<std::string>{"game.sv0"});
  }
}

}  // namespace
}  // namespace qm::test
