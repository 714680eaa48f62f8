// --apply: the edits that make a save hold the values of a --show JSON
// document made from it, or of the CSV --show writes (cli/csv.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/csv.h"
#include "save/result.h"

namespace qm::cli {

// The longest document --apply reads: far more than the --show document of
// any save (one of 399 units, the most a save holds, is some 100 KB as
// --show and jq write it, under 200 KB indented by 8). Endless input
// (--apply 1 /dev/zero) is refused after this many bytes.
constexpr size_t kLongestDocument = size_t{1} << 20;
// The deepest nesting --apply takes; a --show document has three levels.
constexpr int kDeepestDocument = 16;

// Reads and parses --apply's document from `path` ("-": standard input),
// reading no more than kLongestDocument bytes and building nothing deeper
// than kDeepestDocument. The reason (the document named, quoting no more
// than a few dozen characters of it) when it cannot be read, is longer or
// deeper, or is not JSON.
Outcome<nlohmann::json> readDocument(const std::string& path);

// The edits for every editable value of the document that differs from the
// save (`save`, read from `bytes`). The first mismatch named when the
// document was not made from this save (its slot, file,
// layout, unit count, a unit's name or inactive flag differ), it holds a
// key --show does not write (at the top, in a unit or in the prestige: a
// misspelt value would otherwise change nothing, unsaid), or a value in it
// is not a whole number; the values' bounds are left to applyEdits.
Outcome<std::vector<Edit>> documentEdits(const nlohmann::json& document,
                                         const SlotReport& save,
                                         const std::vector<uint8_t>& bytes);

// What --apply reads: a --show JSON document, or the CSV --show writes.
struct ApplyDocument {
  std::optional<nlohmann::json> json;  // a JSON document
  CsvSheet sheet;                      // a CSV, where json is empty
};

// Reads --apply's file as readDocument does (the same bounds), as CSV
// where it looks like CSV (looksLikeCsv), else as JSON.
Outcome<ApplyDocument> readApplyDocument(const std::string& path);
// The edits of either kind of document (documentEdits, csvEdits).
Outcome<std::vector<Edit>> applyDocumentEdits(
    const ApplyDocument& document, const SlotReport& save,
    const std::vector<uint8_t>& bytes);

}  // namespace qm::cli
