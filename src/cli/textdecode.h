// A document's bytes as the UTF-8 text the readers parse: what Windows'
// tools save is taken too. Windows PowerShell 5.1 writes `>` and Out-File
// as UTF-16 (little-endian) with a byte-order mark, and Notepad may put a
// byte-order mark before UTF-8.
#pragma once

#include <string>

namespace qm::cli {

// Turns `bytes` into UTF-8 in place: UTF-8 with a byte-order mark loses the
// mark; UTF-16 with one (FF FE little-endian, FE FF big-endian) becomes
// UTF-8; anything else is left as it is. False, with what is wrong in
// `error` ("is UTF-16 ..."), for UTF-16 that is cut short or holds half of
// a surrogate pair.
bool decodeText(std::string& bytes, std::string& error);

}  // namespace qm::cli
