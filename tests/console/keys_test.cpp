#include "console/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"

namespace qm {
namespace {

std::vector<uint16_t> drain(KeyDecoder& d) {
  std::vector<uint16_t> out;
  uint16_t code;
  while (d.next(code)) out.push_back(code);
  return out;
}

std::vector<uint16_t> decodeWhole(const std::string& bytes, bool timeout) {
  KeyDecoder d;
  d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (timeout) d.timeout();
  EXPECT_FALSE(d.waitingForMore());
  return drain(d);
}

std::vector<uint16_t> decodeByteByByte(const std::string& bytes, bool timeout) {
  KeyDecoder d;
  std::vector<uint16_t> out;
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    d.feed(&b, 1);
    for (uint16_t k : drain(d)) out.push_back(k);
  }
  if (timeout) d.timeout();
  for (uint16_t k : drain(d)) out.push_back(k);
  EXPECT_FALSE(d.waitingForMore());
  return out;
}

struct Case {
  const char* what;
  std::string bytes;
  std::vector<uint16_t> keys;
  bool timeout = false;  // the bytes end in something only time completes
};

const std::vector<Case>& cases() {
  static const std::vector<Case> kCases = {
      {"letters with their scan codes", "Qqy", {key::Q, key::q, key::y}},
      {"main-row digits", "109", {key::Digit[1], key::Digit[0], key::Digit[9]}},
      {"Enter as CR and as LF", "\r\n", {key::Enter, key::Enter}},
      {"Backspace as DEL and as ^H",
       "\x7f\x08",
       {key::Backspace, key::Backspace}},
      {"Tab", "\t", {key::Tab}},
      {"Ctrl+letters", "\x01\x11\x1a", {0x1E01, 0x1011, 0x2C1A}},
      {"cursor keys, normal mode",
       "\x1b[A\x1b[B\x1b[C\x1b[D",
       {key::Up, key::Down, key::Right, key::Left}},
      {"cursor keys, application mode",
       "\x1bOA\x1bOB\x1bOC\x1bOD",
       {key::Up, key::Down, key::Right, key::Left}},
      {"Home in every form",
       "\x1b[H\x1b[1~\x1b[7~\x1bOH",
       {key::Home, key::Home, key::Home, key::Home}},
      {"End in every form",
       "\x1b[F\x1b[4~\x1b[8~\x1bOF",
       {key::End, key::End, key::End, key::End}},
      {"Page Up and Page Down", "\x1b[5~\x1b[6~", {key::PageUp, key::PageDown}},
      {"Insert and Delete", "\x1b[2~\x1b[3~", {0x5200, 0x5300}},
      {"function keys in their xterm and Linux console forms",
       "\x1bOP\x1b[15~\x1b[24~\x1b[[A\x1b[[E",
       {0x3B00, 0x3F00, 0x8600, 0x3B00, 0x3F00}},
      {"Shift gives the plain key, Ctrl its BIOS code, others nothing",
       "\x1b[1;2B\x1b[1;5D\x1b[1;5A\x1b[1;3C\x1b[5;5~\x1b[1;6H",
       {key::Down, 0x7300, 0x8400}},
      {"modifier between ESC O and the key",
       "\x1bO5C\x1bO2A",
       {0x7400, key::Up}},
      {"keypad in application mode",
       "\x1bOp\x1bOq\x1bOy\x1bOM",
       {key::KeypadDigit[0], key::KeypadDigit[1], key::KeypadDigit[9],
        key::Enter}},
      {"unknown sequences are swallowed whole",
       "\x1b[?1;2c\x1b[200~x\x1b[201~\x1b[38;5;1m\x1b[ q\x1bOz1",
       {key::fromAscii('x'), key::Digit[1]}},
      {"Alt with a letter or digit is one Alt key",
       "\x1bq\x1bQ\x1b"
       "1",
       {0x1000, 0x1000, 0x7800}},
      {"Alt with Enter or Backspace gives nothing",
       "\x1b\r\x1b\x7fq",
       {key::q}},
      {"Alt with a cursor key (ESC ESC [ A) gives nothing",
       "\x1b\x1b[A\x1b\x1bOBq",
       {key::q}},
      {"UTF-8 characters are dropped whole",
       "a\xc3\xa9"
       "b\xe2\x95\x91"
       "c\xf0\x9f\x98\x80"
       "d",
       {key::fromAscii('a'), key::fromAscii('b'), key::fromAscii('c'),
        key::fromAscii('d')}},
      {"broken UTF-8 does not eat the next key",
       "\xe2q\x80\xff"
       "1",
       {key::q, key::Digit[1]}},
      {"a sequence broken off by a control byte", "\x1b[1;\r", {key::Enter}},
      {"lone Escape", "\x1b", {key::Escape}, true},
      {"Escape twice", "\x1b\x1b", {key::Escape, key::Escape}, true},
      {"keys before a lone Escape", "q\x1b", {key::q, key::Escape}, true},
      {"ESC [ and ESC O alone are Alt+[ and Alt+O", "\x1b[", {0x1A00}, true},
      {"ESC O alone", "\x1bO", {0x1800}, true},
      {"an unfinished sequence is dropped", "\x1b[1;5", {}, true},
      {"an unfinished UTF-8 character is dropped", "\xe2\x95", {}, true},
  };
  return kCases;
}

TEST(KeyDecoder, DecodesEachEncodingWholeAndInPieces) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decodeWhole(c.bytes, c.timeout), c.keys);
    EXPECT_EQ(decodeByteByByte(c.bytes, c.timeout), c.keys);
  }
}

