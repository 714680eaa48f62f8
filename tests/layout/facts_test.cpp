// A save's facts read from its bytes (readSave), which the command line
// reads saves with, against what the full-screen editor reads from its
// working copy; and the values written into a save's bytes within their
// bounds.
#include "save/facts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness.h"
#include "layout/editorfields.h"
#include "save/values.h"

namespace qm {
namespace {

// Random saves of every layout, with faulty records of every kind, empty
// records between units, play-by-e-mail flags and prestige of both bytes:
// readSave finds what the editor finds, unit for unit and value for value.
TEST(SaveFacts, TheSameAsTheEditorReadsFromItsWorkingCopy) {
  uint32_t seed = 1;
  auto random = [&](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    build::SaveSpec recipe;
    recipe.layout = round % 28;
    recipe.seed = random(1000);
    recipe.units = build::sampleUnits(static_cast<int>(random(40)),
                                      recipe.layout, random(1000));
    for (size_t i = 0; i < recipe.units.size(); ++i)
      recipe.units[i].record = static_cast<int>(i * 3 + random(3));
    if (random(2) == 0)
      recipe.flaws.push_back(
          {static_cast<int>(random(120)), static_cast<build::Flaw>(random(7))});
    recipe.axisPrestige = static_cast<uint16_t>(random(65536));
    recipe.alliedPrestige = static_cast<uint16_t>(random(65536));
    recipe.pbem = static_cast<uint8_t>(random(8) == 0 ? random(3) : 0);
    const std::vector<uint8_t> bytes = build::buildSave(recipe);

    const SaveFacts facts = readSave(bytes);
    ASSERT_TRUE(facts.known());
    EXPECT_EQ(facts.layout, &kKnownLayouts[recipe.layout]);
    EXPECT_EQ(facts.length, static_cast<long>(bytes.size()));

    test::Session s;
    s.folder.put("game.sv0", bytes);
    s.backend.keys({key::Digit[1]});
    s.run();
    const Editor& e = s.editor;
    ASSERT_EQ(static_cast<int>(facts.scan.units.size()), e.NumberOfUnits);
    EXPECT_EQ(facts.scan.offsetError, e.OffsetError);
    EXPECT_EQ(facts.scan.maxUnits, e.MaxUnits);
    EXPECT_EQ(facts.reportCode, e.ReportCode);
    if (e.NumberOfUnits < 1) {
      EXPECT_EQ(s.status, 1);  // refused: the editor read no further
      continue;
    }
    EXPECT_EQ(facts.pbem, e.PBEM);
    EXPECT_EQ(facts.playByEmail(), s.status == 1);
    if (facts.playByEmail()) continue;
    EXPECT_EQ(facts.prestige.axis(), e.PrestigeAxis);
    EXPECT_EQ(facts.prestige.allied(), e.PrestigeAllied);
    ASSERT_EQ(facts.records.size(), facts.scan.units.size());
    for (size_t n = 0; n < facts.records.size(); ++n) {
      EXPECT_EQ(facts.scan.units[n], e.Unit[n + 1]);
      // The record reader on the working copy, as the roster calls it.
      s.editor.CurrentOffset = e.Unit[n + 1];
      s.editor.ReadFilestream();
      const UnitRecord& r = facts.records[n];
      EXPECT_EQ(std::string(r.name.begin(), r.name.end()),
                std::string(e.unit, e.unit + field::NameLength));
      for (const RecordField& f : kRecordFields)
        EXPECT_EQ(r.value(f), valueIn(e, f)) << f.key;
      EXPECT_EQ(r.experienceLow, e.ExperienceLow);
      EXPECT_EQ(r.experienceHigh, e.ExperienceHigh);
      EXPECT_EQ(r.side1, e.side1);
      EXPECT_EQ(r.side2, e.side2);
      EXPECT_EQ(r.kills, e.kills);
    }
  }
}

}  // namespace
}  // namespace qm
