/*
 * Feeds terminal byte sequences to a KeyDecoder and compares the 16-bit key codes it hands out
 * with expected lists. Bytes go in through feed, finished codes come out through next, and a
 * sequence that could still go on is held back until more bytes arrive or timeout or expire ends
 * the wait. One shared table of encodings drives the first two tests, so a case added there is
 * tried whole, byte by byte and, if it needs no timeout, inside a long burst. The last test passes
 * its own time points, so it never sleeps.
 */
#include "console/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"

namespace qm {
namespace {

// Empties the decoder's queue, oldest code first. Bytes of an unfinished sequence stay pending, so
// this can be called between feeds without splitting a key.
std::vector<uint16_t> drain(KeyDecoder& d) {
  std::vector<uint16_t> out;
  uint16_t code;
  while (d.next(code)) out.push_back(code);
  return out;
}

// Gives the decoder all bytes in one feed. The waiting check comes before the drain on purpose:
// finished codes still in the queue must not count as waiting for more.
std::vector<uint16_t> decodeWhole(const std::string& bytes, bool timeout) {
  KeyDecoder d;
  d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (timeout) d.timeout();
  EXPECT_FALSE(d.waitingForMore());
  return drain(d);
}

// Drains after each single byte, so a sequence must survive in the decoder's own state across both
// feed and next. A prefix taken too early would show up as extra codes in the result.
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
  // A string built from a plain literal stops at the first NUL, so a case containing one must give
  // its length, as the control byte case does with 8. A hex escape also swallows hex digits that
  // follow it, which is why some literals are split, such as "\x1b" before "1".
  std::string bytes;
  std::vector<uint16_t> keys;
  bool timeout = false;  // the bytes end in something only time completes
};

// The code expected for a keystroke that is recognised but has no code of its own; it still takes
// one place in the list.
constexpr uint16_t O = key::Other;

const std::vector<Case>& cases() {
  static const std::vector<Case> kCases = {
      {"letters with their scan codes", "Qqy", {key::Q, key::q, key::y}},
      {"main-row digits", "109", {key::Digit[1], key::Digit[0], key::Digit[9]}},
      {"Enter as CR and as LF", "\r\n", {key::Enter, key::Enter}},
      {"Backspace as DEL and as ^H",
       "\x7f\x08",
       {key::Backspace, key::Backspace}},
      {"Tab and every other control byte, Ctrl-C and Ctrl-\\ among them",
       std::string("\t\x01\x03\x11\x1a\x1c\x1f\0", 8),
       {O, O, O, O, O, O, O, O}},
      {"Ctrl-L between keys, and typed with Alt (no redraw)",
       "q\x0cq\x1b\x0c",
       {key::q, key::Redraw, key::q, O}},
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
      {"Insert, Delete, function keys in their xterm and Linux forms",
       "\x1b[2~\x1b[3~\x1bOP\x1b[15~\x1b[24~\x1b[[A\x1b[[E",
       {O, O, O, O, O, O, O}},
      {"Shift gives the plain key, every other modifier a key of no meaning",
       "\x1b[1;2B\x1b[6;2~\x1b[1;5D\x1b[1;3C\x1b[5;5~\x1b[1;6H",
       {key::Down, key::PageDown, O, O, O, O}},
      {"modifier between ESC O and the key", "\x1bO5C\x1bO2A", {O, key::Up}},
      {"keypad in application mode",
       "\x1bOp\x1bOq\x1bOy\x1bOM\x1bOj",
       {key::KeypadDigit[0], key::KeypadDigit[1], key::KeypadDigit[9],
        key::Enter, O}},
      {"other sequences are one keystroke each",
       "\x1b[?1;2c\x1b[200~x\x1b[201~\x1b[38;5;1m\x1b[ q\x1bOz1",
       {O, O, key::fromAscii('x'), O, O, O, O, key::Digit[1]}},
      {"Alt with a letter or digit is one keystroke",
       "\x1bq\x1bQ\x1b"
       "1",
       {O, O, O}},
      {"Alt with Enter, Backspace or a non-ASCII character",
       "\x1b\r\x1b\x7f\x1b\xc3\xa9q",
       {O, O, O, key::q}},
      {"Alt with a cursor key (ESC ESC [ A) is one keystroke",
       "\x1b\x1b[A\x1b\x1bOBq",
       {O, O, key::q}},
      {"UTF-8 characters are one keystroke each",
       "a\xc3\xa9"
       "b\xe2\x95\x91"
       "c\xf0\x9f\x98\x80"
       "d",
       {key::fromAscii('a'), O, key::fromAscii('b'), O, key::fromAscii('c'), O,
        key::fromAscii('d')}},
      {"broken UTF-8 does not eat the next key",
       "\xe2q\x80\xff"
       "1",
       {O, key::q, O, O, key::Digit[1]}},
      {"a sequence broken off by a control byte", "\x1b[1;\r", {O, key::Enter}},
      {"lone Escape", "\x1b", {O}, true},
      {"Escape twice", "\x1b\x1b", {O, O}, true},
      {"keys before a lone Escape", "q\x1b", {key::q, O}, true},
      {"ESC [ and ESC O alone", "\x1b[", {O}, true},
      {"ESC O alone", "\x1bO", {O}, true},
      {"an unfinished sequence", "\x1b[1;5", {O}, true},
      {"an unfinished UTF-8 character", "\xe2\x95", {O}, true},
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
    // An unfinished ending would join the bytes of the next case: a lone ESC followed by "q" is
    // one Alt keystroke, not two keys.
    if (c.timeout) continue;
    burst += c.bytes;
    expected.insert(expected.end(), c.keys.begin(), c.keys.end());
  }
  // Three doublings make 2 * 2 * 2 = 8 copies, which must match the eight rounds that build the
  // expected list.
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
  // The position advances by the old step before the step changes, so no byte is skipped. Steps
  // run 1 to 7 and start again at 1, giving chunks at 0, 1, 3, 6, 10, 15, 21, 28, 29.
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
  // ESC ESC has to wait although both bytes are known, because "[A" may follow and make the whole
  // one keystroke.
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
  // After the timeout "[" and "A" no longer complete a cursor key. Their codes carry the character
  // in the low byte: 0x5B is "[" and 0x41 is "A".
  EXPECT_EQ(drain(d), (std::vector<uint16_t>{O, 0x1A5B, 0x1E41}));
}

// The wait for the rest of a sequence, on a clock of the test's own: a lone
// Escape is taken within 100 ms of its byte, the bytes of one key that come
// close together are one key, and nothing waits once nothing is pending.
TEST(KeyDecoder, ALoneEscapeIsTakenWithinAHundredMilliseconds) {
  using std::chrono::milliseconds;
  const KeyDecoder::TimePoint t0{std::chrono::seconds(1000)};
  const uint8_t esc = 0x1B;
  uint16_t code;

  KeyDecoder lone;
  // -1 means that nothing is pending, unlike 0, which means that the wait is already over.
  EXPECT_EQ(lone.msToWait(t0), -1);
  lone.feed(&esc, 1, t0);
  // The wait is read from the decoder and only bounded to 1 to 100 ms, so its exact length can
  // change without touching this test.
  const int wait = lone.msToWait(t0);
  EXPECT_GT(wait, 0);
  EXPECT_LE(wait, 100);
  lone.expire(t0 + milliseconds(wait - 1));
  EXPECT_FALSE(lone.next(code)) << "taken before its wait was over";
  // An early expire must not restart the wait: with a wait of 100, asking at 99 leaves 1.
  EXPECT_EQ(lone.msToWait(t0 + milliseconds(wait - 1)), 1);
  lone.expire(t0 + milliseconds(wait));
  ASSERT_TRUE(lone.next(code));
  EXPECT_EQ(code, key::Other);
  EXPECT_EQ(lone.msToWait(t0 + milliseconds(wait)), -1);

  // The same bound, whatever the caller's clock says when it looks.
  KeyDecoder late;
  late.feed(&esc, 1, t0);
  // Long past the deadline the answer is 0, not a negative number that could be mistaken for -1.
  EXPECT_EQ(late.msToWait(t0 + milliseconds(500)), 0);
  late.expire(t0 + milliseconds(100));
  EXPECT_TRUE(late.next(code));

  // The rest of a cursor key 10 ms after its ESC: one key, Down.
  KeyDecoder split;
  split.feed(&esc, 1, t0);
  const std::string rest = "[B";
  split.feed(reinterpret_cast<const uint8_t*>(rest.data()), rest.size(),
             t0 + milliseconds(10));
  // By now the sequence is complete, so a late expire must add no second key.
  split.expire(t0 + milliseconds(200));
  EXPECT_EQ(drain(split), std::vector<uint16_t>{key::Down});
}

}  // namespace
}  // namespace qm
