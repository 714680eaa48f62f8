// Turns the bytes a terminal sends for keystrokes into whole BIOS key codes.
//
// Terminals send most keys as one byte, but cursor keys arrive as escape
// sequences (ESC [ A, ESC O H, ESC [ 5 ~, ...), a key typed with Alt as ESC
// followed by the key, and non-ASCII characters as several UTF-8 bytes. The
// decoder collects the bytes as they come, in pieces of any size, and hands
// out one code per keystroke; the bytes of a sequence never turn into
// separate keys.
//
// Only the keys the editor compares get their own codes; every other
// keystroke, whole, is key::Other, which no key loop compares and so
// ignores (the wait for any key takes it like any key). The mapping:
//   printable ASCII        key::fromAscii (US layout scan codes)
//   CR, LF, ESC O M        Enter 0x1C0D (each CR and each LF is an Enter)
//   DEL, ^H                Backspace 0x0E08
//   ESC [ A/B/C/D, ESC O A/B/C/D     Up, Down, Right, Left
//   ESC [ H, ESC [ 1 ~, ESC [ 7 ~, ESC O H    Home
//   ESC [ F, ESC [ 4 ~, ESC [ 8 ~, ESC O F    End
//   ESC [ 5 ~, ESC [ 6 ~   Page Up, Page Down
//   ESC O p..y             keypad digits 0..9 (key::KeypadDigit), sent by
//                          a terminal whose keypad is in application mode
//   any of these with Shift (ESC [ 1 ; 2 A, ESC O 2 A): the plain key, as
//                          the BIOS gives for the grey cursor keys
//   FF (Ctrl-L)            key::Redraw, which the terminal back end takes
//                          for itself: it draws the screen again
//   with more keys asked for (moreKeys): Escape on its own key::Escape,
//                          Ctrl-R key::CtrlR
//   everything else: key::Other. That is every other control byte (Tab,
//   Ctrl-C, Ctrl-\ ...), Escape on its own, a key typed with Alt (ESC and
//   the key, ESC ESC [ A for Alt+Up), any other ESC [ or ESC O sequence,
//   a UTF-8 character, a stray byte, a sequence broken off.
//
// Escape on its own is only told apart from the start of a sequence by time:
// while bytes of an unfinished sequence are pending the caller waits for
// more, at most kEscapeWait after the last byte came, and then takes the
// pending bytes as one keystroke (expire()).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace qm {

class KeyDecoder {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  // How long after its last byte an unfinished sequence waits for more; a
  // terminal sends the bytes of one key together, far faster than this.
  static constexpr std::chrono::milliseconds kEscapeWait{50};

  // Escape on its own and Ctrl-R get codes of their own, for the keys
  // --more-keys adds; otherwise they are key::Other like every key the
  // editor gives no meaning.
  bool moreKeys = false;

  // Adds bytes as read from the terminal; decodes every complete keystroke.
  void feed(const uint8_t* data, size_t size);
  // The same, for bytes read at `now`.
  void feed(const uint8_t* data, size_t size, TimePoint now);
  // Takes the next decoded key code, oldest first.
  bool next(uint16_t& code);
  // True while the pending bytes could still be the start of a sequence.
  bool waitingForMore() const { return !pending_.empty(); }
  // No more bytes came in time: the pending bytes are one keystroke.
  void timeout();
  // Milliseconds from `now` until the pending bytes are due to be taken (0:
  // they are due), or -1 when nothing is pending.
  int msToWait(TimePoint now) const;
  // Takes the pending bytes (timeout()) when kEscapeWait has passed since
  // the last byte came.
  void expire(TimePoint now);

 private:
  // Decodes from the front of pending_; at the end of what is there it stops
  // (more may follow) unless `final` says nothing more will come.
  void decode(bool final);
  // Each returns the number of bytes the keystroke takes, or 0 when it is
  // unfinished, and sets `code` to its key code. `start` is its first byte
  // (for csi and ss3 the ESC of ESC [ and ESC O).
  size_t escape(size_t start, bool final, uint16_t& code) const;
  size_t csi(size_t start, bool final, uint16_t& code) const;
  size_t ss3(size_t start, bool final, uint16_t& code) const;
  size_t utf8(size_t start, bool final) const;
  uint8_t at(size_t i) const;

  std::string pending_;
  std::deque<uint16_t> keys_;
  TimePoint lastByte_{};
};

}  // namespace qm
