/*
 * Packs a save's name and original bytes into one self-checking block in memory, and unpacks it
 * again. encodeJournal and decodeJournal must agree on the order: 8 bytes of kMagic, a 4-byte name
 * length, the name, a 4-byte data length, the data, then an 8-byte checksum of everything before
 * it. Numbers are stored low byte first.
 */
#include "savefiles/journal.h"

#include <strings.h>

#include <cstring>

namespace qm {

namespace {

constexpr char kMagic[8] = {'Q', 'M', 'J', 'R', 'N', 'L', '0', '1'};

// 64-bit FNV-1a.
uint64_t checksum(const uint8_t* bytes, size_t n) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (size_t i = 0; i < n; ++i) {
    h ^= bytes[i];
    h *= 0x100000001b3ULL;
  }
  return h;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  // Low byte first on every machine: 25354 (0x630A) becomes 0A 63 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t get32(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

std::string journalName(const std::string& save) {
  return save + kJournalSuffix;
}

std::string journaledSave(const std::string& name) {
  const size_t n = std::strlen(kJournalSuffix);
  // The <= also refuses a name that is nothing but the suffix.
  if (name.size() <= n || name.compare(name.size() - n, n, kJournalSuffix) != 0)
    return "";
  const std::string save = name.substr(0, name.size() - n);
  // Case is ignored for the slot's part only, and its spelling is kept: "GAME.SV3.qm-journal"
  // gives "GAME.SV3".
  for (char digit = '0'; digit <= '9'; ++digit)
    if (strcasecmp(save.c_str(), (std::string("game.sv") + digit).c_str()) == 0)
      return save;
  return "";
}

std::vector<uint8_t> encodeJournal(const std::string& save,
                                   const std::vector<uint8_t>& original) {
  std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
  put32(out, static_cast<uint32_t>(save.size()));
  out.insert(out.end(), save.begin(), save.end());
  put32(out, static_cast<uint32_t>(original.size()));
  out.insert(out.end(), original.begin(), original.end());
  const uint64_t sum = checksum(out.data(), out.size());
  for (int i = 0; i < 8; ++i)
    out.push_back(static_cast<uint8_t>(sum >> (8 * i)));
  return out;
}

bool decodeJournal(const std::vector<uint8_t>& bytes, std::string& save,
                   std::vector<uint8_t>& original) {
  const size_t header = sizeof kMagic + 4;
  // At least 24 bytes are needed, which also keeps the subtraction in the name length test from
  // wrapping below zero.
  if (bytes.size() < header + 4 + 8) return false;
  if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return false;
  const size_t nameLength = get32(bytes.data() + sizeof kMagic);
  if (nameLength > bytes.size() - header - 4 - 8) return false;
  const size_t at = header + nameLength;
  const size_t length = get32(bytes.data() + at);
  // The size must match exactly, so extra bytes at the end fail too. An 8-byte name and 25354 data
  // bytes need 20 + 4 + 25354 + 8 = 25386.
  if (bytes.size() != at + 4 + length + 8) return false;
  const size_t body = at + 4 + length;
  uint64_t sum = 0;
  for (int i = 7; i >= 0; --i)
    sum = (sum << 8) | bytes[body + static_cast<size_t>(i)];
  if (sum != checksum(bytes.data(), body)) return false;
  // The outputs are assigned only after every test has passed; a false return leaves them as they
  // were.
  save.assign(bytes.begin() + static_cast<long>(header),
              bytes.begin() + static_cast<long>(at));
  original.assign(bytes.begin() + static_cast<long>(at + 4),
                  bytes.begin() + static_cast<long>(body));
  return true;
}

}  // namespace qm
