// A save's values in its bytes.
#include "save/values.h"

namespace qm {

unsigned readValue(const RecordField& f, std::span<const uint8_t> save,
                   uint16_t record) {
  return readField(f, piece(save, record, kRecordSize).data());
}

const char* sideName(Side side) {
  return side == Side::Axis ? "axis" : "allied";
}

namespace {
// The reader and the writer both take the position from here, so they cannot disagree on where a
// side's two bytes lie.
size_t prestigeAt(Side side, const KnownLayout& layout) {
  return size_t{layout.prestigeOffset} +
         (side == Side::Axis ? prestige::Axis : prestige::Allied);
}
}  // namespace

unsigned readPrestige(Side side, std::span<const uint8_t> save,
                      const KnownLayout& layout) {
  const std::span<const uint8_t> at = piece(save, prestigeAt(side, layout), 2);
  return at[1] * 256u + at[0];
}

bool setValue(const SaveFacts& facts, std::span<uint8_t> save,
              const UnitValue& v) {
  const int unit = v.unit;
  const RecordField& f = v.field;
  const unsigned value = v.value;
  // The order matters: facts.layout is dereferenced only once known() has passed, and a unit below
  // 1 is turned away before unit - 1 could wrap to a huge index.
  if (!facts.known() || unit < 1 ||
      unit > static_cast<int>(facts.scan.units.size()) ||
      !boundsIn(f, *facts.layout).holds(value))
    return false;
  // Unit 1 is entry 0 of the scan, and the entry is the record's file offset.
  const uint16_t record = facts.scan.units[static_cast<size_t>(unit - 1)];
  if (readValue(f, save, record) != value)
    writeField(f, piece(save, record, kRecordSize).data(),
               static_cast<uint16_t>(value));
  return true;
}

bool setPrestige(const SaveFacts& facts, std::span<uint8_t> save, Side side,
                 unsigned value) {
  if (!facts.known() || !kPrestigeBounds.holds(value)) return false;
  // True here too, so the result does not tell a caller whether any byte changed.
  if (readPrestige(side, save, *facts.layout) == value) return true;
  const std::span<uint8_t> at = piece(save, prestigeAt(side, *facts.layout), 2);
  // 1000 is stored as 232 then 3, which readPrestige joins as 3 * 256 + 232.
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>(value >> 8);
  return true;
}

}  // namespace qm
