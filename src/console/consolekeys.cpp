#include "console/consolekeys.h"

#include "console/console.h"

namespace qm {

namespace {

bool alt(uint32_t m) { return (m & (winkey::LeftAlt | winkey::RightAlt)) != 0; }
bool ctrl(uint32_t m) {
  return (m & (winkey::LeftCtrl | winkey::RightCtrl)) != 0;
}
// AltGr, on the keyboards that have it, comes as Ctrl and Alt together.
bool altGr(uint32_t m) { return alt(m) && ctrl(m); }

bool onItsOwn(uint16_t vk) {
  switch (vk) {
    case winkey::Shift:
    case winkey::Control:
    case winkey::Menu:
    case winkey::Capital:
    case winkey::NumLock:
    case winkey::Scroll:
    case winkey::LeftWin:
    case winkey::RightWin:
    case winkey::Apps:
    case winkey::Cancel:
      return true;
    default:
      return false;
  }
}

// The cursor and page keys, grey or on the keypad with Num Lock off.
uint16_t movementKey(uint16_t vk) {
  switch (vk) {
    case winkey::Up:
      return key::Up;
    case winkey::Down:
      return key::Down;
    case winkey::Left:
      return key::Left;
    case winkey::Right:
      return key::Right;
    case winkey::Prior:
      return key::PageUp;
    case winkey::Next:
      return key::PageDown;
    case winkey::Home:
      return key::Home;
    case winkey::End:
      return key::End;
    default:
      return 0;
  }
}

// A key of the keypad typed with Alt: part of a character's number, which
// comes as a character when Alt is let go.
bool typesANumber(const ConsoleKeyEvent& e) {
  if (!alt(e.modifiers) || ctrl(e.modifiers)) return false;
  const uint16_t vk = e.virtualKey;
  if (vk >= winkey::Numpad0 && vk <= winkey::Numpad0 + 9) return true;
  // With Num Lock off the keypad's digits are its movement keys, told from
  // the grey ones by not being "enhanced".
  const bool keypadMove =
      movementKey(vk) != 0 || vk == winkey::Insert || vk == winkey::Clear;
  return keypadMove && (e.modifiers & winkey::Enhanced) == 0;
}

uint16_t codeOf(const ConsoleKeyEvent& e, bool moreKeys) {
  const uint32_t m = e.modifiers;
  if (moreKeys && !alt(m) && e.virtualKey == winkey::Escape) return key::Escape;
  if (moreKeys && !alt(m) && e.character == 0x12) return key::CtrlR;
  if (const uint16_t move = movementKey(e.virtualKey); move != 0)
    return ctrl(m) || alt(m) ? key::Other : move;
  if (e.virtualKey >= winkey::Numpad0 && e.virtualKey <= winkey::Numpad0 + 9 &&
      !alt(m) && !ctrl(m))
    return key::KeypadDigit[e.virtualKey - winkey::Numpad0];
  if (alt(m) && !altGr(m)) return key::Other;
  const char16_t c = e.character;
  if (e.virtualKey == winkey::Return || c == u'\r' || c == u'\n')
    return key::Enter;
  if (e.virtualKey == winkey::Back || c == 0x7F) return key::Backspace;
  if (c >= 0x20 && c < 0x7F) return key::fromAscii(static_cast<uint8_t>(c));
  return key::Other;
}

}  // namespace

void ConsoleKeys::take(const ConsoleKeyEvent& e, std::vector<uint16_t>& out) {
  const char16_t c = e.character;
  if (lowSurrogateDue_ && c >= 0xDC00 && c <= 0xDFFF) {
    lowSurrogateDue_ = false;  // the rest of the character already taken
    return;
  }
  lowSurrogateDue_ = false;
  if (!e.down) {
    // Alt and keypad digits type their character when Alt is let go.
    if (e.virtualKey != winkey::Menu || c == 0) return;
  } else if (onItsOwn(e.virtualKey) || (c == 0 && e.virtualKey == 0) ||
             typesANumber(e)) {
    return;
  }
  uint16_t code;
  if (!e.down) {
    code = c >= 0x20 && c < 0x7F ? key::fromAscii(static_cast<uint8_t>(c))
                                 : key::Other;
  } else {
    code = codeOf(e, moreKeys);
  }
  if (c >= 0xD800 && c <= 0xDBFF) lowSurrogateDue_ = true;
  const int times = e.repeat == 0 ? 1 : e.repeat;
  for (int i = 0; i < times; ++i) out.push_back(code);
}

}  // namespace qm
