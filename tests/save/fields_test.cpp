// The field table: each key's bytes in a unit's record, its value
// written and read back, and its bounds.
#include "save/fields.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "gamefolder.h"
#include "savebuilder.h"

namespace qm {
namespace {

TEST(RecordFields, EachKeyNamesTheBytesTheGameKeepsItIn) {
  // The game's own record layout, written out here independently of the
  // table.
  struct Place {
    const char* key;
    int offset;
    int width;
  };
  const Place places[] = {{"experience", 39, 2},
                          {"strength", 31, 1},
                          {"fuel", 35, 1},
                          {"ammunition", 36, 1},
                          {"entrenchment", 37, 1},
                          {"moves", 41, 1},
                          {"x", 27, 1},
                          {"y", 29, 1}};
  ASSERT_EQ(std::size(places), std::size(kRecordFields));
  for (const Place& p : places) {
    SCOPED_TRACE(p.key);
    const RecordField* f = findField(p.key);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->offset, p.offset);
    EXPECT_EQ(f->width(), p.width);
    for (int at = 0; at < kRecordSize; ++at)
      EXPECT_EQ(fieldCovering(at) == f,
                at >= p.offset && at < p.offset + p.width)
          << "byte " << at;
  }
  EXPECT_EQ(findField("name"), nullptr);
  EXPECT_EQ(findField("ammo"), nullptr);  // the legend's word, not a key
  EXPECT_EQ(findField(""), nullptr);
}

TEST(RecordFields, AValueWrittenReadsBackAndTouchesOnlyItsBytes) {
  const KnownLayout& layout = kKnownLayouts[6];  // the largest map in x
  for (const RecordField& f : kRecordFields) {
    SCOPED_TRACE(f.key);
    for (unsigned v = f.minimum.of(layout); v <= f.maximum.of(layout); ++v) {
      std::array<uint8_t, kRecordSize> record;
      record.fill(0xA5);
      writeField(f, record.data(), static_cast<uint16_t>(v));
      ASSERT_EQ(readField(f, record.data()), v);
      ASSERT_TRUE(holdsValidValue(f, record.data(), layout)) << v;
      for (int at = 0; at < kRecordSize; ++at)
        if (!f.covers(at)) {
          ASSERT_EQ(record[static_cast<size_t>(at)], 0xA5);
        }
    }
  }
  // Experience as its remainder by 100, then its hundreds.
  std::array<uint8_t, kRecordSize> record{};
  writeField(recordField("experience"), record.data(), 457);
  EXPECT_EQ(record[39], 57);
  EXPECT_EQ(record[40], 4);
  // A remainder above 99, which the editor never writes, still reads as
  // hundreds * 100 + remainder.
  record[39] = 150;
  record[40] = 2;
  EXPECT_EQ(readField(recordField("experience"), record.data()), 350);
}

TEST(RecordFields, BoundsAreFixedOrTheLayoutsMap) {
  for (const KnownLayout& l : kKnownLayouts) {
    SCOPED_TRACE("layout " + std::to_string(l.scenario));
    struct Range {
      const char* key;
      unsigned lowest, highest;
    };
    const Range ranges[] = {
        {"experience", 0, 999},
        {"strength", 0, 255},
        {"fuel", 0, 255},
        {"ammunition", 0, 255},
        {"entrenchment", 0, 255},
        {"moves", 0, 255},
        {"x", static_cast<unsigned>(l.minHexX),
         static_cast<unsigned>(l.maxHexX)},
        {"y", static_cast<unsigned>(l.minHexY),
         static_cast<unsigned>(l.maxHexY)},
    };
    for (const Range& r : ranges) {
      SCOPED_TRACE(r.key);
      const RecordField& f = recordField(r.key);
      EXPECT_EQ(f.minimum.of(l), r.lowest);
      EXPECT_EQ(f.maximum.of(l), r.highest);
    }
    // Just outside the map, and experience stored out of its range.
    std::array<uint8_t, kRecordSize> record{};
    record[27] = static_cast<uint8_t>(l.maxHexX + 1);
    EXPECT_FALSE(holdsValidValue(recordField("x"), record.data(), l));
    record[27] = static_cast<uint8_t>(l.minHexX - 1);
    EXPECT_FALSE(holdsValidValue(recordField("x"), record.data(), l));
    record[29] = static_cast<uint8_t>(l.maxHexY + 1);
    EXPECT_FALSE(holdsValidValue(recordField("y"), record.data(), l));
    record[39] = 100;
    EXPECT_FALSE(holdsValidValue(recordField("experience"), record.data(), l));
    record[39] = 0;
    record[40] = 10;
    EXPECT_FALSE(holdsValidValue(recordField("experience"), record.data(), l));
  }
}

}  // namespace
}  // namespace qm
