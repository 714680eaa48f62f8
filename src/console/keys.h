// Turns the bytes a terminal sends for keystrokes into whole BIOS key codes.
//
// Terminals send most keys as one byte, but cursor and function keys arrive
// as escape sequences (ESC [ A, ESC O H, ESC [ 5 ~, ...), a key typed with
// Alt as ESC followed by the key, and non-ASCII characters as several UTF-8
// bytes. The decoder collects the bytes as they come, in pieces of any size,
// and hands out one code per keystroke; the bytes of a sequence never turn
// into separate keys.
//
// Escape on its own is only told apart from the start of a sequence by time:
// when bytes of an unfinished sequence are pending (waitingForMore()), the
// caller waits a short while (about 50 ms) for more and, if none come, calls
// timeout() to take the pending bytes as they are.
//
// The mapping:
//   printable ASCII        key::fromAscii (US layout scan codes)
//   CR, LF, ESC O M        Enter 0x1C0D
//   DEL, ^H                Backspace 0x0E08
//   TAB                    Tab 0x0F09; ESC [ Z (Shift+Tab) gives 0x0F00
//   ^A..^Z, ^@, ^\ ^] ^^ ^_  Ctrl codes (scan << 8 | control byte)
//   ESC alone              Escape 0x011B
//   ESC + printable        the Alt code (scan << 8, Alt+1..Alt+= 0x7800..)
//   ESC + anything else    an Alt key with no code: dropped
//   ESC [ A/B/C/D, ESC O A/B/C/D     Up, Down, Right, Left
//   ESC [ H, ESC [ 1 ~, ESC [ 7 ~, ESC O H    Home
//   ESC [ F, ESC [ 4 ~, ESC [ 8 ~, ESC O F    End
//   ESC [ 5 ~, ESC [ 6 ~   Page Up, Page Down
//   ESC [ 2 ~, ESC [ 3 ~   Insert 0x5200, Delete 0x5300
//   F1..F12 (ESC O P..S, ESC [ 11..24 ~, ESC [ [ A..E)   0x3B00..0x4400,
//                          0x8500, 0x8600
//   ESC O p..y             keypad digits 0..9 (key::KeypadDigit);
//                          ESC O j k m n o: keypad * + - . /
//   any other ESC [ or ESC O sequence: consumed whole and dropped
//   UTF-8 characters (and stray bytes >= 0x80): consumed whole and dropped
//
// Modifiers, as in ESC [ 1 ; 5 A: Shift gives the plain key, as the BIOS
// does for the grey cursor keys; Ctrl gives the BIOS Ctrl code where the
// basic keyboard read has one (Ctrl+Left 0x7300, Ctrl+Right 0x7400,
// Ctrl+Home 0x7700, Ctrl+End 0x7500, Ctrl+PgUp 0x8400, Ctrl+PgDn 0x7600);
// every other modified key is consumed whole and dropped. The editor compares
// none of these codes, so all of them are ignored like any unknown key.
//
// Each CR and each LF is an Enter of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace qm {

class KeyDecoder {
 public:
  // Adds bytes as read from the terminal; decodes every complete keystroke.
  void feed(const uint8_t* data, size_t size);
  // Takes the next decoded key code, oldest first.
  bool next(uint16_t& code);
  // True while the pending bytes could still be the start of a sequence.
  bool waitingForMore() const { return !pending_.empty(); }
  // No more bytes came in time: the pending bytes are taken as complete (a
  // lone ESC is Escape, ESC [ and ESC O are Alt+[ and Alt+O, the rest of an
  // unfinished sequence or character is dropped).
  void timeout();

 private:
  // Decodes from the front of pending_; at the end of what is there it stops
  // (more may follow) unless `final` says nothing more will come.
  void decode(bool final);
  // Each returns the number of bytes the item takes, or 0 when
  // it is unfinished. `start` is the item's first byte (for csi and ss3 the
  // ESC of ESC [ and ESC O).
  size_t escape(size_t start, bool final);
  size_t csi(size_t start, bool final);
  size_t ss3(size_t start, bool final);
  size_t utf8(size_t start, bool final);
  void deliver(uint16_t code);
  uint8_t at(size_t i) const;

  std::string pending_;
  std::deque<uint16_t> keys_;
  bool suppress_ = false;  // decoding a keystroke that is dropped whole
};

}  // namespace qm
