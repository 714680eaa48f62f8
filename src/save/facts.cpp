// A save's facts from its bytes: layout recognition, the unit scan, the
// record reader, the flag, the prestige and the labels.
#include "save/facts.h"

#include <algorithm>
#include <cstdio>

namespace qm {

const KnownLayout* findLayout(long length) {
  // Every row is tested; the lengths are distinct, so at most one matches.
  const KnownLayout* found = nullptr;
  for (const KnownLayout& row : kKnownLayouts)
    if (length == row.fileLength) found = &row;
  return found;
}

namespace {

// What the scan reads of an occupied record, in file order: the first
// kNameBytesRead bytes of the name (of which the first kNameBytesTested are
// tested), then x, y and the hundreds of experience, skipping the bytes
// between them with relative seeks.
constexpr int kNameBytesTested = 5;
constexpr int kNameBytesRead = 7;
static_assert(kNameBytesRead < field::X && field::X < field::Y &&
              field::Y < field::ExperienceHigh);

// Why a record is faulty:
// - the first five bytes of an occupied record are the start of the unit's
//   name, characters from the space (32) to the letter z (122); a zero
//   among them is a name shorter than five characters;
constexpr uint16_t kLowestNameByte = 32;
constexpr uint16_t kHighestNameByte = 122;
// - a position beyond the map's largest x or y is on no hex of the map;
//   255, the byte's largest value, passes in every layout;
constexpr uint16_t kAnyPosition = 255;
// - experience is at most its field's maximum, so its hundreds at most 9;
constexpr uint16_t kMostHundreds =
    recordField("experience").maximum.fixed / 100;
// - an empty record is zero from its first byte through its side bytes.
constexpr int kEmptyZeroBytes = 31;

// The tests of an occupied record at `offset`, in the order they read its
// bytes; each failing one marks the record faulty, and the rest are made
// all the same.
bool occupiedRecordFaulty(ByteSource& save, uint16_t offset,
                          const KnownLayout& layout, uint16_t& tested) {
  bool faulty = false;
  save.seek(offset);
  for (int i = 0; i < kNameBytesTested; ++i) {
    tested = save.next();
    if (tested < kLowestNameByte || tested > kHighestNameByte) faulty = true;
  }
  for (int i = kNameBytesTested; i < kNameBytesRead; ++i)
    save.next();  // read, not tested
  save.skip(field::X - kNameBytesRead);
  tested = save.next();
  if (tested > layout.maxHexX && tested != kAnyPosition) faulty = true;
  save.skip(field::Y - (field::X + 1));
  tested = save.next();
  if (tested > layout.maxHexY && tested != kAnyPosition) faulty = true;
  save.skip(field::ExperienceHigh - (field::Y + 1));
  tested = save.next();
  if (tested > kMostHundreds) faulty = true;
  return faulty;
}

// An empty record (its first byte, read again, is 0) must be zero through
// its side bytes.
bool emptyRecordFaulty(ByteSource& save, uint16_t offset) {
  save.seek(offset);
  if (save.next() != 0) return false;
  bool faulty = false;
  for (int i = 0; i < kEmptyZeroBytes; ++i)
    if (save.next() != 0) faulty = true;
  return faulty;
}

}  // namespace

UnitScan scanUnits(ByteSource& save, const KnownLayout& layout) {
  UnitScan scan;
  scan.maxUnits = static_cast<int16_t>(
      static_cast<uint16_t>(layout.maxUnitOffset - layout.minUnitOffset) /
      kRecordSize);
  uint16_t offset = layout.minUnitOffset;
  for (; scan.examined < scan.maxUnits; ++scan.examined) {
    save.seek(offset);
    const uint8_t first = save.next();
    bool faulty = first != 0 &&
                  occupiedRecordFaulty(save, offset, layout, scan.lastTested);
    if (emptyRecordFaulty(save, offset)) faulty = true;
    if (faulty) {
      scan.offsetError = static_cast<uint16_t>(offset - 1);
      break;
    }
    if (first != 0) scan.units.push_back(offset);
    offset = static_cast<uint16_t>(offset + kRecordSize);
  }
  scan.endedAt = offset;
  return scan;
}

std::string reportCode(int16_t scenario, uint16_t offsetError,
                       int16_t version) {
  if (offsetError == 0) return "";
  char code[32];
  std::snprintf(code, sizeof code, "KV%X-%X-%i",
                static_cast<unsigned>(scenario), unsigned{offsetError},
                version);
  return code;
}

uint8_t readPbemFlag(ByteSource& save, const KnownLayout& layout) {
  save.seek(layout.passwordOffset);
  return save.next();
}

Prestige readPrestige(ByteSource& save, uint16_t prestigeOffset) {
  save.seek(prestigeOffset);
  Prestige p;
  p.axisLow = save.next();
  p.axisHigh = save.next();
  p.alliedLow = save.next();
  p.alliedHigh = save.next();
  return p;
}

size_t UnitRecord::nameLength() const {
  return static_cast<size_t>(std::find(name.begin(), name.end(), 0) -
                             name.begin());
}

UnitRecord recordOf(const uint8_t (&bytes)[kRecordRead]) {
  UnitRecord r;
  std::copy_n(bytes + field::Name, field::NameLength, r.name.begin());
  for (int f = 0; f < kRecordFieldCount; ++f)
    r.values[static_cast<size_t>(f)] = readField(kRecordFields[f], bytes);
  r.side1 = bytes[field::Side1];
  r.side2 = bytes[field::Side2];
  r.experienceLow = bytes[field::ExperienceLow];
  r.experienceHigh = bytes[field::ExperienceHigh];
  r.kills = bytes[field::Kills];
  return r;
}

UnitRecord readRecord(std::span<const uint8_t> save, uint16_t offset) {
  uint8_t bytes[kRecordRead];
  const std::span<const uint8_t> record = piece(save, offset, kRecordRead);
  std::copy(record.begin(), record.end(), bytes);
  return recordOf(bytes);
}

SaveLabels readLabels(std::span<const uint8_t> save) {
  SaveLabels labels;
  auto copy = [&](size_t offset, auto& into) {
    if (save.size() <= offset) return;
    const size_t n = std::min(into.size(), save.size() - offset);
    std::copy_n(save.begin() + static_cast<long>(offset), n, into.begin());
  };
  copy(kLabel1Offset, labels.label1);
  copy(kLabel2Offset, labels.label2);
  return labels;
}

SaveFacts readSave(std::span<const uint8_t> save) {
  SaveFacts facts;
  facts.length = static_cast<long>(save.size());
  facts.labels = readLabels(save);
  facts.layout = findLayout(facts.length);
  if (facts.layout == nullptr) return facts;
  const KnownLayout& layout = *facts.layout;
  SpanSource bytes(save);
  facts.scan = scanUnits(bytes, layout);
  facts.reportCode = reportCode(layout.scenario, facts.scan.offsetError);
  facts.pbem = readPbemFlag(bytes, layout);
  facts.prestige = readPrestige(bytes, layout.prestigeOffset);
  for (uint16_t offset : facts.scan.units)
    facts.records.push_back(readRecord(save, offset));
  return facts;
}

}  // namespace qm
