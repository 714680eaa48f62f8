// The key decoder fed the same bytes three ways: all at once, one byte at a
// time, and in pieces of one to eight bytes (their lengths taken from the
// bytes themselves), the keys taken after every feed; then the pending
// bytes timed out. Every way gives the same keys, and nothing is left
// pending.
#include "console/keys.h"

#include <algorithm>
#include <string>
#include <vector>

#include "targets.h"

namespace qm::fuzz {

namespace {

void take(KeyDecoder& d, std::vector<uint16_t>& keys) {
  uint16_t code = 0;
  while (d.next(code)) keys.push_back(code);
}

std::string words(const std::vector<uint16_t>& keys) {
  std::string text;
  for (const uint16_t k : keys) {
    char hex[8];
    std::snprintf(hex, sizeof hex, " %04x", k);
    text += hex;
  }
  return text.empty() ? " none" : text;
}

// The keys of `data` fed in pieces of the lengths `piece` gives, from 0.
template <typename Piece>
std::vector<uint16_t> decoded(const uint8_t* data, size_t size, Piece piece,
                              bool& leftPending) {
  KeyDecoder d;
  std::vector<uint16_t> keys;
  for (size_t at = 0, n = 0; at < size; ++n) {
    const size_t length = std::min(piece(n, at), size - at);
    d.feed(data + at, length);
    take(d, keys);
    at += length;
  }
  d.timeout();
  take(d, keys);
  leftPending = d.waitingForMore();
  return keys;
}

}  // namespace

std::string checkKeys(const uint8_t* data, size_t size) {
  bool pending[3] = {};
  const std::vector<uint16_t> whole = decoded(
      data, size, [&](size_t, size_t) { return size; }, pending[0]);
  const std::vector<uint16_t> bytes = decoded(
      data, size, [](size_t, size_t) { return size_t{1}; }, pending[1]);
  const std::vector<uint16_t> pieces = decoded(
      data, size, [&](size_t, size_t at) { return size_t{1} + data[at] % 8u; },
      pending[2]);
  if (pending[0] || pending[1] || pending[2])
    return "bytes are still pending after the time-out";
  if (bytes != whole)
    return "byte by byte:" + words(bytes) + "; whole:" + words(whole);
  if (pieces != whole)
    return "in pieces:" + words(pieces) + "; whole:" + words(whole);
  return "";
}

}  // namespace qm::fuzz

#ifdef QM_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qm::fuzz::verdict(qm::fuzz::checkKeys(data, size));
}
#endif
