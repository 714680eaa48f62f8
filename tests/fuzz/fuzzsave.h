// What the command-line fuzz targets (--set, --apply) share: the save they
// work on, the save format's encoding of a value (written here, not taken
// from the program), and the run of the command line with its check.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "save/layout.h"
#include "savebuilder.h"

namespace qm::fuzz {

// The units of the save below: 1 + `units` % 13 of the builder's sample
// units (no two of one name), every third from the second of strength 0
// (inactive) where `units` / 13 is odd.
std::vector<build::UnitSpec> fuzzUnits(uint8_t layout, uint8_t units);
// The save of layout `layout` % 28 holding those units.
std::vector<uint8_t> fuzzSave(uint8_t layout, uint8_t units);

// Value `v` of field `field` (its --show key) written into the record at
// `record` as the save stores it: one byte, or experience as its remainder
// by 100 and then its hundreds.
void storeValue(std::vector<uint8_t>& save, uint16_t record,
                const std::string& field, unsigned v);
// The value so stored.
unsigned loadValue(const std::vector<uint8_t>& save, uint16_t record,
                   const std::string& field);
// A side's prestige, a word low byte first.
void storePrestige(std::vector<uint8_t>& save, const KnownLayout& layout,
                   bool allied, unsigned v);
unsigned loadPrestige(const std::vector<uint8_t>& save,
                      const KnownLayout& layout, bool allied);

// Runs the command line `args` (argv[0] first; the game folder is added at
// the end) through parse and run, on a game folder holding `save` as slot
// 1, and checks it against `model`: none, the command is refused (status
// 2) and the folder is as it was; otherwise it is carried out (status 0)
// and the save holds the model's bytes (unless `dryRun`), the original
// kept as its backup when they differ. With `plainRefusal`, a refusal's
// words must be printable ASCII. Returns "" or what is wrong.
std::string runChange(std::vector<std::string> args,
                      const std::vector<uint8_t>& save,
                      const std::optional<std::vector<uint8_t>>& model,
                      bool dryRun, bool plainRefusal = false);

// The same run without a model: a refusal (status 2) leaves the folder as
// it was; an acceptance (status 0) changes the save only in the value
// fields of its accepted units and its prestige, the original kept as the
// backup when it changed.
std::string runUnmodelled(std::vector<std::string> args,
                          const std::vector<uint8_t>& save);

}  // namespace qm::fuzz
