// The console back end on Windows: the same program on the Windows console,
// drawn by our screen writer (console/writer.h) with the console's built-in
// profile (consoleprofile.h, loaded by terminfo_windows.cpp), as the
// terminal back end draws on a terminal.
//
// Choices made here, where they differ from the terminal's
// (terminal_posix.cpp):
// - The console must understand the writer's escape sequences: virtual
//   terminal processing is switched on, and where it cannot be (consoles
//   before Windows 10 1607) the program says so in one line and ends with
//   kCannotStart before anything is drawn. A line feed that only moves down
//   and writing the last column without moving on (DISABLE_NEWLINE_AUTO_
//   RETURN) are asked for too; without them the writer never writes the
//   bottom right cell.
// - Keys come as the console's key events (ReadConsoleInputW), made into
//   the terminal decoder's key codes by ConsoleKeys (console/consolekeys.h).
//   Input is read without processed input, so Ctrl-C is a key; Ctrl-Break,
//   which the console always reports to the control handler, is a key too.
//   The back end sleeps in WaitForMultipleObjects on the console's input and
//   the control handler's event: no key loop spins.
// - A new window size comes as an input event: the grid, or the message
//   for a window too small, is drawn again in full.
// - A closed window, a logoff or a shutdown (console/signals_windows.cpp)
//   end the program where it next polls or waits for a key, as a hang-up
//   does on a terminal; a save-back in progress is finished first.
// - Tones: a tone sounds with Beep() for as long as the program waits with
//   it on, at its frequency. Under wine, whose Beep only rings the bell,
//   tones become bells as on a terminal (console/speaker.h).
// - The glyphs are written as UTF-16 (WriteConsoleW), so whatever the
//   console's code page is, it stays as it was found.
// - A console can take the virtual terminal mode and still not act on the
//   escape sequences: wine's console writes their bytes into its cells as
//   characters (and shows those on its own terminal with motions of its
//   own, so the screen comes out torn). A hidden screen buffer is asked
//   first whether a cursor motion moves its cursor; where it does not, the
//   writer's bytes go to a CellScreen (console/cellscreen.h) instead, and
//   the cells they change are written with WriteConsoleOutputW, the cursor
//   placed and shown with the console's own calls, the bell rung with
//   Beep. Without an alternate screen there, the program draws on the one
//   screen buffer, as on a terminal without one.
// - At the end the console is given back as it was found: its input and
//   output modes and its cursor, the normal screen, and the last grid drawn
//   again from the top with the program's standard output below.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "console/cellscreen.h"
#include "console/consolekeys.h"
#include "console/screenbackend.h"
#include "console/signals.h"
#include "console/signals_windows.h"
#include "console/speaker.h"
#include "console/terminal.h"
#include "console/terminfo.h"
#include "console/viewport.h"
#include "console/writer.h"
#include "text/utf16_windows.h"

