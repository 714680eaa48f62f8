// The Windows console's key events become the key codes a terminal's bytes
// decode to (console/keys.h), so that every key means the same on both.
#include "console/consolekeys.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/console.h"
#include "console/keys.h"

namespace qm {
namespace {

using namespace winkey;

std::vector<uint16_t> keysOf(const std::vector<ConsoleKeyEvent>& events) {
  ConsoleKeys keys;
  std::vector<uint16_t> out;
  for (const ConsoleKeyEvent& e : events) keys.take(e, out);
  return out;
}

// What a terminal sends for the same keystroke, through the decoder.
uint16_t decoded(const std::string& bytes) {
  KeyDecoder d;
  d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  d.timeout();
  uint16_t code = 0;
  EXPECT_TRUE(d.next(code));
  return code;
}

ConsoleKeyEvent down(uint16_t vk, char16_t c = 0, uint32_t m = 0) {
  return {true, 1, vk, c, m};
}

TEST(ConsoleKeys, EachKeyIsTheCodeTheTerminalsBytesDecodeTo) {
  struct Case {
    const char* what;
    ConsoleKeyEvent event;
    std::string bytes;  // what a terminal sends for it
  } cases[] = {
      {"q", down('Q', u'q'), "q"},
      {"Q with Shift", down('Q', u'Q', ShiftPressed), "Q"},
      {"a digit", down('1', u'1'), "1"},
      {"a space", down(' ', u' '), " "},
      {"Enter", down(Return, u'\r'), "\r"},
      {"keypad Enter", down(Return, u'\r', Enhanced), "\x1bOM"},
      {"Ctrl-J", down('J', u'\n', LeftCtrl), "\n"},
      {"Backspace", down(Back, u'\b'), "\x7f"},
      {"Ctrl-Backspace", down(Back, 0x7F, LeftCtrl), "\b"},
      {"Up", down(Up, 0, Enhanced), "\x1b[A"},
      {"Shift-Down", down(Down, 0, Enhanced | ShiftPressed), "\x1b[1;2B"},
      {"Ctrl-Left", down(Left, 0, Enhanced | LeftCtrl), "\x1b[1;5D"},
      {"Alt-Right", down(Right, 0, Enhanced | LeftAlt), "\x1b[1;3C"},
      {"Page Up", down(Prior, 0, Enhanced), "\x1b[5~"},
      {"Page Down on the keypad", down(Next), "\x1b[6~"},
      {"Home", down(Home, 0, Enhanced), "\x1b[H"},
      {"End", down(End, 0, Enhanced), "\x1b[F"},
      {"keypad 7", down(Numpad0 + 7, u'7', NumLockOn), "\x1bOw"},
      {"Alt-q", down('Q', u'q', LeftAlt), "\x1bq"},
      {"Escape", down(Escape, 0x1B), "\x1b"},
      {"Tab", down(Tab, u'\t'), "\t"},
      {"Ctrl-C", down('C', 0x03, LeftCtrl), "\x03"},
      {"F1", down(F1, 0), "\x1bOP"},
      {"Insert", down(Insert, 0, Enhanced), "\x1b[2~"},
      {"a character outside ASCII", down(0xDE, u'\u00e9'), "\xc3\xa9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(keysOf({c.event}), std::vector<uint16_t>{decoded(c.bytes)});
  }
}

TEST(ConsoleKeys, WhatTypesNoKeystrokeGivesNoKey) {
  ConsoleKeyEvent up = down('Q', u'q');
  up.down = false;
  EXPECT_TRUE(keysOf({down(Shift, 0, ShiftPressed), down(Control, 0, LeftCtrl),
                      down(Menu, 0, LeftAlt), down(Capital), down(NumLock),
                      down(LeftWin), up, down(Cancel, 0, LeftCtrl)})
                  .empty());
}

TEST(ConsoleKeys, ARepeatCountIsThatManyKeys) {
  ConsoleKeyEvent held = down(Down, 0, Enhanced);
  held.repeat = 3;
  EXPECT_EQ(keysOf({held}),
            (std::vector<uint16_t>{key::Down, key::Down, key::Down}));
}

// AltGr (Ctrl and Alt) types characters on many keyboards: they count.
TEST(ConsoleKeys, AltGrCharactersAreCharacters) {
  EXPECT_EQ(keysOf({down('Q', u'@', RightAlt | LeftCtrl)}),
            std::vector<uint16_t>{key::fromAscii('@')});
}

// Alt and the keypad's digits make a character's number; the character
// comes when Alt is let go.
TEST(ConsoleKeys, ACharacterTypedByItsNumberIsOneKey) {
  ConsoleKeyEvent release = down(Menu, u'y');
  release.down = false;
  EXPECT_EQ(
      keysOf({down(Menu, 0, LeftAlt), down(Numpad0 + 1, 0, LeftAlt),
              down(Numpad0 + 2, 0, LeftAlt), down(Up, 0, LeftAlt), release}),
      std::vector<uint16_t>{key::y});
}

TEST(ConsoleKeys, BothHalvesOfAUtf16PairAreOneKey) {
  EXPECT_EQ(keysOf({down(0, 0xD83D), down(0, 0xDE00), down('Q', u'q')}),
            (std::vector<uint16_t>{key::Other, key::q}));
}

// Whole keystrokes as a Windows console reports them, every event of each
// (modifiers pressed and let go, the key down and up, scan codes, Num
// Lock's state in every event), and what they come to.
struct Stroke {
  uint16_t vk, scan;
  char16_t ch;
  uint32_t state;
};
std::vector<ConsoleKeyEvent> reported(const std::vector<Stroke>& downs) {
  std::vector<ConsoleKeyEvent> events;
  for (const Stroke& s : downs)
    events.push_back({true, 1, s.vk, s.ch, s.state, s.scan});
  for (auto s = downs.rbegin(); s != downs.rend(); ++s)
    events.push_back({false, 1, s->vk, s->vk == Menu ? char16_t{0} : s->ch,
                      s->state, s->scan});
  return events;
}

TEST(ConsoleKeys, KeystrokesAsTheConsoleReportsThem) {
  constexpr uint16_t kCtrlScan = 0x1D, kAltScan = 0x38, kShiftScan = 0x2A;
  constexpr uint16_t Packet = 0xE7;  // VK_PACKET: a character sent as such
  struct Case {
    const char* what;
    std::vector<Stroke> strokes;
    std::vector<uint16_t> keys;
  } cases[] = {
      // The keypad's 7 and 5 with Num Lock on, off, and on with Shift held
      // (Windows then reports them as the movement keys, Shift let go).
      {"keypad 7, Num Lock on",
       {{Numpad0 + 7, 0x47, u'7', NumLockOn}},
       {key::KeypadDigit[7]}},
      {"keypad 0, Num Lock on",
       {{Numpad0, 0x52, u'0', NumLockOn}},
       {key::KeypadDigit[0]}},
      {"keypad 7, Num Lock off", {{Home, 0x47, 0, 0}}, {key::Home}},
      {"keypad 3, Num Lock off", {{Next, 0x51, 0, 0}}, {key::PageDown}},
      {"keypad 5, Num Lock off", {{Clear, 0x4C, 0, 0}}, {key::Other}},
      {"keypad 8, Num Lock on, Shift held",
       {{Shift, kShiftScan, 0, ShiftPressed | NumLockOn},
        {Up, 0x48, 0, NumLockOn}},
       {key::Up}},
      {"the grey Home, Num Lock on",
       {{Home, 0x47, 0, Enhanced | NumLockOn}},
       {key::Home}},
      // AltGr: a left Ctrl made up by Windows, then the right Alt.
      {"AltGr-Q: @ on a German keyboard",
       {{Control, kCtrlScan, 0, LeftCtrl},
        {Menu, kAltScan, 0, LeftCtrl | RightAlt | Enhanced},
        {'Q', 0x10, u'@', LeftCtrl | RightAlt}},
       {key::fromAscii('@')}},
      {"AltGr-E: the euro sign",
       {{Control, kCtrlScan, 0, LeftCtrl},
        {Menu, kAltScan, 0, LeftCtrl | RightAlt | Enhanced},
        {'E', 0x12, u'\u20ac', LeftCtrl | RightAlt}},
       {key::Other}},
      {"AltGr-8: [ on a German keyboard, Num Lock on",
       {{Control, kCtrlScan, 0, LeftCtrl | NumLockOn},
        {Menu, kAltScan, 0, LeftCtrl | RightAlt | Enhanced | NumLockOn},
        {'8', 0x09, u'[', LeftCtrl | RightAlt | NumLockOn}},
       {key::fromAscii('[')}},
      // Ctrl-C, input read without processing: a key, as the terminal's
      // byte 3 is. Ctrl-Break: the control handler reports it, once.
      {"Ctrl-C",
       {{Control, kCtrlScan, 0, LeftCtrl}, {'C', 0x2E, 0x03, LeftCtrl}},
       {decoded("\x03")}},
      {"Ctrl-Break",
       {{Control, kCtrlScan, 0, LeftCtrl},
        {Cancel, 0x46, 0, LeftCtrl | Enhanced}},
       {}},
      // A character that comes with no key of its own (pasted, or sent by
      // another program) and with only a scan code.
      {"a character sent as such", {{Packet, 0, u'n', 0}}, {key::n}},
      {"a character with no virtual key", {{0, 0x31, u'n', 0}}, {key::n}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(keysOf(reported(c.strokes)), c.keys);
  }
}

}  // namespace
}  // namespace qm
