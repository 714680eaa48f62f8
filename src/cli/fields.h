// What the edit modes know of the values they change: each unit value by its
// --show JSON key, where the record holds it and how, and its bounds in a
// given save; and the two prestige values. The values are read and written
// exactly as the roster's record reader and the full-screen editors do: one
// byte each, experience as its remainder by 100 and its hundreds, prestige
// low byte first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace qm::cli {

struct Bounds {
  unsigned min = 0, max = 0;
};

// One editable value of a unit record.
struct UnitField {
  const char* key;  // the --show JSON key, and FIELD in an EDIT
  int offset;       // from the record's first byte
  bool split;       // experience: remainder at offset, hundreds after it
};

// In the roster's column order.
const std::vector<UnitField>& unitFields();
// The field with this key, or nullptr.
const UnitField* findField(const std::string& key);
// The keys, "experience, strength, ..." for messages.
std::string fieldKeys();
// What the full-screen editor accepts for it in this save: the fixed limits,
// or for x and y the layout's map bounds.
Bounds boundsOf(const UnitField& f, const SlotReport& save);
// The value as the roster shows it, from the save's bytes.
unsigned readField(const UnitField& f, const std::vector<uint8_t>& save,
                   uint16_t record);
// The bytes the full-screen editor writes for the value.
void writeField(const UnitField& f, std::vector<uint8_t>& save, uint16_t record,
                unsigned value);

// The prestige: Axis at the prestige block's first two bytes, Allied at the
// next two, each low byte first; 0 to 65535.
enum class Side { Axis, Allied };
const char* sideName(Side side);  // "axis" or "allied"
Bounds prestigeBounds();
unsigned readPrestige(Side side, const std::vector<uint8_t>& save,
                      const SlotReport& report);
void writePrestige(Side side, std::vector<uint8_t>& save,
                   const SlotReport& report, unsigned value);

}  // namespace qm::cli
