// --apply takes the document as Windows' tools save it: UTF-16 with a
// byte-order mark in either byte order (Windows PowerShell 5.1's `>`), and
// UTF-8 with one (Notepad).
#include "cli/textdecode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "run.h"
#include "savebuilder.h"

namespace qm::test {
namespace {

// UTF-8 as UTF-16 with its byte-order mark, in the byte order asked for.
std::string utf16(const std::string& utf8, bool bigEndian) {
  std::string out;
  auto unit = [&](uint32_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  };
  unit(0xFEFF);
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    uint32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
    for (size_t k = 1; k < n; ++k)
      c = c << 6 | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    i += n;
    if (c < 0x10000) {
      unit(c);
    } else {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

TEST(DecodeText, TakesWindowsEncodingsAndRefusesBrokenUtf16) {
  // Latin, Cyrillic, CJK and a character outside the first plane.
  const std::string text =
      "{\"label\": \"P\xc3\xbcland \xd0\x98 \xe4\xb8\xad "
      "\xf0\x9f\x98\x80\"}";
  struct Case {
    const char* what;
    std::string bytes;
  } readable[] = {
      {"UTF-8", text},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + text},
      {"UTF-16, little-endian", utf16(text, false)},
      {"UTF-16, big-endian", utf16(text, true)},
  };
  for (Case& c : readable) {
    SCOPED_TRACE(c.what);
    const Outcome<std::string> decoded = cli::decodeText(c.bytes);
    EXPECT_TRUE(decoded) << decoded.error;
    EXPECT_EQ(decoded.value, text);
  }
  // Only a mark at the very start is one: elsewhere the bytes stay.
  const Outcome<std::string> late = cli::decodeText(" \xEF\xBB\xBF");
  EXPECT_TRUE(late);
  EXPECT_EQ(late.value, " \xEF\xBB\xBF");

  const std::string pair = utf16("\xf0\x9f\x98\x80", false);  // FFFE 3DD8 00DE
  struct Broken {
    std::string bytes, error;
  } broken[] = {
      {utf16("{}", false) + "}",
       "is UTF-16 cut short (an odd number of bytes)"},
      {pair.substr(0, 4), "is UTF-16 with half a character at byte 2"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF{}", "opens with two byte-order marks"},
      {utf16("\xEF\xBB\xBF{}", true), "opens with two byte-order marks"},
      {"\xFF\xFE" + pair.substr(4, 2) + pair.substr(2, 2),
       "is UTF-16 with half a character at byte 2"},
  };
  for (Broken& b : broken) {
    const Outcome<std::string> decoded = cli::decodeText(b.bytes);
    EXPECT_FALSE(decoded);
    EXPECT_EQ(decoded.error, b.error);
  }
}

// The whole way: a --show document saved as Windows PowerShell 5.1 saves
// it applies as the document itself does.
TEST(DecodeText, ApplyReadsADocumentSavedAsUtf16) {
  GameFolder folder;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(4, 0);
  folder.put("game.sv0", build::buildSave(recipe));
  nlohmann::json document = nlohmann::json::parse(
      runCli({"--show", "1", "-f", "json", folder.path}).out);
  document["units"][1]["fuel"] = 7;
  const std::string path = folder.path + "-document.json";
  {
    std::ofstream out(path, std::ios::binary);
    out << utf16(document.dump(2) + "\r\n", false);
  }
  const Ran r = runCli({"--apply", "1", path, folder.path});
  std::remove(path.c_str());
  EXPECT_EQ(r.status, 0) << r.err;
  const nlohmann::json now = nlohmann::json::parse(
      runCli({"--show", "1", "-f", "json", folder.path}).out);
  EXPECT_EQ(now["units"][1]["fuel"], 7);
}

}  // namespace
}  // namespace qm::test
