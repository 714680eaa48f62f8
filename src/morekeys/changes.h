// What differs between the save as it was opened and the working copy, value
// by value: each unit's value fields (kRecordFields) and each side's
// prestige. A value differs when any of its bytes does. Knows no Editor and
// no console.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "save/fields.h"
#include "save/values.h"

namespace qm::more {

struct ChangedValue {
  int unit = 0;                        // from 1; 0 for a side's prestige
  const RecordField* field = nullptr;  // a unit's value
  Side side = Side::Axis;              // prestige
  unsigned before = 0, after = 0;
};

// Whether the `width` bytes at `offset` differ between the two.
bool bytesDiffer(std::span<const uint8_t> saved, std::span<const uint8_t> now,
                 size_t offset, int width);

// Every value that differs, unit by unit in roster order (`records`: the
// record offsets, the first unit's first), each unit's in the roster's
// order, then the Allied and the Axis prestige (the block at
// `prestigeOffset`).
std::vector<ChangedValue> changedValues(std::span<const uint8_t> saved,
                                        std::span<const uint8_t> now,
                                        std::span<const uint16_t> records,
                                        uint16_t prestigeOffset);

}  // namespace qm::more
