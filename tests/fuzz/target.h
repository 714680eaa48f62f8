// One run of the editor on a save made from arbitrary bytes: recognition,
// the unit scan, the record reader, drawing roster pages and a few keys.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
