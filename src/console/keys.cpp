#include "console/keys.h"

#include "console/console.h"

namespace qm {

namespace {

constexpr uint8_t kEsc = 0x1B;

bool isFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool isDigit(uint8_t b) { return b >= '0' && b <= '9'; }

constexpr uint8_t kCtrlR = 0x12;

// The code of a single byte that is not part of a sequence.
uint16_t plainKey(uint8_t b, bool moreKeys) {
  if (moreKeys && b == kCtrlR) return key::CtrlR;
  switch (b) {
    case '\r':
    case '\n':
      return key::Enter;
    case 0x7F:
    case 0x08:
      return key::Backspace;
    case 0x0C:  // Ctrl-L
      return key::Redraw;
    default:
      break;
  }
  if (b >= 0x20 && b < 0x7F) return key::fromAscii(b);
  return key::Other;
}

// A key with the xterm modifier parameter (2 Shift, 3 Alt, 5 Ctrl, ...):
// Shift gives the plain key, every other modifier a key with no meaning.
uint16_t withModifier(uint16_t plain, int modifier) {
  return modifier <= 2 ? plain : key::Other;
}

// ESC [ <number> ~
uint16_t tildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return key::Home;
    case 4:
    case 8:
      return key::End;
    case 5:
      return key::PageUp;
    case 6:
      return key::PageDown;
    default:
      return key::Other;
  }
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
    default:
      return key::Other;
  }
}

// ESC O followed by these: the cursor keys and, in application mode, the
// keypad.
uint16_t ss3Key(uint8_t final) {
  if (final >= 'p' && final <= 'y') return key::KeypadDigit[final - 'p'];
  if (final == 'M') return key::Enter;
  return letterKey(final);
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

// The key of a whole ESC [ sequence with these parameters and final byte
// and no intermediate bytes; key::Other for any the editor has no code for.
uint16_t csiKey(const std::string& parameters, uint8_t final) {
  int p[2];
  int count;
  if (!parseParameters(parameters, p, count)) return key::Other;
  const int first = p[0] == 0 ? 1 : p[0];
  const int modifier = count >= 2 ? p[1] : 1;
  if (final == '~') return withModifier(tildeKey(first), modifier);
  if (first == 1) return withModifier(letterKey(final), modifier);
  return key::Other;
}

}  // namespace

void KeyDecoder::feed(const uint8_t* data, size_t size) {
  pending_.append(reinterpret_cast<const char*>(data), size);
  decode(false);
}

void KeyDecoder::feed(const uint8_t* data, size_t size, TimePoint now) {
  lastByte_ = now;
  feed(data, size);
}

bool KeyDecoder::next(uint16_t& code) {
  if (keys_.empty()) return false;
  code = keys_.front();
  keys_.pop_front();
  return true;
}

void KeyDecoder::timeout() { decode(true); }

int KeyDecoder::msToWait(TimePoint now) const {
  if (!waitingForMore()) return -1;
  const auto left = kEscapeWait - (now - lastByte_);
  if (left <= TimePoint::duration::zero()) return 0;
  return static_cast<int>(
      std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

void KeyDecoder::expire(TimePoint now) {
  if (waitingForMore() && now - lastByte_ >= kEscapeWait) timeout();
}

uint8_t KeyDecoder::at(size_t i) const {
  return static_cast<uint8_t>(pending_[i]);
}

void KeyDecoder::decode(bool final) {
  size_t pos = 0;
  while (pos < pending_.size()) {
    const uint8_t b = at(pos);
    uint16_t code = key::Other;
    size_t used;
    if (b == kEsc) {
      used = escape(pos, final, code);
      // A keystroke of the one byte ESC is Escape on its own.
      if (used == 1 && moreKeys) code = key::Escape;
    } else if (b >= 0x80) {
      used = utf8(pos, final);
    } else {
      code = plainKey(b, moreKeys);
      used = 1;
    }
    if (used == 0) break;  // unfinished: wait for more
    keys_.push_back(code);
    pos += used;
  }
  pending_.erase(0, pos);
}

size_t KeyDecoder::escape(size_t start, bool final, uint16_t& code) const {
  const size_t size = pending_.size();
  if (start + 1 == size) return final ? 1 : 0;  // Escape on its own
  const uint8_t c = at(start + 1);
  if (c == '[') return csi(start, final, code);
  if (c == 'O') return ss3(start, final, code);
  if (c == kEsc) {
    // ESC ESC [ ... is a cursor key typed with Alt on terminals that send
    // Alt as an ESC prefix: one keystroke. Otherwise the first ESC was
    // Escape pressed on its own.
    if (start + 2 == size) return final ? 1 : 0;
    const uint8_t third = at(start + 2);
    if (third != '[' && third != 'O') return 1;
    uint16_t ignored;
    const size_t used = third == '[' ? csi(start + 1, final, ignored)
                                     : ss3(start + 1, final, ignored);
    return used == 0 ? 0 : used + 1;
  }
  if (c >= 0x80) {  // Alt with a non-ASCII character
    const size_t used = utf8(start + 1, final);
    return used == 0 ? 0 : used + 1;
  }
  return 2;  // Alt with an ASCII key
}

size_t KeyDecoder::csi(size_t start, bool final, uint16_t& code) const {
  const size_t size = pending_.size();
  size_t i = start + 2;
  if (i < size && at(i) == '[') {
    // The Linux console's function keys: ESC [ [ A..E.
    if (i + 1 == size) return final ? size - start : 0;
    return isFinal(at(i + 1)) ? 4 : 3;
  }
  while (i < size && at(i) >= 0x30 && at(i) <= 0x3F) ++i;
  const size_t paramsTo = i;
  while (i < size && at(i) >= 0x20 && at(i) <= 0x2F) ++i;
  if (i == size) return final ? size - start : 0;
  const uint8_t f = at(i);
  if (!isFinal(f)) return i - start;  // broken off
  if (i == paramsTo)                  // no intermediate bytes
    code = csiKey(pending_.substr(start + 2, paramsTo - start - 2), f);
  return i + 1 - start;
}

size_t KeyDecoder::ss3(size_t start, bool final, uint16_t& code) const {
  const size_t size = pending_.size();
  size_t i = start + 2;
  // Some terminals put a modifier between ESC O and the key (ESC O 2 A).
  while (i < size && (isDigit(at(i)) || at(i) == ';')) ++i;
  if (i == size) return final ? size - start : 0;
  const uint8_t f = at(i);
  if (!isFinal(f)) {
    // ESC O and a control byte: Alt+O, then that byte on its own; after a
    // modifier, a sequence broken off.
    return i > start + 2 ? i - start : 2;
  }
  int p[2];
  int count;
  int modifier = 1;
  if (parseParameters(pending_.substr(start + 2, i - start - 2), p, count) &&
      count > 0)
    modifier = p[count >= 2 ? 1 : 0];
  code = withModifier(ss3Key(f), modifier);
  return i + 1 - start;
}

size_t KeyDecoder::utf8(size_t start, bool final) const {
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
    if (b < 0x80 || b > 0xBF) return k;  // cut short
  }
  return length;
}

}  // namespace qm