namespace qm {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Wine's Beep writes a bell and returns at once; it has no speaker.
bool underWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr &&
         GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Whether the console acts on the escape sequences it is given: a cursor
// motion written to a screen buffer of its own, never shown, moves that
// buffer's cursor there, and is written as four characters where the
// console only takes the mode.
bool actsOnEscapes() {
  HANDLE probe = CreateConsoleScreenBuffer(
      GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
      CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return true;
  bool acts = true;
  CONSOLE_SCREEN_BUFFER_INFO info;
  DWORD n = 0;
  if (SetConsoleMode(probe, ENABLE_PROCESSED_OUTPUT |
                                ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
      WriteConsoleW(probe, L"\x1b[5C", 4, &n, nullptr) &&
      GetConsoleScreenBufferInfo(probe, &info))
    acts = info.dwCursorPosition.X == 5;
  CloseHandle(probe);
  return acts;
}

// The console's input and output, and the modes the program found them in
// (given back when it leaves).
struct FoundConsole {
  HANDLE in = nullptr, out = nullptr;
  DWORD inMode = 0, outMode = 0;
};

class ConsoleBackend final : public ScreenBackend {
 public:
  ConsoleBackend(const TermCaps& caps, const FoundConsole& console,
                 bool lineFeedDown, bool byCells)
      : ScreenBackend(caps, true),
        in_(console.in),
        out_(console.out),
        foundIn_(console.inMode),
        foundOut_(console.outMode),
        beeps_(!underWine()) {
    cursorKnown_ = GetConsoleCursorInfo(out_, &foundCursor_) != 0;
    if (byCells) {
      CONSOLE_SCREEN_BUFFER_INFO info;
      WORD found = 0x07;
      if (GetConsoleScreenBufferInfo(out_, &info)) found = info.wAttributes;
      cells_.emplace(kColumns, kRows, found & 0x0F, (found >> 4) & 0x0F);
    }
    writer_.setLineFeedMovesDown(lineFeedDown);
    takeScreen();
    updateSize();
  }
  ~ConsoleBackend() override { leave(); }
  ConsoleBackend(const ConsoleBackend&) = delete;
  ConsoleBackend& operator=(const ConsoleBackend&) = delete;

  void toneOn(int hz) override {
    if (beeps_) {
      tone_ = hz;
      return;
    }
    if (speaker_.toneOn(Clock::now())) beepNow();
  }

  void toneOff() override {
    tone_ = 0;
    speaker_.toneOff(Clock::now());
  }

  void sleepMs(int ms) override {
    const auto deadline = Clock::now() + milliseconds(ms);
    // Beep sounds the tone and returns when it has sounded; the rest of
    // the time, if any, is slept as without a tone.
    if (tone_ >= 37 && tone_ <= 32767 && active_ && ms > 0 &&
        !Beep(static_cast<DWORD>(tone_), static_cast<DWORD>(ms))) {
      beeps_ = false;  // no sound device: bells from now on
      if (speaker_.toneOn(Clock::now())) beepNow();
    }
    for (;;) {
      const auto now = Clock::now();
      if (now >= deadline) break;
      pump(static_cast<DWORD>(
          std::chrono::ceil<milliseconds>(deadline - now).count()));
    }
  }

  // Escape and Ctrl-R with codes of their own (runOnTerminal's moreKeys).
  void giveMoreKeys(bool on) { decoder_.moreKeys = on; }

  // Gives the console back as it was found.
  void leave() override {
    if (!active_) return;
    active_ = false;
    writer_.leave();
    flush();
    restoreModes();
  }

  // As the terminal back end's finish: the last grid from the top of the
  // cleared normal screen, unless a stop ended the program, then its
  // standard output; written while the console still takes the escape
  // sequences, and then the modes put back.
  void finish(const Console& console) override {
    if (!active_) return;
    active_ = false;
    writer_.leave();
    writer_.clearForExit();
    if (!interrupted_ && signals::stopSignal() == 0)
      writer_.lastScreen(console);
    send(writer_.take() + console.standardOutput());
    restoreModes();
  }

 private:
  void restoreModes() {
    SetConsoleMode(in_, foundIn_);
    SetConsoleMode(out_, foundOut_);
    if (cursorKnown_) SetConsoleCursorInfo(out_, &foundCursor_);
  }

  void send(const std::string& bytes) override {
    if (cells_) {
      cells_->write(bytes);
      drawCells();
      return;
    }
    const std::wstring text = wide(bytes);
    size_t done = 0;
    while (done < text.size()) {
      DWORD n = 0;
      const DWORD want =
          static_cast<DWORD>(std::min<size_t>(text.size() - done, 16384));
      if (!WriteConsoleW(out_, text.data() + done, want, &n, nullptr) || n == 0)
        return;  // the console has gone; input sees it end
      done += n;
    }
  }

  // The cells the last bytes changed, into the console's window, then the
  // cursor and the bells.
  void drawCells() {
    CellScreen& screen = *cells_;
    const CellScreen::Rect r = screen.takeChanged();
    if (!r.empty()) {
      const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
      std::vector<CHAR_INFO> block(static_cast<size_t>(w) * h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const CellScreen::Cell& c = screen.at(r.left + x, r.top + y);
          CHAR_INFO& out = block[static_cast<size_t>(y) * w + x];
          out.Char.UnicodeChar = static_cast<WCHAR>(c.ch);
          out.Attributes = static_cast<WORD>(c.fg | c.bg << 4);
        }
      SMALL_RECT region{static_cast<SHORT>(left_ + r.left),
                        static_cast<SHORT>(top_ + r.top),
                        static_cast<SHORT>(left_ + r.right),
                        static_cast<SHORT>(top_ + r.bottom)};
      WriteConsoleOutputW(out_, block.data(),
                          COORD{static_cast<SHORT>(w), static_cast<SHORT>(h)},
                          COORD{0, 0}, &region);
    }
    SetConsoleCursorPosition(
        out_, COORD{static_cast<SHORT>(left_ + screen.cursorX()),
                    static_cast<SHORT>(top_ + screen.cursorY())});
    if (screen.cursorVisible() != cellCursorShown_) {
      cellCursorShown_ = screen.cursorVisible();
      CONSOLE_CURSOR_INFO cursor{cursorKnown_ ? foundCursor_.dwSize : 25,
                                 cellCursorShown_ ? TRUE : FALSE};
      SetConsoleCursorInfo(out_, &cursor);
    }
    for (int n = screen.takeBells(); n > 0; --n) Beep(750, 100);
  }

  void takeInput(int waitMs) override {
    pump(waitMs < 0 ? INFINITE : static_cast<DWORD>(waitMs));
  }

  // Key events as they come, window sizes, no Ctrl-C processing, no line
  // editing or echo; on output, the escape sequences. The input is asked
  // for once before anything is drawn: wine's console on a terminal starts
  // taking the terminal's input (raw, without its echo) at the first such
  // call, and until it has, a key typed is echoed onto the screen by the
  // terminal.
  void takeScreen() {
    SetConsoleMode(in_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
                            (foundIn_ & ENABLE_QUICK_EDIT_MODE));
    DWORD waiting = 0;
    GetNumberOfConsoleInputEvents(in_, &waiting);
    writer_.enter();
  }

  // Sleeps up to timeoutMs (INFINITE: without limit) until input or the
  // control handler's event comes, then takes in the input.
  void pump(DWORD timeoutMs) {
    HANDLE waits[2] = {static_cast<HANDLE>(signals::wakeEvent()), in_};
    const DWORD count = inputClosed_ ? 1 : 2;
    const DWORD r = WaitForMultipleObjects(count, waits, FALSE, timeoutMs);
    if (r == WAIT_FAILED) inputClosed_ = true;  // rather than spin
    for (int n = signals::takeBreaks(); n > 0; --n) take(key::Other);
    if (!inputClosed_) readInput();
    if (resized_) {
      resized_ = false;
      updateSize();
    }
  }

  void readInput() {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(in_, &waiting)) {
      inputClosed_ = true;
      return;
    }
    while (waiting > 0) {
      INPUT_RECORD records[64];
      DWORD got = 0;
      if (!ReadConsoleInputW(in_, records, 64, &got) || got == 0) {
        inputClosed_ = true;
        return;
      }
      std::vector<uint16_t> codes;
      for (DWORD i = 0; i < got; ++i) {
        const INPUT_RECORD& r = records[i];
        if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) {
          resized_ = true;
        } else if (r.EventType == KEY_EVENT) {
          const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
          ConsoleKeyEvent e;
          e.down = k.bKeyDown != 0;
          e.repeat = k.wRepeatCount;
          e.virtualKey = k.wVirtualKeyCode;
          e.character = static_cast<char16_t>(k.uChar.UnicodeChar);
          e.modifiers = k.dwControlKeyState;
          e.scanCode = k.wVirtualScanCode;
          decoder_.take(e, codes);
        }
      }
      for (uint16_t code : codes) take(code);
      if (!GetNumberOfConsoleInputEvents(in_, &waiting)) waiting = 0;
    }
  }

  // Takes the window's size and draws everything again.
  void updateSize() {
    if (!active_) return;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(out_, &info)) {
      const int w = info.srWindow.Right - info.srWindow.Left + 1;
      const int h = info.srWindow.Bottom - info.srWindow.Top + 1;
      if (w > 0 && h > 0) {
        width_ = w;
        height_ = h;
        left_ = info.srWindow.Left;
        top_ = info.srWindow.Top;
      }
    }
    if (cells_) cells_->resize(width_, height_);
    resized(width_, height_);
  }

