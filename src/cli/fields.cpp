// The edit modes' values, from the record offsets of layout/layout.h and the
// editors' limits in the Editor.
#include "cli/fields.h"

#include "driver/editor.h"
#include "layout/layout.h"

namespace qm::cli {

// Turns the values in a save's bytes into numbers and back, driven by one table of key, offset and
// split flag. findField looks a key up in that table, and the row it returns tells boundsOf,
// readField and writeField which value is meant. The table is static and const, so such a pointer
// stays valid once handed out. The write functions check no limits: a caller holds the value
// against boundsOf or prestigeBounds first.
const std::vector<UnitField>& unitFields() {
  static const std::vector<UnitField> kFields = {
      {"experience", field::ExperienceLow, true},
      {"strength", field::Strength, false},
      {"fuel", field::Fuel, false},
      {"ammunition", field::Ammo, false},
      {"entrenchment", field::Entrenchment, false},
      {"moves", field::Moves, false},
      {"x", field::X, false},
      {"y", field::Y, false},
  };
  return kFields;
}

const UnitField* findField(const std::string& key) {
  for (const UnitField& f : unitFields())
    if (key == f.key) return &f;
  return nullptr;
}

std::string fieldKeys() {
  std::string keys;
  for (const UnitField& f : unitFields())
    keys += (keys.empty() ? "" : ", ") + std::string(f.key);
  return keys;
}

// Chosen by key, with moves as the fall-through: a row added to the table gets the moves limit
// unless it has a branch here.
Bounds boundsOf(const UnitField& f, const SlotReport& save) {
  const std::string key = f.key;
  if (key == "x")
    return {static_cast<unsigned>(save.minX), static_cast<unsigned>(save.maxX)};
  if (key == "y")
    return {static_cast<unsigned>(save.minY), static_cast<unsigned>(save.maxY)};
  if (key == "experience") return {0, Editor::MaximumAllowedExperience};
  if (key == "strength") return {0, Editor::MaximumAllowedStrength};
  if (key == "fuel") return {0, Editor::MaximumAllowedFuel};
  if (key == "ammunition") return {0, Editor::MaximumAllowedAmmo};
  if (key == "entrenchment") return {0, Editor::MaximumAllowedEntrenchment};
  return {0, Editor::MaximumAllowedMoves};
}

unsigned readField(const UnitField& f, const std::vector<uint8_t>& save,
                   uint16_t record) {
  const size_t at = size_t{record} + static_cast<size_t>(f.offset);
  // Bytes 45 and 3 read as 3 * 100 + 45 = 345.
  if (f.split) return save[at + 1] * 100u + save[at];
  return save[at];
}

void writeField(const UnitField& f, std::vector<uint8_t>& save, uint16_t record,
                unsigned value) {
  const size_t at = size_t{record} + static_cast<size_t>(f.offset);
  if (f.split) {
    save[at] = static_cast<uint8_t>(value % 100);
    save[at + 1] = static_cast<uint8_t>(value / 100);
  } else {
    // The cast keeps the low eight bits, so 256 would be stored as 0.
    save[at] = static_cast<uint8_t>(value);
  }
}

const char* sideName(Side side) {
  return side == Side::Axis ? "axis" : "allied";
}

Bounds prestigeBounds() { return {0, Editor::MaximumAllowedPrestige}; }

namespace {
size_t prestigeAt(Side side, const SlotReport& report) {
  return size_t{report.prestigeOffset} + (side == Side::Axis ? 0 : 2);
}
}  // namespace

unsigned readPrestige(Side side, const std::vector<uint8_t>& save,
                      const SlotReport& report) {
  const size_t at = prestigeAt(side, report);
  return save[at + 1] * 256u + save[at];
}

void writePrestige(Side side, std::vector<uint8_t>& save,
                   const SlotReport& report, unsigned value) {
  const size_t at = prestigeAt(side, report);
  // 2000 is stored as 208 and then 7, which readPrestige joins again as 7 * 256 + 208. Bits above
  // the sixteenth are dropped.
  save[at] = static_cast<uint8_t>(value & 0xFF);
  save[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace qm::cli
