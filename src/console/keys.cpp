#include "console/keys.h"

#include "console/console.h"

namespace qm {

namespace {

constexpr uint8_t kEsc = 0x1B;

constexpr uint16_t kInsert = 0x5200, kDelete = 0x5300, kShiftTab = 0x0F00;
constexpr uint16_t kF[13] = {0,      0x3B00, 0x3C00, 0x3D00, 0x3E00,
                             0x3F00, 0x4000, 0x4100, 0x4200, 0x4300,
                             0x4400, 0x8500, 0x8600};

bool isFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool isDigit(uint8_t b) { return b >= '0' && b <= '9'; }

// The code of a single byte that is not part of a sequence.
uint16_t plainKey(uint8_t b) {
  switch (b) {
    case '\r':
    case '\n':
      return key::Enter;
    case 0x7F:
    case 0x08:
      return key::Backspace;
    case '\t':
      return key::Tab;
    case 0x00:
      return 0x0300;  // Ctrl+@ (Ctrl+2)
    case 0x1C:
      return 0x2B1C;  // Ctrl+Backslash
    case 0x1D:
      return 0x1B1D;  // Ctrl+]
    case 0x1E:
      return 0x071E;  // Ctrl+^
    case 0x1F:
      return 0x0C1F;  // Ctrl+_
    default:
      break;
  }
  if (b >= 0x01 && b <= 0x1A) {
    const uint16_t letter =
        key::fromAscii(static_cast<unsigned char>('a' + b - 1));
    return static_cast<uint16_t>((letter & 0xFF00) | b);
  }
  return key::fromAscii(b);
}

// The code of a printable character typed with Alt: the scan code alone,
// with the BIOS's own codes for the digit row.
uint16_t altKey(uint8_t c) {
  const int scan = key::fromAscii(c) >> 8;
  if (scan >= 0x02 && scan <= 0x0D)
    return static_cast<uint16_t>((scan + 0x76) << 8);
  return static_cast<uint16_t>(scan << 8);
}

// A key with modifiers (the xterm parameter: 2 Shift, 3 Alt, 5 Ctrl, ...).
uint16_t withModifier(uint16_t plain, int modifier) {
  if (plain == 0 || modifier <= 2) return plain;  // none, or Shift
  if (modifier != 5) return 0;                    // Alt, Meta, combinations
  switch (plain) {
    case key::Left:
      return 0x7300;
    case key::Right:
      return 0x7400;
    case key::Home:
      return 0x7700;
    case key::End:
      return 0x7500;
    case key::PageUp:
      return 0x8400;
    case key::PageDown:
      return 0x7600;
    default:
      return 0;
  }
}

// ESC [ <number> ~
uint16_t tildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return key::Home;
    case 2:
      return kInsert;
    case 3:
      return kDelete;
    case 4:
    case 8:
      return key::End;
    case 5:
      return key::PageUp;
    case 6:
      return key::PageDown;
    default:
      break;
  }
  if (n >= 11 && n <= 15) return kF[n - 10];
  if (n >= 17 && n <= 21) return kF[n - 11];
  if (n == 23 || n == 24) return kF[n - 12];
  return 0;
}

// Final bytes shared by CSI and SS3 sequences.
uint16_t letterKey(uint8_t final) {
  switch (final) {
    case 'A':
      return key::Up;
    case 'B':
      return key::Down;
    case 'C':
      return key::Right;
    case 'D':
      return key::Left;
    case 'H':
      return key::Home;
    case 'F':
      return key::End;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return kF[final - 'P' + 1];
    default:
      return 0;
  }
}

// The keypad in application mode: ESC O followed by these.
uint16_t keypadKey(uint8_t final) {
  if (final >= 'p' && final <= 'y') return key::KeypadDigit[final - 'p'];
  switch (final) {
    case 'M':
      return key::Enter;
    case 'j':
      return 0x372A;  // *
    case 'k':
      return 0x4E2B;  // +
    case 'm':
      return 0x4A2D;  // -
    case 'n':
      return 0x532E;  // .
    case 'o':
      return 0x352F;  // /
    default:
      return letterKey(final);
  }
}

// Splits "1;5" into numbers; an empty field is 0 (the default). False for
// anything but plain numeric parameters.
bool parseParameters(const std::string& text, int (&out)[2], int& count) {
  count = 0;
  out[0] = out[1] = 0;
  int value = 0;
  bool any = false;
  for (char c : text) {
    if (c == ';') {
      if (count < 2) out[count] = value;
      ++count;
      value = 0;
      any = false;
    } else if (isDigit(static_cast<uint8_t>(c))) {
      if (value < 10000) value = value * 10 + (c - '0');
      any = true;
    } else {
      return false;  // private markers, sub-parameters
    }
  }
  if (any || count > 0) {
    if (count < 2) out[count] = value;
    ++count;
  }
  return true;
}

}  // namespace

void KeyDecoder::feed(const uint8_t* data, size_t size) {
  pending_.append(reinterpret_cast<const char*>(data), size);
  decode(false);
}

bool KeyDecoder::next(uint16_t& code) {
  if (keys_.empty()) return false;
  code = keys_.front();
  keys_.pop_front();
  return true;
}

