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
// A second byte-order mark after the first is refused too ("opens with two
// byte-order marks"): the text is UTF-8 with one mark or without.
bool decodeText(std::string& bytes, std::string& error);

// Text from a document as a message may quote it: every byte that is not
// printable ASCII (a control character, DEL, any byte above 0x7F) as \xHH,
// so that nothing the document holds reaches the terminal raw.
std::string escaped(const std::string& text);

}  // namespace qm::cli
