// The rollback journal of a save-back: the save's original bytes, kept
// beside it while it is written in place. Its name can never be taken for a
// save slot's, and a checksum tells a whole journal from one cut short.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

// "game.sv0" -> "game.sv0.qm-journal".
constexpr const char* kJournalSuffix = ".qm-journal";
std::string journalName(const std::string& save);
// The save a journal's name belongs to, or "" when it is no journal's name
// or names no save slot ("game.sv0" to "game.sv9", in any case): only a
// slot's save is ever journaled, so only one is ever put back.
std::string journaledSave(const std::string& name);

// The journal's bytes: a header, the save's name, its length, the original
// bytes and a checksum of all that.
std::vector<uint8_t> encodeJournal(const std::string& save,
                                   const std::vector<uint8_t>& original);
// True when `bytes` are a whole journal; then `save` and `original` hold
// what it keeps.
bool decodeJournal(const std::vector<uint8_t>& bytes, std::string& save,
                   std::vector<uint8_t>& original);

}  // namespace qm
