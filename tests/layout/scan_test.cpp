// The unit scan and the play-by-e-mail refusal.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "checks.h"
#include "save/facts.h"

namespace qm::test {
namespace {

// Opens slot 1 holding `bytes`; the script ends at the roster (or the run
// ends on a refusal).
void openSave(Session& s, const std::vector<uint8_t>& bytes,
              std::initializer_list<uint16_t> more = {}) {
  // Key 1 picks the slot whose file is game.sv0. When the scripted keys run out, the run stops
  // with status -1, while a program that ends by itself leaves status 1, so callers can tell an
  // open roster from a refusal.
  s.folder.put("game.sv0", bytes);
  s.backend.keys({key::Digit[1]});
  s.backend.keys(more);
  s.run();
}

// Record 2 of a save whose records 0 and 1 hold sound units, changed in one
// way; the scan either takes it or stops before it.
TEST(UnitScan, TheFaultyRecordRules) {
  using Bytes = std::vector<uint8_t>;
  // One change to record 2 and the verdict expected. `layout` indexes kKnownLayouts, and `at` is
  // the index of the record's first byte in the whole file, so field offsets are added to it.
  struct Case {
    const char* what;
    int layout;
    bool occupied;  // record 2 holds a unit before the change
    std::function<void(Bytes&, int at, const KnownLayout&)> change;
    bool faulty;
  };
  auto set = [](int offset, int value) {
    return [=](Bytes& b, int at, const KnownLayout&) {
      b[at + offset] = static_cast<uint8_t>(value);
    };
  };
  // Rewrites all 20 bytes of the name and pads with zeros, so that nothing of the sample unit's
  // own name is left behind. For "T", byte 0 is the letter and bytes 1 to 19 become 0.
  auto name = [](const std::string& text) {
    return [=](Bytes& b, int at, const KnownLayout&) {
      for (int i = 0; i < 20; ++i)
        b[at + i] = i < static_cast<int>(text.size())
                        ? static_cast<uint8_t>(text[i])
                        : 0;
    };
  };
  // Places x relative to the layout's own limit, so the same pair of cases tests both sides of the
  // edge on each map: with a largest x of 66, x(0) stores 66 and x(1) stores 67.
  auto x = [](int past) {
    return [=](Bytes& b, int at, const KnownLayout& l) {
      b[at + field::X] = static_cast<uint8_t>(l.maxHexX + past);
    };
  };
  auto y = [](int past) {
    return [=](Bytes& b, int at, const KnownLayout& l) {
      b[at + field::Y] = static_cast<uint8_t>(l.maxHexY + past);
    };
  };
  const int big = build::layoutOfScenario(20);  // x to 66, y to 51
  // Many cases sit in pairs around a limit: a name of four characters is faulty and one of five is
  // not, experience hundreds of 9 pass and 10 do not, and x 255 passes although 254 is off the
  // map. In an empty record, a set byte 31 is a fault but a set byte 32 is not.
  const std::vector<Case> cases = {
      {"first byte 5", 0, true, set(0, 5), true},
      {"first byte 31", 0, true, set(0, 31), true},
      {"first byte 123", 0, true, set(0, 123), true},
      {"a brace in byte 1", 0, true, set(1, '{'), true},
      {"byte 128 in byte 4", 0, true, set(4, 128), true},
      {"a control byte in byte 3", 0, true, set(3, 7), true},
      {"byte 255 in byte 5 is not looked at", 0, true, set(5, 255), false},
      {"byte 0 in byte 6 is not looked at", 0, true, set(6, 0), false},
      {"space and z are letters", 0, true, name(" z z "), false},
      {"a name of one character", 0, true, name("T"), true},
      {"a name of four characters", 0, true, name("Pz4A"), true},
      {"a name of five characters", 0, true, name("Pz IV"), false},
      {"a name of twenty characters", 0, true, name("ABCDEFGHIJKLMNOPQRST"),
       false},
      {"x at the largest", 0, true, x(0), false},
      {"x one past the largest", 0, true, x(1), true},
      {"x one past the largest of a wide map", big, true, x(1), true},
      {"x at the largest of a wide map", big, true, x(0), false},
      {"x 254", 0, true, set(field::X, 254), true},
      {"x 255", 0, true, set(field::X, 255), false},
      {"x 0", 0, true, set(field::X, 0), false},
      {"y at the largest", 0, true, y(0), false},
      {"y one past the largest", 0, true, y(1), true},
      {"y one past the largest of a wide map", big, true, y(1), true},
      {"y 255", 0, true, set(field::Y, 255), false},
      {"experience hundreds 9", 0, true, set(field::ExperienceHigh, 9), false},
      {"experience hundreds 10", 0, true, set(field::ExperienceHigh, 10), true},
      {"experience hundreds 255", 0, true, set(field::ExperienceHigh, 255),
       true},
      {"experience below a hundred at 255", 0, true,
       set(field::ExperienceLow, 255), false},
      {"an empty record", 0, false, set(1, 0), false},
      {"an empty record with byte 1 set", 0, false, set(1, 1), true},
      {"an empty record with byte 31 set", 0, false, set(31, 200), true},
      {"an empty record with byte 32 set", 0, false, set(32, 255), false},
      {"an empty record with byte 48 set", 0, false, set(48, 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    build::SaveSpec recipe;
    recipe.layout = c.layout;
    recipe.noise = false;
    // An occupied case builds three units, so the change lands on a real one; an empty case builds
    // two, so record 2 starts out empty and the change alone can spoil it.
    recipe.units = build::sampleUnits(c.occupied ? 3 : 2, c.layout);
    recipe.units[0].record = 0;
    Bytes bytes = build::buildSave(recipe);
    const int at = build::recordOffset(c.layout, 2);
    c.change(bytes, at, kKnownLayouts[c.layout]);
    Session s;
    openSave(s, bytes);
    // Even a faulty record leaves status -1, since the two sound units before it are enough to
    // open the roster.
    ASSERT_EQ(s.status, -1);
    if (c.faulty) {
      // OffsetError is one less than the index of the record's first byte, while Unit holds the
      // index itself. Unit counts from 1, so record 2 would be Unit[3], which stays 0 when the
      // scan stops there.
      EXPECT_EQ(s.editor.OffsetError, at - 1);
      EXPECT_EQ(s.editor.NumberOfUnits, 2);
      EXPECT_EQ(s.editor.Unit[3], 0);
      EXPECT_EQ(s.backend.chirps(), 3);
    } else {
      // OffsetError 0 means that no fault was found. An empty record is passed over without being
      // counted, so the total stays 2 and Unit[3] stays 0.
      EXPECT_EQ(s.editor.OffsetError, 0);
      EXPECT_EQ(s.editor.NumberOfUnits, c.occupied ? 3 : 2);
      EXPECT_EQ(s.editor.Unit[3], c.occupied ? at : 0);
      EXPECT_EQ(s.backend.chirps(), 0);
    }
    // The command line's reading of the same bytes finds the same.
    const SaveFacts facts = readSave(bytes);
    EXPECT_EQ(facts.scan.offsetError, s.editor.OffsetError);
    EXPECT_EQ(static_cast<int>(facts.scan.units.size()),
              s.editor.NumberOfUnits);
    // The unit counter counts what the roster lists.
    char counter[20];
    // The condition groups as (faulty or not occupied), which gives 2 for a faulty or an empty
    // record and 3 otherwise. With %3d the text is 16 characters long, the width read from row 17.
    std::snprintf(counter, sizeof counter, "Unit   1 of %3d ",
                  c.faulty || !c.occupied ? 2 : 3);
    EXPECT_EQ(s.row(17, 1, 16), counter);
  }
}

// Units before a faulty record are kept, the ones after it are not; the user
// hears three chirps and sees the report code, which is printed again on
// leaving.
TEST(UnitScan, AFaultyRecordAfterSomeUnitsIsReported) {
  build::SaveSpec recipe;
  recipe.layout = build::layoutOfScenario(12);
  recipe.units = build::sampleUnits(6, recipe.layout);
  // The flaw goes into record 3, so records 0 to 2 are kept and the two units after it are lost to
  // the roster.
  recipe.flaws = {{3, build::Flaw::XTooLarge}};
  Session s;
  s.putSlot(1, recipe);
  const auto before = s.folder.get("game.sv0");
  s.backend.keys({key::Digit[1]});
  std::string rosterRow25;
  // Row 25 has to be copied while the roster still shows, because leaving clears the screen. When
  // Q is next in the queue, the quit dialog has not opened yet.
  s.backend.onWait = [&](const Console& con) {
    if (!s.backend.queue.empty() && s.backend.queue.front() == key::Q)
      rosterRow25 = con.text(25);
  };
  s.backend.keys({key::Q, key::y});
  s.run();
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.editor.NumberOfUnits, 3);
  // Record 3 lies at 2789 + 3 * 49 = 2936.
  EXPECT_EQ(s.editor.OffsetError, 2935);

  // Three chirps, 50 ms apart.
  ASSERT_EQ(s.backend.chirps(), 3);
  const auto& tones = s.backend.tones;
  // Twelve tones make one chirp, so three make 36. A wrong count ends the test here, since the
  // loop below indexes up to tones[24].
  ASSERT_EQ(tones.size(), 36u);
  // Tones 12 and 24 open the second and third chirps; the gap is measured from the end of the tone
  // before, not from its start.
  for (int k : {12, 24}) {
    const Tone& last = tones[k - 1];
    EXPECT_EQ(tones[k].start - (last.start + last.duration), 50);
  }

  // The code joins the scenario and OffsetError, both in hexadecimal: scenario 12 gives C, and
  // 2935 gives B77 (11 * 256 + 7 * 16 + 7).
  EXPECT_EQ(rosterRow25,
            "  Please report this code: KVC-B77-103 (See the file korvane.txt "
            "for more...)   ");
  char expected[200];
  std::snprintf(expected, sizeof expected,
                "\n Please report this code to %s: KVC-B77-103\n\n ",
                kMaintainerContact);
  EXPECT_EQ(s.console.standardOutput(), expected);
  EXPECT_EQ(s.folder.get("game.sv0"), before);
}

// Every way out of the quit dialog prints the report code after the screen
// is cleared.
TEST(UnitScan, TheReportCodeIsPrintedOnEveryWayOut) {
  struct Case {
    const char* what;
    bool changed;
    std::vector<uint16_t> keys;
  };
  const std::vector<Case> cases = {
      {"no changes", false, {key::Q, key::y}},
      {"changes not saved", true, {key::Q, key::y, key::n}},
      // (The save already holds those bytes: nothing is written, which
      // is said before the end.)
      {"changes saved", true, {key::Q, key::y, key::y, key::Enter}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    build::SaveSpec recipe;
    recipe.units = build::sampleUnits(4, 0);
    recipe.flaws = {{2, build::Flaw::BadNameChar}};
    Session s;
    s.putSlot(1, recipe);
    s.backend.keys({key::Digit[1]});
    s.backend.keys(c.keys);
    // Setting the flag directly makes the quit dialog ask its save question without any value
    // being edited. It is set again at each wait, so it is in force by the time Q is read.
    s.backend.onWait = [&](const Console&) {
      if (c.changed) s.editor.changes = 1;
    };
    s.run();
    EXPECT_EQ(s.status, 1);
    char expected[200];
    std::snprintf(expected, sizeof expected,
                  "\n Please report this code to %s: KV1-%X-103\n\n ",
                  kMaintainerContact, build::recordOffset(0, 2) - 1);
    EXPECT_EQ(s.console.standardOutput(), expected);
    for (int y = 1; y <= kRows; ++y) EXPECT_TRUE(blank(s.console, y));
  }
}

TEST(UnitScan, TheRosterListsOnlyTheUnitsBeforeTheFaultyRecord) {
  build::SaveSpec recipe;
  recipe.layout = build::layoutOfScenario(6);  // x up to 45
  recipe.units = build::sampleUnits(12, recipe.layout);
  // 200 lies past this map's largest x and is not the accepted 255, so record 10 is faulty. The
  // unit after it is unchanged, yet must not be listed.
  recipe.units[10].x = 200;
  Session s;
  openRoster(s, recipe);
  EXPECT_EQ(s.editor.NumberOfUnits, 10);
  EXPECT_EQ(s.editor.OffsetError, build::recordOffset(recipe.layout, 10) - 1);
  for (int i = 0; i < 10; ++i) {
    std::string shown = recipe.units[i].name;
    shown.resize(20, ' ');
    EXPECT_EQ(s.row(6 + i, 1, 20), shown);
  }
  EXPECT_EQ(s.row(17, 1, 16), "Unit   1 of  10 ");
  // The report line: scenario 6, the offset in hexadecimal.
  char code[32];
  std::snprintf(code, sizeof code, "KV6-%X-103",
                build::recordOffset(recipe.layout, 10) - 1);
  // The label starts at column 3 and takes 25 characters with its trailing space, so the code
  // starts at column 28. The two are checked apart because their colours differ.
  EXPECT_TRUE(
      cellsAre(s.console, 28, 25, code, colour::LightGreen, colour::Black));
  EXPECT_TRUE(cellsAre(s.console, 3, 25, "Please report this code: ",
                       colour::White, colour::Black));
}

TEST(UnitScan, NoUnitFoundIsRefused) {
  struct Case {
    const char* what;
    build::SaveSpec recipe;
  };
  build::SaveSpec empty;
  empty.units = {};
  // This flag would otherwise bring the play-by-e-mail refusal; the format refusal expected below
  // shows that the lack of units is decided first.
  empty.pbem = 1;  // never looked at
  build::SaveSpec firstFaulty;
  firstFaulty.units = build::sampleUnits(4, 0);
  firstFaulty.flaws = {{0, build::Flaw::BadFirstByte}};
  build::SaveSpec dirtyFirst;
  dirtyFirst.units = build::sampleUnits(4, 0);
  // Dropping the first unit leaves record 0 empty, and the flaw then puts data into it. The scan
  // stops there, so the units that remain are not reached.
  dirtyFirst.units.erase(dirtyFirst.units.begin());
  dirtyFirst.flaws = {{0, build::Flaw::DirtyEmptyRecord}};
  build::SaveSpec shortName;
  shortName.units = build::sampleUnits(2, 0);
  shortName.flaws = {{0, build::Flaw::ShortName}};
  for (const Case& c :
       std::vector<Case>{{"every record empty", empty},
                         {"record 0 starts with 5", firstFaulty},
                         {"record 0 empty but not blank", dirtyFirst},
                         {"record 0 with a short name", shortName}}) {
    SCOPED_TRACE(c.what);
    Session s;
    s.putSlot(1, c.recipe);
    const auto before = s.folder.get("game.sv0");
    s.backend.keys({key::Digit[1]});
    s.run();
    expectFormatRefused(s);
    EXPECT_EQ(s.editor.NumberOfUnits, 0);
    // A fault in record 0 makes no chirp: chirps go with a fault that comes after at least one
    // unit.
    EXPECT_EQ(s.backend.chirps(), 0);
    EXPECT_EQ(s.folder.get("game.sv0"), before);
    EXPECT_EQ(s.folder.entries(), std::vector<std::string>{"game.sv0"});
  }
}

TEST(UnitScan, EmptyRecordsBetweenUnitsAreSkipped) {
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, 0);
  recipe.units[0].record = 0;
  recipe.units[1].record = 5;
  recipe.units[2].record = 7;
  Session s;
  openRoster(s, recipe);
  EXPECT_EQ(s.editor.NumberOfUnits, 3);
  // Unit is packed: the units in records 0, 5 and 7 take entries 1, 2 and 3, and each entry keeps
  // its own record's offset. Entry 0 and the first entry past the last unit are 0.
  EXPECT_EQ(s.editor.Unit[1], build::recordOffset(0, 0));
  EXPECT_EQ(s.editor.Unit[2], build::recordOffset(0, 5));
  EXPECT_EQ(s.editor.Unit[3], build::recordOffset(0, 7));
  EXPECT_EQ(s.editor.Unit[4], 0);
  EXPECT_EQ(s.editor.Unit[0], 0);
  for (int i = 0; i < 3; ++i) {
    std::string shown = recipe.units[i].name;
    shown.resize(20, ' ');
    EXPECT_EQ(s.row(6 + i, 1, 20), shown);
  }
  // Three units fill rows 6 to 8, so a blank row 9 shows that the gaps took up no lines.
  EXPECT_TRUE(blank(s.console, 9));
}

// The scan looks at 399 records: the last one counts, the place where a
// 400th would begin does not.
TEST(UnitScan, TheLastRecordIsScannedAndNothingBeyondIt) {
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(1, 0);
  // Records count from 0, so 398 is the last of 399, and the 398 empty ones before it must be
  // passed over.
  recipe.units[0].record = 398;
  std::vector<uint8_t> bytes = build::buildSave(recipe);
  const int beyond = build::recordOffset(0, 399);
  // A first byte of 5 is a fault in a scanned record, so a scan that ran one record too far would
  // set OffsetError and chirp.
  bytes[beyond] = 5;  // would be a faulty record
  Session s;
  openSave(s, bytes);
  ASSERT_EQ(s.status, -1);
  EXPECT_EQ(s.editor.MaxUnits, 399);
  EXPECT_EQ(s.editor.NumberOfUnits, 1);
  EXPECT_EQ(s.editor.Unit[1], build::recordOffset(0, 398));
  EXPECT_EQ(s.editor.OffsetError, 0);
  EXPECT_EQ(s.backend.chirps(), 0);
}

TEST(PlayByEmail, OnlyAFlagOfOneIsRefused) {
  // 2 and 255 open the roster just as 0 does: the check is for equality with 1, not for any value
  // other than zero.
  for (int flag : {0, 1, 2, 255}) {
    SCOPED_TRACE(flag);
    build::SaveSpec recipe;
    recipe.units = build::sampleUnits(4, 0);
    recipe.pbem = static_cast<uint8_t>(flag);
    Session s;
    s.putSlot(1, recipe);
    const auto before = s.folder.get("game.sv0");
    s.backend.keys({key::Digit[1]});
    s.run();
    EXPECT_EQ(s.editor.PBEM, flag);
    if (flag != 1) {
      EXPECT_EQ(s.status, -1);
      EXPECT_EQ(s.row(17, 1, 16), "Unit   1 of   4 ");
      EXPECT_EQ(s.backend.bells, 0);
      continue;
    }
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.backend.bells, 1);
    // The message takes 33 characters from column 25 and so ends at column 57, with blanks again
    // from 58. The 14 characters on row 10 run from column 34 to 47 in the same way.
    EXPECT_TRUE(blank(s.console, 8, 1, 24));
    EXPECT_TRUE(cellsAre(s.console, 25, 8, "The selected file is a PBEM file.",
                         colour::Yellow, colour::Black));
    EXPECT_TRUE(blank(s.console, 8, 58));
    EXPECT_TRUE(blank(s.console, 9));
    EXPECT_TRUE(blank(s.console, 10, 1, 33));
    EXPECT_TRUE(cellsAre(s.console, 34, 10, "ACCESS DENIED!", colour::LightRed,
                         colour::Black));
    EXPECT_TRUE(blank(s.console, 10, 48));
    for (int y : {3, 4, 5, 6, 7, 11, 17, 18, 25})
      EXPECT_TRUE(blank(s.console, y));
    EXPECT_TRUE(s.console.cursorShown());
    EXPECT_EQ(s.console.wherex(), 1);
    EXPECT_EQ(s.console.wherey(), 20);
    EXPECT_EQ(s.console.standardOutput(), "");
    EXPECT_EQ(s.folder.get("game.sv0"), before);
    EXPECT_EQ(s.folder.entries(), std::vector<std::string>{"game.sv0"});
  }
}

TEST(PlayByEmail, AFaultyRecordChirpsBeforeTheRefusal) {
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(4, 0);
  // Records 0 and 1 are sound, so the save is not refused for lack of units. The scan runs to the
  // fault and chirps, and the flag brings its refusal after that.
  recipe.flaws = {{2, build::Flaw::ExperienceHundreds}};
  recipe.pbem = 1;
  Session s;
  s.putSlot(1, recipe);
  s.backend.keys({key::Digit[1]});
  s.run();
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.backend.chirps(), 3);
  EXPECT_TRUE(cellsAre(s.console, 34, 10, "ACCESS DENIED!", colour::LightRed,
                       colour::Black));
  // The refusal does not print the report code.
  EXPECT_EQ(s.console.standardOutput(), "");
}

}  // namespace
}  // namespace qm::test
