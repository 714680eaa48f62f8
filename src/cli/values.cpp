// The edit modes' view of the value fields and the prestige.
#include "cli/values.h"

#include "driver/editor.h"

namespace qm::cli {

std::string fieldKeys() {
  std::string keys;
  for (const RecordField& f : kRecordFields)
    keys += (keys.empty() ? "" : ", ") + std::string(f.key);
  return keys;
}

// Bounds that depend on the map are looked up through a layout zeroed except for the four bounds
// copied from the save.
Bounds boundsOf(const RecordField& f, const SlotReport& save) {
  // The field's bounds say which of the layout's map bounds they are.
  KnownLayout map{};
  map.minHexX = static_cast<int16_t>(save.minX);
  map.maxHexX = static_cast<int16_t>(save.maxX);
  map.minHexY = static_cast<int16_t>(save.minY);
  map.maxHexY = static_cast<int16_t>(save.maxY);
  return {f.minimum.of(map), f.maximum.of(map)};
}

unsigned readValue(const RecordField& f, const std::vector<uint8_t>& save,
                   uint16_t record) {
  // The caller must pass a record whose field lies wholly inside the save, as the pointer carries
  // no length to check against.
  return readField(f, save.data() + record);
}

void writeValue(const RecordField& f, std::vector<uint8_t>& save,
                uint16_t record, unsigned value) {
  // The value is cut to 16 bits, so 65536 would be written as 0; range checks against boundsOf
  // belong before this call.
  writeField(f, save.data() + record, static_cast<uint16_t>(value));
}

const char* sideName(Side side) {
  return side == Side::Axis ? "axis" : "allied";
}

Bounds prestigeBounds() { return {0, Editor::MaximumAllowedPrestige}; }

namespace {
size_t prestigeAt(Side side, const SlotReport& report) {
  return size_t{report.prestigeOffset} +
         (side == Side::Axis ? prestige::Axis : prestige::Allied);
}
}  // namespace

unsigned readPrestige(Side side, const std::vector<uint8_t>& save,
                      const SlotReport& report) {
  const size_t at = prestigeAt(side, report);
  // Low byte first: the bytes 0x2C 0x01 read as 1 * 256 + 44 = 300.
  return save[at + 1] * 256u + save[at];
}

void writePrestige(Side side, std::vector<uint8_t>& save,
                   const SlotReport& report, unsigned value) {
  const size_t at = prestigeAt(side, report);
  // Only the low 16 bits are stored, so the value has to be within prestigeBounds already.
  save[at] = static_cast<uint8_t>(value & 0xFF);
  save[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace qm::cli
