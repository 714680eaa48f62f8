// Turns the key events of the Windows console (ReadConsoleInputW's
// KEY_EVENT_RECORD) into the BIOS key codes the terminal's key decoder
// gives (console/keys.h), so that every key means on Windows what it means
// on a terminal. A pure function of the event, with Windows' own numbers
// for the keys, so that it is the same and tested on every system.
//
//   a printable ASCII character      key::fromAscii (AltGr characters too,
//                                    which come with Ctrl and Alt held)
//   Enter (either), Ctrl-J           Enter
//   Backspace, Ctrl-Backspace        Backspace
//   the cursor, page, Home and End keys, grey or on the keypad with Num
//   Lock off, alone or with Shift    their codes; with Ctrl or Alt,
//                                    key::Other
//   the keypad's digits (Num Lock on)  key::KeypadDigit
//   any key with Alt (but AltGr), Escape, Tab, Ctrl-C and the other
//   control characters, function keys and the other keys that type no
//   character, a character outside ASCII (one key for both halves of a
//   UTF-16 pair)                     key::Other
//   with more keys asked for (moreKeys): Escape key::Escape, Ctrl-R
//   key::CtrlR
//   Shift, Ctrl, Alt, the lock keys, the Windows and menu keys pressed on
//   their own, a key let go, the keypad's keys typed with Alt (they make
//   up a character's number), Ctrl-Break (which the console's control
//   handler reports as the key instead): no key at all
// A key held down comes as one event with a repeat count: that many keys.
// A character typed as Alt and keypad digits comes when Alt is let go.
#pragma once

#include <cstdint>
#include <vector>

namespace qm {

struct ConsoleKeyEvent {
  bool down = true;
  uint16_t repeat = 1;
  uint16_t virtualKey = 0;  // VK_...
  char16_t character = 0;   // the UTF-16 unit typed, 0 for none
  uint32_t modifiers = 0;   // dwControlKeyState
  // The keyboard's scan code (wVirtualScanCode). Nothing is read from it:
  // the virtual key and the "enhanced" flag say the same (the keypad's 7 and
  // the grey Home share scan code 0x47).
  uint16_t scanCode = 0;
};

// Windows' numbers, for the tests and the mapping (winuser.h, wincon.h).
namespace winkey {
constexpr uint16_t Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10,
                   Control = 0x11, Menu = 0x12, Pause = 0x13, Capital = 0x14,
                   Escape = 0x1B, Prior = 0x21, Next = 0x22, End = 0x23,
                   Home = 0x24, Left = 0x25, Up = 0x26, Right = 0x27,
                   Down = 0x28, Insert = 0x2D, Delete = 0x2E, LeftWin = 0x5B,
                   RightWin = 0x5C, Apps = 0x5D, Numpad0 = 0x60, F1 = 0x70,
                   NumLock = 0x90, Scroll = 0x91, Cancel = 0x03, Clear = 0x0C;
constexpr uint32_t RightAlt = 0x0001, LeftAlt = 0x0002, RightCtrl = 0x0004,
                   LeftCtrl = 0x0008, ShiftPressed = 0x0010, NumLockOn = 0x0020,
                   Enhanced = 0x0100;
}  // namespace winkey

class ConsoleKeys {
 public:
  // Escape and Ctrl-R get codes of their own, for the keys --more-keys
  // adds; otherwise they are key::Other.
  bool moreKeys = false;

  // The key codes one event makes, appended to `out`.
  void take(const ConsoleKeyEvent& event, std::vector<uint16_t>& out);

 private:
  bool lowSurrogateDue_ = false;  // the second half of a character
};

}  // namespace qm
