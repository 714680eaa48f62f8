/*
 * Compares two byte images of a save and lists the values whose stored bytes differ, the unit
 * records first and then the two prestige words. Both passes share one byte test, and nothing is
 * kept between calls.
 */
#include "morekeys/changes.h"

#include "save/layout.h"

namespace qm::more {

bool bytesDiffer(std::span<const uint8_t> saved, std::span<const uint8_t> now,
                 size_t offset, int width) {
  // A byte past the end of either span counts as equal and is not read.
  for (size_t i = offset; i < offset + static_cast<size_t>(width); ++i)
    if (i < saved.size() && i < now.size() && saved[i] != now[i]) return true;
  return false;
}

std::vector<ChangedValue> changedValues(std::span<const uint8_t> saved,
                                        std::span<const uint8_t> now,
                                        std::span<const uint16_t> records,
                                        uint16_t prestigeOffset) {
  std::vector<ChangedValue> changed;
  for (size_t u = 0; u < records.size(); ++u)
    for (const RecordField& f : kRecordFields) {
      if (!bytesDiffer(saved, now, size_t{records[u]} + f.offset, f.width()))
        continue;
      changed.push_back({static_cast<int>(u) + 1, &f, Side::Axis,
                         readValue(f, saved, records[u]),
                         readValue(f, now, records[u])});
    }
  for (const Side side : {Side::Allied, Side::Axis}) {
    const size_t at =
        size_t{prestigeOffset} +
        (side == Side::Allied ? prestige::Allied : prestige::Axis);
    // The word is read whole, low byte first, so both its bytes must lie in both images: 2C 01
    // gives 1 * 256 + 44 = 300.
    if (!bytesDiffer(saved, now, at, 2) || at + 1 >= now.size() ||
        at + 1 >= saved.size())
      continue;
    changed.push_back({0, nullptr, side, saved[at + 1] * 256u + saved[at],
                       now[at + 1] * 256u + now[at]});
  }
  return changed;
}

}  // namespace qm::more
