// Code page 437, the game's and the console's character set, as Unicode and
// as plain ASCII; UTF-8 written from Unicode. Shared by the console, the
// save core and the command line.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

// The Unicode character shown for a code page 437 byte. Every byte has one;
// 0 shows as a blank.
char32_t cp437ToUnicode(uint8_t b);
// Appends the UTF-8 encoding of c.
void appendUtf8(std::string& out, char32_t c);
// A plain ASCII stand-in for a code page 437 byte, for terminals without
// UTF-8.
char cp437ToAscii(uint8_t b);

}  // namespace qm
