// A document's bytes as the UTF-8 text the readers parse: what Windows'
// tools save is taken too. Windows PowerShell 5.1 writes `>` and Out-File
// as UTF-16 (little-endian) with a byte-order mark, and Notepad may put a
// byte-order mark before UTF-8.
#pragma once

#include <string>

#include "save/result.h"

namespace qm::cli {

// `bytes` as UTF-8: UTF-8 with a byte-order mark loses the mark; UTF-16
// with one (FF FE little-endian, FE FF big-endian) becomes UTF-8; anything
// else is left as it is. What is wrong ("is UTF-16 ...") for UTF-16 that
// is cut short or holds half of a surrogate pair, and for a second
// byte-order mark after the first ("opens with two byte-order marks"): the
// text is UTF-8 with one mark or without.
Outcome<std::string> decodeText(const std::string& bytes);

// Text from a document as a message may quote it: every byte that is not
// printable ASCII (a control character, DEL, any byte above 0x7F) as \xHH,
// so that nothing the document holds reaches the terminal raw.
std::string escaped(const std::string& text);

}  // namespace qm::cli