TEST(KeyDecoder, KeepsEveryKeyOfABurstInOrder) {
  // Everything that needs no timeout, as one paste.
  std::string burst;
  std::vector<uint16_t> expected;
  for (const Case& c : cases()) {
    if (c.timeout) continue;
    burst += c.bytes;
    expected.insert(expected.end(), c.keys.begin(), c.keys.end());
  }
  for (int i = 0; i < 3; ++i) burst += burst;
  std::vector<uint16_t> all;
  for (int i = 0; i < 8; ++i)
    all.insert(all.end(), expected.begin(), expected.end());
  EXPECT_EQ(decodeWhole(burst, false), all);
  EXPECT_EQ(decodeByteByByte(burst, false), all);

  // The same burst in uneven chunks that cut sequences anywhere.
  KeyDecoder d;
  std::vector<uint16_t> out;
  size_t step = 1;
  for (size_t pos = 0; pos < burst.size(); pos += step, step = step % 7 + 1) {
    const size_t n = std::min(step, burst.size() - pos);
    d.feed(reinterpret_cast<const uint8_t*>(burst.data() + pos), n);
    for (uint16_t k : drain(d)) out.push_back(k);
  }
  EXPECT_EQ(out, all);
}

TEST(KeyDecoder, WaitsOnlyWhileASequenceCouldGoOn) {
  struct Wait {
    std::string bytes;
    bool waiting;
  };
  const std::vector<Wait> waits = {
      {"\x1b", true},      {"\x1b[", true},    {"\x1b[1;5", true},
      {"\x1bO", true},     {"\x1b\x1b", true}, {"\xe2\x95", true},
      {"\x1b[A", false},   {"q", false},       {"\x1bq", false},
      {"\x1b[15~", false}, {"\r", false},      {"\xe2\x95\x91", false},
  };
  for (const Wait& w : waits) {
    SCOPED_TRACE(testing::PrintToString(w.bytes));
    KeyDecoder d;
    d.feed(reinterpret_cast<const uint8_t*>(w.bytes.data()), w.bytes.size());
    EXPECT_EQ(d.waitingForMore(), w.waiting);
    uint16_t code;
    if (w.waiting) {
      EXPECT_FALSE(d.next(code)) << "nothing is delivered early";
    }
  }
}

TEST(KeyDecoder, EscapeThenMoreBytesAfterTheTimeoutAreSeparateKeys) {
  // ESC came alone and the wait ran out; what follows later is its own key.
  KeyDecoder d;
  const uint8_t esc = 0x1B;
  d.feed(&esc, 1);
  d.timeout();
  const std::string rest = "[A";
  d.feed(reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
  EXPECT_EQ(drain(d), (std::vector<uint16_t>{key::Escape, 0x1A5B, 0x1E41}));
}

}  // namespace
}  // namespace qm
