// The edits of --set and --apply on a save's bytes, and the words for what
// changes between two saves' bytes (the change list of --set, --apply and
// --restore, and --diff).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "save/result.h"

namespace qm::cli {

// Reads one EDIT of --set; what is wrong when it is not one.
Outcome<Edit> parseEdit(const std::string& text);

// What the edits make of `bytes` (the save `save` was read from), in their
// order, a later edit of a value winning over an earlier one. Only values
// that end up changed are written, each exactly as the full-screen editor
// writes it. The first edit that does not fit the save named, when a unit
// number or a value is out of its bounds.
Outcome<std::vector<uint8_t>> applyEdits(const SlotReport& save,
                                         const std::vector<Edit>& edits,
                                         const std::vector<uint8_t>& bytes);

// A value that differs: a unit's value, or a side's prestige (unit 0).
struct Change {
  int unit = 0;
  std::string name;   // the unit's name
  std::string field;  // the --show JSON key, or "axis" / "allied"
  unsigned from = 0, to = 0;
  // "unit 3 Pz IV Ausf F: fuel 40 -> 255", "axis prestige 500 -> 2000"
  std::string line() const;
};

// The values of `save`'s units and prestige that differ from `before` to
// `after` (both of the save's length), unit by unit in roster order, the
// values in the roster's order, then Axis and Allied prestige.
std::vector<Change> changesBetween(const SlotReport& save,
                                   const std::vector<uint8_t>& before,
                                   const std::vector<uint8_t>& after);
// A run of bytes that differ outside the values: from `offset`, `length`
// of them.
struct ByteRun {
  size_t offset = 0, length = 0;
};
// Those runs, in the order of the bytes.
std::vector<ByteRun> otherByteRuns(const SlotReport& save,
                                   const std::vector<uint8_t>& before,
                                   const std::vector<uint8_t>& after);
// How many bytes differ outside those values.
long otherBytes(const SlotReport& save, const std::vector<uint8_t>& before,
                const std::vector<uint8_t>& after);
// Those bytes in words, singular or plural: "1 other byte differs", "3
// other bytes differ", or with `changing` "1 other byte changes", "3 other
// bytes change".
std::string otherBytesWords(long count, bool changing);

}  // namespace qm::cli