void KeyDecoder::timeout() { decode(true); }

void KeyDecoder::deliver(uint16_t code) {
  if (code != 0 && !suppress_) keys_.push_back(code);
}

uint8_t KeyDecoder::at(size_t i) const {
  return static_cast<uint8_t>(pending_[i]);
}

void KeyDecoder::decode(bool final) {
  size_t pos = 0;
  while (pos < pending_.size()) {
    const uint8_t b = at(pos);
    size_t used;
    if (b == kEsc) {
      used = escape(pos, final);
    } else if (b >= 0x80) {
      used = utf8(pos, final);
    } else {
      deliver(plainKey(b));
      used = 1;
    }
    if (used == 0) break;  // unfinished: wait for more
    pos += used;
  }
  pending_.erase(0, pos);
}

size_t KeyDecoder::escape(size_t start, bool final) {
  const size_t size = pending_.size();
  if (start + 1 == size) {
    if (!final) return 0;
    deliver(key::Escape);
    return 1;
  }
  const uint8_t c = at(start + 1);
  if (c == '[') return csi(start, final);
  if (c == 'O') return ss3(start, final);
  if (c == kEsc) {
    // ESC ESC [ ... is a cursor or function key typed with Alt on terminals
    // that send Alt as an ESC prefix: one keystroke, dropped. Otherwise the
    // first ESC was Escape pressed on its own.
    if (start + 2 == size && !final) return 0;
    if (start + 2 < size && (at(start + 2) == '[' || at(start + 2) == 'O')) {
      suppress_ = true;
      const size_t used =
          at(start + 2) == '[' ? csi(start + 1, final) : ss3(start + 1, final);
      suppress_ = false;
      return used == 0 ? 0 : used + 1;
    }
    deliver(key::Escape);
    return 1;
  }
  if (c >= 0x20 && c < 0x7F) {
    deliver(altKey(c));
    return 2;
  }
  if (c >= 0x80) return 1;  // Alt with a non-ASCII character: both dropped
  return 2;                 // Alt with a control key: no code, dropped
}

size_t KeyDecoder::csi(size_t start, bool final) {
  const size_t size = pending_.size();
  size_t i = start + 2;
  if (i == size) {
    if (!final) return 0;
    deliver(altKey('['));
    return 2;
  }
  if (at(i) == '[') {
    // The Linux console's F1..F5: ESC [ [ A..E.
    if (i + 1 == size) return final ? size - start : 0;
    const uint8_t f = at(i + 1);
    if (!isFinal(f)) return 3;
    if (f >= 'A' && f <= 'E') deliver(kF[f - 'A' + 1]);
    return 4;
  }
  const size_t paramsFrom = i;
  while (i < size && at(i) >= 0x30 && at(i) <= 0x3F) ++i;
  const size_t paramsTo = i;
  while (i < size && at(i) >= 0x20 && at(i) <= 0x2F) ++i;
  if (i == size) return final ? size - start : 0;
  const uint8_t f = at(i);
  if (!isFinal(f)) return i - start;  // broken off: drop what came so far
  if (i == paramsTo) {                // no intermediate bytes
    int p[2];
    int count;
    if (parseParameters(pending_.substr(paramsFrom, paramsTo - paramsFrom), p,
                        count)) {
      const int first = p[0] == 0 ? 1 : p[0];
      const int modifier = count >= 2 ? p[1] : 1;
      uint16_t plain = 0;
      if (f == '~')
        plain = tildeKey(first);
      else if (f == 'Z' && count == 0)
        plain = kShiftTab;
      else if (first == 1)
        plain = letterKey(f);
      deliver(withModifier(plain, modifier));
    }
  }
  return i + 1 - start;
}

size_t KeyDecoder::ss3(size_t start, bool final) {
  const size_t size = pending_.size();
  size_t i = start + 2;
  // Some terminals put a modifier between ESC O and the key (ESC O 5 A).
  while (i < size && (isDigit(at(i)) || at(i) == ';')) ++i;
  if (i == size) {
    if (!final) return 0;
    if (i == start + 2) {
      deliver(altKey('O'));
      return 2;
    }
    return size - start;
  }
  const uint8_t f = at(i);
  if (!isFinal(f)) {
    if (i > start + 2) return i - start;  // broken off: dropped
    deliver(altKey('O'));                 // Alt+O, then whatever follows
    return 2;
  }
  int p[2];
  int count;
  int modifier = 1;
  if (parseParameters(pending_.substr(start + 2, i - start - 2), p, count) &&
      count > 0)
    modifier = p[count >= 2 ? 1 : 0];
  deliver(withModifier(keypadKey(f), modifier));
  return i + 1 - start;
}

size_t KeyDecoder::utf8(size_t start, bool final) {
  const uint8_t lead = at(start);
  size_t length;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  else
    return 1;  // a stray continuation byte or no lead byte at all
  const size_t size = pending_.size();
  for (size_t k = 1; k < length; ++k) {
    if (start + k == size) return final ? size - start : 0;
    const uint8_t b = at(start + k);
    if (b < 0x80 || b > 0xBF) return k;  // cut short: drop what came
  }
  return length;  // a whole character; the editor has no use for it
}

}  // namespace qm
