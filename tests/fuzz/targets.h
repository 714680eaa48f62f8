// The fuzz targets beside the save-and-keys one (target.h), each a check of
// one input that returns "" when the program did what its model says, and
// otherwise what it did wrong. Each file's LLVMFuzzerTestOneInput, built
// only into its fuzzer (QM_FUZZ_ENTRY), aborts on a wrong answer; the kept
// inputs of each run again as ordinary tests (corpus_test.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qm::fuzz {

// --apply: byte 0 chooses the layout, byte 1 the number of units of the
// save the builder makes; the rest is the document, through the command
// line's parse and run. The model: the rules the manual gives a document.
// `accepted`, when given, says whether the model takes the document.
std::string checkApply(const uint8_t* data, size_t size,
                       bool* accepted = nullptr);
// The save an --apply input's first two bytes make, as the seeds need it.
std::string applySave(uint8_t layout, uint8_t units);
// Its --show CSV.
std::string applyCsv(uint8_t layout, uint8_t units);

// --set: byte 0 chooses the layout, byte 1 the number of units (and, with
// its top bit, --dry-run); the rest is the EDIT arguments, separated by
// NUL bytes. The model: the rules the manual gives an EDIT.
// `accepted`, when given, says whether the model takes the edits.
std::string checkSet(const uint8_t* data, size_t size,
                     bool* accepted = nullptr);

// The key decoder: the bytes fed whole, one by one and in pieces decode to
// the same keys.
std::string checkKeys(const uint8_t* data, size_t size);

// The Windows terminal profile's parameter machine (console/capfill.h):
// bytes 0 to 7 are the two parameters, the rest the capability string.
// The model: an evaluator of its own for strings without conditions.
std::string checkParameters(const uint8_t* data, size_t size);

// What a fuzzer does with a check's answer.
inline int verdict(const std::string& problem) {
  if (problem.empty()) return 0;
  std::fprintf(stderr, "fuzz check failed: %s\n", problem.c_str());
  std::abort();
}

}  // namespace qm::fuzz
