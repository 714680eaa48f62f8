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

}  // namespace
}  // namespace qm
