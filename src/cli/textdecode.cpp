/*
 * Turns a document's bytes into UTF-8 by the byte-order mark they open with, and makes text fit to
 * quote in a message. decodeText picks the branch; marked UTF-16 goes through fromUtf16, whose
 * failure comes back unchanged. Bytes without a mark pass through with no check that they are
 * UTF-8.
 */
#include "cli/textdecode.h"

#include <cstdint>
#include <utility>

#include "text/cp437.h"

namespace qm::cli {

namespace {

bool startsWith(const std::string& s, const char* mark, size_t n) {
  return s.size() >= n && s.compare(0, n, mark, n) == 0;
}

// UTF-16 after its mark, in the byte order given, as UTF-8.
Outcome<std::string> fromUtf16(const std::string& bytes, bool bigEndian) {
  using Text = Outcome<std::string>;
  const size_t end = bytes.size();
  if (end % 2 != 0)
    return Text::failure("is UTF-16 cut short (an odd number of bytes)");
  auto unit = [&](size_t at) {
    // The casts come before the shift because a plain char may be signed: 0xD8 would widen to a
    // negative number and spoil the unit.
    const auto hi = static_cast<uint8_t>(bytes[bigEndian ? at : at + 1]);
    const auto lo = static_cast<uint8_t>(bytes[bigEndian ? at + 1 : at]);
    return static_cast<uint32_t>(hi << 8 | lo);
  };
  std::string text;
  for (size_t at = 2; at < end; at += 2) {
    uint32_t c = unit(at);
    if (c >= 0xD800 && c <= 0xDBFF && at + 2 < end && unit(at + 2) >= 0xDC00 &&
        unit(at + 2) <= 0xDFFF) {
      at += 2;
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(at) - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return Text::failure("is UTF-16 with half a character at byte " +
                           std::to_string(at));
    }
    appendUtf8(text, static_cast<char32_t>(c));
  }
  return Text::success(std::move(text));
}

}  // namespace

Outcome<std::string> decodeText(const std::string& bytes) {
  Outcome<std::string> text;
  if (startsWith(bytes, "\xEF\xBB\xBF", 3)) {
    text = Outcome<std::string>::success(bytes.substr(3));
  } else if (const bool little = startsWith(bytes, "\xFF\xFE", 2);
             little || startsWith(bytes, "\xFE\xFF", 2)) {
    // A second UTF-16 mark decodes to U+FEFF, which is EF BB BF in UTF-8, so the one test below
    // catches it too.
    text = fromUtf16(bytes, !little);
    if (!text) return text;
  } else {
    return Outcome<std::string>::success(bytes);
  }
  // The readers would each drop a mark again and take what follows.
  if (startsWith(text.value, "\xEF\xBB\xBF", 3))
    return Outcome<std::string>::failure("opens with two byte-order marks");
  return text;
}

std::string escaped(const std::string& text) {
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out += c;
      continue;
    }
    out += "\\x";
    // b is unsigned, so both indexes stay within 0 to 15: byte 0x1B gives \x1b.
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

}  // namespace qm::cli
