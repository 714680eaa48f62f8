// What the edit modes add to the value fields of layout/fields.h: a field's
// bounds in a save as the command line read it, its value in a save's bytes,
// and the two prestige values, each read and written as the record reader,
// the editors and the prestige panel do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "layout/fields.h"

namespace qm::cli {

struct Bounds {
  unsigned min = 0, max = 0;
};

// The keys of kRecordFields, "experience, strength, ..." for messages.
std::string fieldKeys();
// What the full-screen editor accepts for the field in this save: its fixed
// limits, or for x and y the save's map bounds.
Bounds boundsOf(const RecordField& f, const SlotReport& save);
// The field's value in the record at file offset `record` of `save`, and
// its bytes for a value, as the editors write them.
unsigned readValue(const RecordField& f, const std::vector<uint8_t>& save,
                   uint16_t record);
void writeValue(const RecordField& f, std::vector<uint8_t>& save,
                uint16_t record, unsigned value);

// The prestige, where layout.h's prestige:: puts each side, low byte first;
// 0 to 65535.
enum class Side { Axis, Allied };
const char* sideName(Side side);  // "axis" or "allied"
Bounds prestigeBounds();
unsigned readPrestige(Side side, const std::vector<uint8_t>& save,
                      const SlotReport& report);
void writePrestige(Side side, std::vector<uint8_t>& save,
                   const SlotReport& report, unsigned value);

}  // namespace qm::cli
