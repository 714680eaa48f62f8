// A save's facts read from its bytes (readSave), as the command line
// reads saves; and the values written into a save's bytes within
// their bounds.
#include "save/facts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "gamefolder.h"
#include "save/values.h"
#include "savebuilder.h"

namespace qm {
namespace {

// A length of no known layout reads only the labels; a file shorter than
// the labels gives what it has, zero after it.
TEST(SaveFacts, AnUnknownLengthHasOnlyItsLabels) {
  std::vector<uint8_t> bytes(20, 'A');
  bytes[0] = 0;
  bytes[3] = 0;
  const SaveFacts facts = readSave(bytes);
  EXPECT_FALSE(facts.known());
  EXPECT_EQ(facts.length, 20);
  EXPECT_TRUE(facts.records.empty());
  EXPECT_EQ(facts.labels.label1[2], 0);  // byte 3
  EXPECT_EQ(facts.labels.label1[0], 'A');
  EXPECT_EQ(facts.labels.label2[4], 'A');  // byte 19, the last
  EXPECT_EQ(facts.labels.label2[5], 0);    // past the end
  for (long length : {0L, 25353L, 25355L, 65535L}) {
    SCOPED_TRACE(length);
    EXPECT_FALSE(
        readSave(std::vector<uint8_t>(static_cast<size_t>(length))).known());
  }
  EXPECT_EQ(findLayout(38346), &kKnownLayouts[17]);
  EXPECT_EQ(findLayout(38346 + 65536), nullptr);
}

// The report code's three fields, in hexadecimal, hexadecimal and decimal.
TEST(SaveFacts, TheReportCode) {
  EXPECT_EQ(reportCode(12, 0x1234, 103), "KVC-1234-103");
  EXPECT_EQ(reportCode(36, 1348, 103), "KV24-544-103");
  EXPECT_EQ(reportCode(36, 0, 103), "");
}

// Bytes the readers would take past the end of the bytes they are given
// are never read.
TEST(SaveFacts, NoReadGoesPastTheBytes) {
  const std::vector<uint8_t> bytes(10, 1);
  SpanSource source(bytes);
  source.seek(9);
  EXPECT_EQ(source.next(), 1);
  EXPECT_THROW(source.next(), std::out_of_range);
  EXPECT_THROW(readRecord(bytes, 0), std::out_of_range);
  EXPECT_THROW(readValue(recordField("fuel"), bytes, 0), std::out_of_range);
}

// Values go into a save's bytes only within their bounds in its layout,
// for a unit the scan accepted; a value the save already holds is not
// written, even where its bytes hold it as the editors would not.
TEST(SaveValues, WrittenWithinTheirBoundsAndOnlyWhenTheyChange) {
  build::SaveSpec recipe;
  recipe.layout = 0;  // x 1 to 16
  recipe.units = build::sampleUnits(3, 0);
  std::vector<uint8_t> bytes = build::buildSave(recipe);
  const SaveFacts facts = readSave(bytes);
  ASSERT_EQ(facts.scan.units.size(), 3u);
  const uint16_t second = facts.scan.units[1];
  const std::vector<uint8_t> before = bytes;
  auto changed = [&] {
    std::vector<size_t> at;
    for (size_t i = 0; i < bytes.size(); ++i)
      if (bytes[i] != before[i]) at.push_back(i);
    return at;
  };

  EXPECT_FALSE(setValue(facts, bytes, {2, recordField("x"), 17}));
  EXPECT_FALSE(setValue(facts, bytes, {2, recordField("x"), 0}));
  EXPECT_FALSE(setValue(facts, bytes, {2, recordField("experience"), 1000}));
  EXPECT_FALSE(setValue(facts, bytes, {0, recordField("fuel"), 1}));
  EXPECT_FALSE(setValue(facts, bytes, {4, recordField("fuel"), 1}));
  EXPECT_FALSE(setPrestige(facts, bytes, Side::Axis, 65536));
  EXPECT_TRUE(changed().empty());

  ASSERT_TRUE(setValue(facts, bytes, {2, recordField("experience"), 457}));
  EXPECT_EQ(changed(), (std::vector<size_t>{second + 39u, second + 40u}));
  EXPECT_EQ(bytes[second + 39u], 57);
  EXPECT_EQ(bytes[second + 40u], 4);
  ASSERT_TRUE(setPrestige(facts, bytes, Side::Allied, 0x1234));
  const size_t allied = kKnownLayouts[0].prestigeOffset + 2u;
  EXPECT_EQ(bytes[allied], 0x34);
  EXPECT_EQ(bytes[allied + 1], 0x12);
  EXPECT_EQ(readPrestige(Side::Allied, bytes, kKnownLayouts[0]), 0x1234u);

  // 350 held as 150 and 2: left as it is.
  bytes[second + 39u] = 150;
  bytes[second + 40u] = 2;
  ASSERT_TRUE(setValue(facts, bytes, {2, recordField("experience"), 350}));
  EXPECT_EQ(bytes[second + 39u], 150);
  EXPECT_EQ(bytes[second + 40u], 2);
}

}  // namespace
}  // namespace qm