  HANDLE in_, out_;
  DWORD foundIn_, foundOut_;  // the modes the program found
  CONSOLE_CURSOR_INFO foundCursor_{};
  bool cursorKnown_ = false;
  int left_ = 0, top_ = 0;  // the window's place in the screen buffer
  // Drawn cell by cell (the console does not act on escape sequences).
  std::optional<CellScreen> cells_;
  bool cellCursorShown_ = true;

  ConsoleKeys decoder_;
  bool resized_ = false;

  bool beeps_;    // tones with Beep()
  int tone_ = 0;  // the tone on, in Hz; 0: silence
};

// The console window was made for this program alone (it was started from
// Explorer, not from a console already open): Windows closes it when the
// program ends, and the last screen with it. A console on a terminal
// (wine's on a Unix terminal, whose window is never shown) stays.
bool windowOfItsOwn() {
  DWORD ids[2];
  if (GetConsoleProcessList(ids, 2) != 1) return false;
  HWND window = GetConsoleWindow();
  return window != nullptr && IsWindowVisible(window) != 0;
}

// Keeps such a window, and the last screen in it, until a key is pressed.
// Keys typed before the question are not its answer.
void holdWindow(HANDLE in, HANDLE out) {
  static constexpr wchar_t kAsk[] = L"\r\nPress any key to close this window.";
  DWORD n = 0;
  WriteConsoleW(out, kAsk, static_cast<DWORD>(std::size(kAsk) - 1), &n,
                nullptr);
  DWORD found = 0;
  const bool modeKnown = GetConsoleMode(in, &found) != 0;
  SetConsoleMode(in, ENABLE_EXTENDED_FLAGS);
  FlushConsoleInputBuffer(in);
  for (;;) {
    INPUT_RECORD r;
    DWORD got = 0;
    if (!ReadConsoleInputW(in, &r, 1, &got) || got == 0) break;
    if (r.EventType != KEY_EVENT || !r.Event.KeyEvent.bKeyDown) continue;
    const WORD vk = r.Event.KeyEvent.wVirtualKeyCode;
    if (vk != VK_SHIFT && vk != VK_CONTROL && vk != VK_MENU) break;
  }
  if (modeKnown) SetConsoleMode(in, found);
}

