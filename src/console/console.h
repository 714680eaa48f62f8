// The text console: an 80x25 grid of code page 437 cells with the classic
// console operations on top (cursor, colours, formatted output with line
// handling and wrapping, keyboard as BIOS key codes, speaker, delays, exit).
//
// The grid and its semantics live here, once. What the user actually sees and
// types goes through a Backend: the terminal (terminfo) or a scripted one for
// tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "text/cp437.h"

namespace qm {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// BIOS key codes: scan code in the high byte, character in the low byte.
namespace key {
constexpr uint16_t Up = 0x4800;
constexpr uint16_t Down = 0x5000;
constexpr uint16_t Left = 0x4B00;
constexpr uint16_t Right = 0x4D00;
constexpr uint16_t PageUp = 0x4900;
constexpr uint16_t PageDown = 0x5100;
constexpr uint16_t Home = 0x4700;
constexpr uint16_t End = 0x4F00;
constexpr uint16_t Enter = 0x1C0D;
constexpr uint16_t Backspace = 0x0E08;
// Two keys the editor gives no meaning, as the BIOS reports them.
constexpr uint16_t Escape = 0x011B;
constexpr uint16_t Tab = 0x0F09;
// Ctrl-R, which only the keys --more-keys adds compare (morekeys/).
constexpr uint16_t CtrlR = 0x1312;
// What the terminal's key decoder gives for every keystroke the editor
// compares with nothing (console/keys.h); no BIOS key has this code.
constexpr uint16_t Other = 0xFFFF;
// Ctrl-L as the terminal's key decoder gives it: not a key of the program.
// The terminal back end draws the whole screen again for it, as other
// full-screen programs do, and hands no key on, so that it changes nothing
// wherever a key is read; no BIOS key has this code.
constexpr uint16_t Redraw = 0xFFFE;
constexpr uint16_t P = 0x1950;
constexpr uint16_t p = 0x1970;
constexpr uint16_t Q = 0x1051;
constexpr uint16_t q = 0x1071;
constexpr uint16_t Y = 0x1559;
constexpr uint16_t y = 0x1579;
constexpr uint16_t N = 0x314E;
constexpr uint16_t n = 0x316E;
// Digits 0..9 on the main row and on the keypad with Num Lock on.
constexpr uint16_t Digit[10] = {0x0B30, 0x0231, 0x0332, 0x0433, 0x0534,
                                0x0635, 0x0736, 0x0837, 0x0938, 0x0A39};
constexpr uint16_t KeypadDigit[10] = {0x5230, 0x4F31, 0x5032, 0x5133, 0x4B34,
                                      0x4C35, 0x4D36, 0x4737, 0x4838, 0x4939};

// The digit a key code types (main row or keypad), or -1.
int digitOf(uint16_t code);
// The key code a US keyboard gives for a printable ASCII character, with its
// scan code (so 'Q' is 0x1051), or 0 when the character has none.
uint16_t fromAscii(unsigned char c);
}  // namespace key

// Console colours 0..15 in their console order.
namespace colour {
constexpr int Black = 0, Blue = 1, Green = 2, Cyan = 3, Red = 4, Magenta = 5,
              Brown = 6, LightGrey = 7, DarkGrey = 8, LightBlue = 9,
              LightGreen = 10, LightCyan = 11, LightRed = 12, LightMagenta = 13,
              Yellow = 14, White = 15;
}

struct Cell {
  uint8_t ch = ' ';
  uint8_t fg = colour::LightGrey;
  uint8_t bg = colour::Black;
  bool operator==(const Cell&) const = default;
};

class Console;

// What the user sees and types. The console tells the back end when the grid
// should be on screen (before every wait, before every sleep, at the end).
class Backend {
 public:
  virtual ~Backend() = default;
  // Show the grid as it is now.
  virtual void present(const Console& console) = 0;
  // True when a key is waiting; never blocks. May end the program by
  // throwing ProgramExit, like waitForKey.
  virtual bool keyWaiting() = 0;
  // Shows the grid, then sleeps until a key waits (at once when one does).
  // The back end ends the program here (throws ProgramExit) when it has
  // been asked to stop.
  virtual void waitForKey(const Console& console) = 0;
  // Removes and returns the waiting key; only called when one waits.
  virtual uint16_t takeKey() = 0;
  virtual void toneOn(int hz) = 0;
  virtual void toneOff() = 0;
  virtual void bell() = 0;
  virtual void sleepMs(int ms) = 0;
};

// Thrown by Console::exit; the run that catches it ends with this status.
struct ProgramExit {
  int status;
};

class Console {
 public:
  explicit Console(Backend& backend) : backend_(backend) {}

  // --- The operations the program uses ---
  void clrscr();
  void gotoxy(int x, int y);
  int wherex() const { return x_; }
  int wherey() const { return y_; }
  void textcolor(int c) { fg_ = static_cast<uint8_t>(c & 15); }
  void textbackground(int c) { bg_ = static_cast<uint8_t>(c & 7); }
  void normvideo();
  // Formatted output at the cursor: "\r", "\n" and "\a" are controls, every
  // other byte (a zero byte included) is drawn as a glyph.
  void cprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // One byte drawn as its glyph, never as a control character: the way every
  // byte that comes from a save reaches the screen.
  void putglyph(uint8_t b);
  // Standard output. "\a" sounds the bell; everything else is kept and
  // appears on the real standard output when the program ends.
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // 0 hides the cursor, 2 shows the normal one.
  void _setcursortype(int type) { cursorShown_ = type != 0; }
  // 1: non-zero when a key waits (a poll that finds none sleeps until one
  // comes, so key loops never spin). 0: removes the key and returns it.
  // The back end may end the program at either (ProgramExit), as the
  // terminal does once a stop signal has come (console/signals.h).
  int bioskey(int cmd);
  int getch() { return bioskey(0) & 0xFF; }
  void sound(int hz) { backend_.toneOn(hz); }
  void nosound() { backend_.toneOff(); }
  void delay(int ms);
  [[noreturn]] void exit(int status);

  // --- For the back ends and the tests ---
  const Cell& cell(int x, int y) const { return grid_[y - 1][x - 1]; }
  // The characters of row y, columns from..to, as code page 437 bytes.
  std::string text(int y, int from = 1, int to = kColumns) const;
  bool cursorShown() const { return cursorShown_; }
  int foreground() const { return fg_; }
  int background() const { return bg_; }
  const std::string& standardOutput() const { return stdout_; }
  void present() { backend_.present(*this); }
  // Whether ending the program now loses nothing (no value changed), asked
  // by a back end that offers a way out, as the terminal's message for a
  // window too small does. Unset: something may be lost.
  std::function<bool()> nothingToLose;

 private:
  void put(uint8_t b);
  void lineFeed();
  void write(const char* text, int length);

  Backend& backend_;
  Cell grid_[kRows][kColumns];
  int x_ = 1, y_ = 1;
  uint8_t fg_ = colour::LightGrey, bg_ = colour::Black;
  bool cursorShown_ = true;
  std::string stdout_;
};

}  // namespace qm
