// A save's values in its bytes, as the record reader, the editors and the
// prestige panel read and write them: a unit's value fields within their
// bounds in the save's layout, and each side's prestige (low byte first).
// For code that changes a save's bytes without the Editor (the command
// line's edits).
#pragma once

#include <cstdint>
#include <span>

#include "save/facts.h"
#include "save/fields.h"
#include "save/layout.h"

namespace qm {

struct Bounds {
  unsigned min = 0, max = 0;
  bool holds(uint64_t value) const { return value >= min && value <= max; }
};

// What the editors accept for the field in a save of this layout: its
// fixed limits, or for x and y the layout's map bounds.
constexpr Bounds boundsIn(const RecordField& f, const KnownLayout& layout) {
  return {f.minimum.of(layout), f.maximum.of(layout)};
}

// The field's value in the record at file offset `record`.
unsigned readValue(const RecordField& f, std::span<const uint8_t> save,
                   uint16_t record);

enum class Side { Axis, Allied };
const char* sideName(Side side);  // "axis" or "allied"
constexpr Bounds kPrestigeBounds{0, prestige::Most};
unsigned readPrestige(Side side, std::span<const uint8_t> save,
                      const KnownLayout& layout);

// A value for a unit: unit `unit` (from 1, in roster order), field
// `field`.
struct UnitValue {
  int unit = 0;
  const RecordField& field;
  unsigned value = 0;
};

// The unit of the save `facts` describes gets the value `v`, written into
// `save` (its bytes) as the editors write it; a value it already holds is
// not written, so its bytes stay as they are even where the save holds it
// in a form the editors would not write. False, and nothing written, for
// a unit the scan did not accept or a value outside the field's bounds.
bool setValue(const SaveFacts& facts, std::span<uint8_t> save,
              const UnitValue& v);
// The same for a side's prestige.
bool setPrestige(const SaveFacts& facts, std::span<uint8_t> save, Side side,
                 unsigned value);

}  // namespace qm