int runOn(const FoundConsole& found,
          const std::function<int(Console&)>& program, bool moreKeys) {
  HANDLE out = found.out;
  const DWORD outMode = found.outMode;
  const DWORD vt =
      outMode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
  bool plainLineFeed = true;
  if (!SetConsoleMode(out, vt | DISABLE_NEWLINE_AUTO_RETURN)) {
    plainLineFeed = false;
    if (!SetConsoleMode(out, vt)) {
      std::fprintf(stderr,
                   "quartermaster: this console cannot show the editor (it "
                   "has no virtual terminal processing); run it on Windows "
                   "10 or later, or in Windows Terminal\n");
      return kCannotStart;
    }
  }
  TermCaps caps;
  const std::string problem = loadTerminal(caps);
  // Without the delayed move on, writing the last column moves on at once.
  caps.xenl = plainLineFeed;
  const bool byCells = !actsOnEscapes();
  if (byCells) {
    caps = cellScreenCaps(caps);
    plainLineFeed = false;
    SetConsoleMode(out, outMode | ENABLE_PROCESSED_OUTPUT);
  }
  SignalHandlers signals;
  if (!problem.empty() || !signals.ok()) {
    SetConsoleMode(out, outMode);
    std::fprintf(stderr, "quartermaster: %s\n",
                 problem.empty() ? "the console's control handler cannot be "
                                   "installed"
                                 : problem.c_str());
    return kCannotStart;
  }
  ConsoleBackend backend(caps, found, plainLineFeed, byCells);
  backend.giveMoreKeys(moreKeys);
  return runProgram(backend, program);
}

}  // namespace

int runOnTerminal(const std::function<int(Console&)>& program, bool moreKeys) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  FoundConsole found{in, out};
  if (!GetConsoleMode(in, &found.inMode) ||
      !GetConsoleMode(out, &found.outMode)) {
    std::fprintf(stderr,
                 "quartermaster: standard input and output must be a "
                 "console window\n");
    return kCannotStart;
  }
  const bool hold = windowOfItsOwn();
  const int status = runOn(found, program, moreKeys);
  // A closed window, a logoff or a shutdown: the window is going anyway.
  if (hold && signals::stopSignal() == 0) holdWindow(in, out);
  return status;
}

void holdOwnWindow() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (windowOfItsOwn() && GetConsoleMode(in, &mode) &&
      GetConsoleMode(out, &mode))
    holdWindow(in, out);
}

}  // namespace qm
