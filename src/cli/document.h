// --apply: the edits that make a save hold the values of a --show JSON
// document made from it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace qm::cli {

// The edits for every editable value of the document that differs from the
// save (`save`, read from `bytes`). False, with the first mismatch named in
// `error`, when the document was not made from this save (its slot, file,
// layout, unit count, a unit's name or inactive flag differ) or a value in
// it is not a whole number; the values' bounds are left to applyEdits.
bool documentEdits(const nlohmann::json& document, const SlotReport& save,
                   const std::vector<uint8_t>& bytes, std::vector<Edit>& edits,
                   std::string& error);

}  // namespace qm::cli
