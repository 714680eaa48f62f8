// The terminal back end, on ncursesw.
//
// Choices made here:
// - A terminal that cannot show the screen (TERM unset, a type without a
//   terminfo entry, or one without cursor addressing or a way to clear the
//   screen, as TERM=dumb) is refused before anything is drawn or opened:
//   one line on standard error, exit status kCannotStart (2), so that a
//   script tells it from the editor's own end (always 1).
// - Input does not go through curses: the bytes of fd 0 are read as they come
//   (after poll() says there are some) and turned into BIOS key codes by the
//   KeyDecoder (console/keys.h; docs/ARCHITECTURE.md says why). Nothing ever
//   polls on a timer: the process sleeps in poll() on the terminal and a
//   self-pipe that the signal handlers write to. The only timed wait is the
//   one that tells a lone Escape from the start of an escape sequence, and
//   only while such bytes are pending.
// - cbreak mode with the terminal's interrupt and quit characters switched
//   off, so Ctrl-C and Ctrl-\ are keys like any other (a keystroke must
//   never throw a session's edits away), while Ctrl-Z still suspends; XON/XOFF
//   flow control is switched off so Ctrl-S cannot freeze the screen.
// - SIGINT, SIGTERM, SIGHUP and SIGQUIT sent to the program (noted by
//   console/signals.h), and the end of input, end the program the way
//   declining to save does: the next time the program polls or waits for a
//   key (or at once, when it is waiting) ProgramExit{1} is thrown from
//   keyWaiting or waitForKey. Sleeps never throw, so a save-back in
//   progress, which never waits for a key, is always completed first.
// - SIGTSTP (Ctrl-Z) leaves curses mode, stops, and on SIGCONT the whole
//   screen is drawn again.
// - present() draws only the cells that changed since the last time (a
//   shadow copy of the grid), and refresh() sends only what changed on the
//   terminal.
// - On 24 rows, the 80 x 24 most terminals open at, the grid is shown one
//   row short: rows 1 to 24, or rows 2 to 25 while row 25 holds something
//   (console/viewport.h, shownTop). Every key works as on 25 rows.
// - Smaller than 80 x 24, a message naming both sizes replaces the grid and
//   says how to go on and how to leave: Q ends the program there while
//   nothing would be lost (Console::nothingToLose), as a stop signal does;
//   with values changed, no key does. Other keys typed while it shows are
//   dropped (they would act on a screen the user cannot see), keys that came
//   before it are kept. Once the window is large enough the grid is drawn
//   again in full.
// - The terminal has no speaker: tones become bells (console/speaker.h).
// - On 8-colour terminals the bright colours are bold, except dark grey
//   (colour 8), which bold black would leave black on black: it is light
//   grey made dim where the terminal has a dim attribute, else light grey.
// - At the end curses mode is left (echo, line editing, cursor, colours and
//   the normal screen back). Terminals differ there: some honour the switch
//   to the alternate screen and bring back what was on the screen before,
//   others (GNU screen by default, tmux with alternate-screen off, xterm with
//   titeInhibit) leave the last frame where it is. So the program always
//   clears the normal screen and draws its last grid again from the top,
//   through terminfo, with the cursor below it; then its standard output
//   follows. A program ended by a signal or a closed terminal leaves the
//   screen clear, as declining to save does.
#include "console/terminal.h"

// Functions, not macros: curses would otherwise take names such as timeout.
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/signals.h"
#include "console/speaker.h"
#include "console/terminfo.h"
#include "console/viewport.h"
#include "console/wrap.h"

namespace qm {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// ---- Glyphs and colours -------------------------------------------------

// Console colour order to the curses (ANSI) order: blue and red, cyan and
// brown swap places.
constexpr short kCursesColour[8] = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                    COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                    COLOR_YELLOW, COLOR_WHITE};

enum class ColourMode { None, Eight, Sixteen };

// What each code page 437 byte is drawn as: its Unicode glyph in a UTF-8
// locale (when the C library says it is one column wide), its ASCII
// stand-in otherwise.
void makeGlyphs(bool utf8, wchar_t (&glyphs)[256]) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    wchar_t wc = static_cast<wchar_t>(cp437ToAscii(byte));
    if (utf8) {
      const auto u = static_cast<wchar_t>(cp437ToUnicode(byte));
      if (wcwidth(u) == 1) wc = u;
    }
    glyphs[b] = wc;
  }
}

bool blankCell(const Cell& c) {
  return (c.ch == ' ' || c.ch == 0 || c.ch == 255) && c.bg == colour::Black;
}

// A terminfo string without its padding ($<..>), which only old hardware
// terminals need.
std::string withoutPadding(const char* s) {
  std::string out;
  for (; *s; ++s) {
    if (s[0] == '$' && s[1] == '<') {
      const char* close = std::strchr(s, '>');
      if (close) {
        s = close;
        continue;
      }
    }
    out += *s;
  }
  return out;
}

bool present(const char* s) {
  return s != nullptr && s != reinterpret_cast<const char*>(-1);
}

// The terminfo capability `name` of the current terminal, "" when it has
// none.
std::string terminfoString(const char* name) {
  const char* s = tigetstr(name);
  return present(s) ? withoutPadding(s) : std::string();
}

// A parameterised capability with its parameters filled in, "" when the
// terminal has none.
std::string terminfoString(const char* name, int a, int b = 0) {
  const char* s = tigetstr(name);
  if (!present(s)) return {};
  const char* filled = tiparm(s, a, b);
  return filled ? withoutPadding(filled) : std::string();
}

// ---- The back end -------------------------------------------------------

// How a cell is drawn: curses colour numbers (foreground 0-15 on 16-colour
// terminals) and attributes.
struct Look {
  short fg = COLOR_WHITE, bg = COLOR_BLACK;
  attr_t attrs = A_NORMAL;
};

class TerminalBackend : public Backend {
 public:
  TerminalBackend(SCREEN* screen, bool utf8, int wakeFd)
      : utf8_(utf8), wakeFd_(wakeFd) {
    set_term(screen);
    cbreak();
    noecho();
    nonl();
    typeahead(-1);  // curses must never look at the input itself
    intrflush(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    termios t;
    if (tcgetattr(0, &t) == 0) {
      t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
      // Ctrl-C and Ctrl-\ reach the program as keys; Ctrl-Z still
      // suspends it.
      t.c_cc[VINTR] = _POSIX_VDISABLE;
      t.c_cc[VQUIT] = _POSIX_VDISABLE;
      tcsetattr(0, TCSANOW, &t);
      def_prog_mode();
    }
    if (has_colors() && start_color() == OK)
      mode_ = COLORS >= 16 ? ColourMode::Sixteen : ColourMode::Eight;
    for (auto& row : pairs_)
      for (short& p : row) p = -1;
    hasDim_ = !terminfoString("dim").empty();
    mark_ = inactiveMark(hasDim_, !terminfoString("smul").empty(),
                         !terminfoString("rev").empty());
    makeGlyphs(utf8_, glyphs_);
    // ncurses (6.4) flushes its output after every cursor movement until the
    // screen has once been left and resumed, which splits each frame into
    // dozens of small writes. Leaving and resuming at once, before anything
    // is drawn, makes every refresh one write.
    endwin();
    refresh();
    updateSize();
  }
  ~TerminalBackend() override { leave(); }
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  void present(const Console& console) override {
    shown_ = &console;
    if (!active_) return;
    if (tooSmall_) {
      if (mayLeave() != tooSmallLeave_) showTooSmall();
      return;
    }
    const int top = shownTop(console, lines_);
    if (top != top_) shadowValid_ = false;  // every row shows another
    top_ = top;
    for (int y = 0; y < kRows - top + 1 && y < lines_; ++y) {
      for (int x = 0; x < kColumns; ++x) {
        const Cell& c = console.cell(x + 1, y + top);
        if (shadowValid_ && shadow_[y][x] == c) continue;
        drawCell(x, y, c, inactiveUnitCell(console, x + 1, y + top));
        shadow_[y][x] = c;
      }
    }
    shadowValid_ = true;
    const int cursor = console.cursorShown() ? 1 : 0;
    if (cursor != cursorState_) {
      curs_set(cursor);
      cursorState_ = cursor;
    }
    move(std::max(console.wherey() - top, 0), console.wherex() - 1);
    refresh();
  }

  bool keyWaiting() override {
    stopIfAsked();
    if (!ready()) {
      pump(0);
      decoder_.expire(Clock::now());
      takeDecoded();
      stopIfAsked();
    }
    return ready();
  }

  void waitForKey(const Console& console) override {
    present(console);
    for (;;) {
      stopIfAsked();
      decoder_.expire(Clock::now());
      takeDecoded();
      if (ready()) return;
      pump(decoder_.msToWait(Clock::now()));
    }
  }

  uint16_t takeKey() override {
    if (keys_.empty()) return 0;
    const uint16_t code = keys_.front();
    keys_.pop_front();
    return code;
  }

  void toneOn(int) override {
    if (speaker_.toneOn(Clock::now())) beepNow();
  }

  void toneOff() override { speaker_.toneOff(Clock::now()); }

  void bell() override { beepNow(); }

  void sleepMs(int ms) override {
    const auto deadline = Clock::now() + milliseconds(ms);
    for (;;) {
      const auto now = Clock::now();
      if (now >= deadline) break;
      int wait = static_cast<int>(
          std::chrono::ceil<milliseconds>(deadline - now).count());
      const int escape = decoder_.msToWait(now);
      if (escape >= 0 && escape < wait) wait = escape;
      pump(wait);
      decoder_.expire(Clock::now());
      takeDecoded();
    }
  }

  // Leaves curses mode; the terminal is as it was found.
  void leave() {
    if (!active_) return;
    active_ = false;
    curs_set(1);
    endwin();
  }

  // Leaves curses mode and shows the program's last screen and its standard
  // output on the normal screen, the same on every terminal: a clear
  // screen, the last grid from the top (unless the program was stopped by
  // a signal or a closed terminal), the cursor below it.
  void finish(const Console& console) {
    leave();
    std::string out = terminfoString("sgr0") + terminfoString("clear");
    if (!interrupted_ && signals::stopSignal() == 0) out += lastScreen(console);
    out += console.standardOutput();
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
  }

 private:
  bool ready() const { return !tooSmall_ && !keys_.empty(); }

  // A stop signal or the end of input ends the program where it polls or
  // waits for a key.
  void stopIfAsked() {
    if (signals::stopSignal() != 0 || inputClosed_ || leaveAsked_) {
      interrupted_ = true;
      throw ProgramExit{1};
    }
  }

  void beepNow() {
    if (active_) beep();
  }

  // Nothing is lost by ending the program now; before the program has
  // drawn anything, nothing is open.
  bool mayLeave() const {
    if (shown_ == nullptr) return true;
    return shown_->nothingToLose && shown_->nothingToLose();
  }

  Look lookOf(const Cell& c, bool inactiveUnit) const {
    Look look;
    const bool bright = c.fg >= 8;
    switch (mode_) {
      case ColourMode::Sixteen:
        look.fg =
            static_cast<short>(kCursesColour[c.fg & 7] + (bright ? 8 : 0));
        look.bg = kCursesColour[c.bg & 7];
        break;
      case ColourMode::Eight:
        look.fg = kCursesColour[c.fg & 7];
        look.bg = kCursesColour[c.bg & 7];
        if (c.fg == colour::DarkGrey) {
          // Bold black stays black on most terminals.
          look.fg = COLOR_WHITE;
          if (hasDim_) look.attrs |= A_DIM;
        } else if (bright) {
          look.attrs |= A_BOLD;
        }
        break;
      case ColourMode::None:
        // Something legible without colour: coloured backgrounds (the
        // marker's row, the edit and help windows, the legend) in reverse,
        // bright text in bold, but inactive units (whose light red would be
        // bold like the active ones) in a mark of their own.
        if (c.bg != colour::Black) look.attrs |= A_REVERSE;
        if (inactiveUnit && mark_ != Mark::None)
          look.attrs |= kMarkAttribute[static_cast<int>(mark_)];
        else if (bright)
          look.attrs |= A_BOLD;
        break;
    }
    return look;
  }

  void drawCell(int x, int y, const Cell& c, bool inactiveUnit) {
    const Look look = lookOf(c, inactiveUnit);
    const short pair =
        mode_ == ColourMode::None ? 0 : pairFor(look.fg, look.bg);
    const wchar_t text[2] = {glyphs_[c.ch], L'\0'};
    cchar_t cc;
    setcchar(&cc, text, look.attrs, pair, nullptr);
    mvadd_wch(y, x, &cc);
  }

  // Colour pairs are made as the combinations are first needed.
  short pairFor(int fg, int bg) {
    short& p = pairs_[fg][bg];
    if (p < 0) {
      p = 0;  // out of pairs: the terminal's own colours
      if (nextPair_ < COLOR_PAIRS &&
          init_pair(nextPair_, static_cast<short>(fg),
                    static_cast<short>(bg)) == OK)
        p = nextPair_++;
    }
    return p;
  }

  // The terminfo strings that give a cell its look on the normal screen,
  // after curses has gone: the attributes reset, then set as curses set
  // them.
  std::string lookString(const Look& look) const {
    std::string s = terminfoString("sgr0");
    if (look.attrs & A_BOLD) s += terminfoString("bold");
    if (look.attrs & A_DIM) s += terminfoString("dim");
    if (look.attrs & A_UNDERLINE) s += terminfoString("smul");
    if (look.attrs & A_REVERSE) s += terminfoString("rev");
    if (mode_ == ColourMode::None) return s;
    if (!terminfoString("setaf", 0).empty()) {
      s += terminfoString("setaf", look.fg) + terminfoString("setab", look.bg);
    } else {
      // setf and setb number the colours in the console's order.
      s += terminfoString("setf", kCursesColour[look.fg & 7] + (look.fg & 8)) +
           terminfoString("setb", kCursesColour[look.bg & 7]);
    }
    return s;
  }

  // The cursor to column 1 of row y (0-based): addressed while the row is
  // on the screen, by a new line below it.
  std::string toRow(int y) const {
    if (y < lines_) return terminfoString("cup", y, 0);
    return "\n";
  }

  // The grid, drawn from the top of a clear screen: rows 1 to the last one
  // with something on it (or the row above the cursor, if that is further
  // down), all 80 cells of each, so that the block looks as it did while
  // the program ran, whatever the terminal's own background; then the
  // cursor goes to column 1 of the row after. A blank grid leaves the
  // cursor at the top.
  std::string lastScreen(const Console& console) const {
    int last = 0;
    for (int y = 1; y <= kRows; ++y)
      for (int x = 1; x <= kColumns; ++x)
        if (!blankCell(console.cell(x, y))) last = y;
    if (last == 0) return {};
    if (console.wherey() - 1 > last) last = console.wherey() - 1;
    std::string out;
    for (int y = 1; y <= last; ++y) {
      out += toRow(y - 1);
      std::string current;
      for (int x = 1; x <= kColumns; ++x) {
        const Cell& c = console.cell(x, y);
        const std::string want =
            lookString(lookOf(c, inactiveUnitCell(console, x, y)));
        if (want != current) {
          out += want;
          current = want;
        }
        const wchar_t g = glyphs_[c.ch];
        if (utf8_)
          appendUtf8(out, static_cast<char32_t>(g));
        else
          out += static_cast<char>(g);
      }
      out += terminfoString("sgr0");
    }
    return out + toRow(last);
  }

  void takeDecoded() {
    uint16_t code;
    while (decoder_.next(code)) {
      if (!tooSmall_)
        keys_.push_back(code);
      else if (leavesWhenTooSmall(code, mayLeave()))
        leaveAsked_ = true;  // ends the program where it next waits
    }
  }

  // Sleeps up to timeoutMs (-1: without limit) until input or a signal
  // comes, then takes in the input and handles the signals.
  void pump(int timeoutMs) {
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {0, POLLIN, 0}};
    const nfds_t count = inputClosed_ ? 1 : 2;
    const int r = poll(fds, count, timeoutMs);
    if (r < 0 && errno != EINTR) inputClosed_ = true;  // rather than spin
    if (r > 0) {
      if (fds[0].revents & POLLIN) {
        char buf[64];
        while (read(wakeFd_, buf, sizeof buf) > 0) {
        }
      }
      if (count == 2 && fds[1].revents != 0) readInput();
    }
    bool redraw = signals::takeSuspend() && suspend();
    if (signals::takeRedraw()) redraw = true;
    if (redraw) updateSize();
  }

  void readInput() {
    uint8_t buf[4096];
    const ssize_t n = read(0, buf, sizeof buf);
    if (n > 0) {
      decoder_.feed(buf, static_cast<size_t>(n), Clock::now());
      takeDecoded();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      inputClosed_ = true;  // the terminal has gone
    }
  }

  // Ctrl-Z: the terminal back as it was found while stopped; true when it
  // was, and everything is to be drawn again.
  bool suspend() {
    if (!active_) return false;
    endwin();
    struct sigaction dfl {
    }, old{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &old);
    raise(SIGTSTP);  // stopped here until SIGCONT
    sigaction(SIGTSTP, &old, nullptr);
    return true;
  }

  // Takes the window size from the terminal and draws everything again:
  // the grid, or the message when the window is too small for it.
  void updateSize() {
    if (!active_) return;
    winsize ws{};
    if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
      resizeterm(ws.ws_row, ws.ws_col);
    const int width = getmaxx(stdscr), height = getmaxy(stdscr);
    lines_ = height;
    tooSmall_ = !fitsGrid(width, height);
    clear();  // the next refresh repaints the whole terminal
    shadowValid_ = false;
    cursorState_ = -1;
    if (tooSmall_) {
      showTooSmall();
    } else if (shown_ != nullptr) {
      present(*shown_);
    } else {
      refresh();
    }
  }

  void showTooSmall() {
    const int width = getmaxx(stdscr), height = getmaxy(stdscr);
    tooSmallLeave_ = mayLeave();
    const std::string message = tooSmallMessage(width, height, tooSmallLeave_);
    // Word-wrapped to the width there is.
    erase();
    const std::vector<std::string> rows = wrapText({message}, width, height);
    for (size_t y = 0; y < rows.size(); ++y)
      mvaddnstr(static_cast<int>(y), 0, rows[y].c_str(), width);
    curs_set(0);
    cursorState_ = 0;
    refresh();
  }

  const bool utf8_;
  const int wakeFd_;
  bool active_ = true;
  ColourMode mode_ = ColourMode::None;
  bool hasDim_ = false;
  Mark mark_ = Mark::None;  // without colours: how inactive units show
  // The curses attribute of each Mark.
  static constexpr attr_t kMarkAttribute[4] = {A_NORMAL, A_DIM, A_UNDERLINE,
                                               A_REVERSE};
  int lines_ = kRows;  // the terminal's height
  wchar_t glyphs_[256] = {};

  KeyDecoder decoder_;
  std::deque<uint16_t> keys_;
  bool inputClosed_ = false;
  bool interrupted_ = false;  // ended by a signal or the end of input

  const Console* shown_ = nullptr;
  Cell shadow_[kRows][kColumns];
  bool shadowValid_ = false;
  int cursorState_ = -1;
  bool tooSmall_ = false;
  bool tooSmallLeave_ = false;  // the message drawn offers Q
  bool leaveAsked_ = false;     // Q typed at it
  int top_ = 1;                 // the grid row on the terminal's top row
  short pairs_[16][8];
  short nextPair_ = 1;

  ToneBells speaker_;
};

}  // namespace

int runOnTerminal(const std::function<int(Console&)>& program) {
  std::setlocale(LC_ALL, "");
  if (!isatty(0) || !isatty(1)) {
    std::fprintf(stderr,
                 "quartermaster: standard input and output must be a "
                 "terminal\n");
    return kCannotStart;
  }
  const std::string problem = terminalProblem();
  if (!problem.empty()) {
    std::fprintf(stderr, "quartermaster: %s\n", problem.c_str());
    return kCannotStart;
  }
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  // Installed before curses starts, so curses keeps its own handlers out.
  SignalHandlers signals;
  if (!signals.ok()) {
    std::fprintf(stderr, "quartermaster: %s\n", std::strerror(errno));
    return kCannotStart;
  }
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "quartermaster: cannot use the terminal type \"%s\"\n",
                 term ? term : "");
    return kCannotStart;
  }
  int status = 1;
  {
    TerminalBackend backend(screen, utf8, signals.wakeFd());
    Console console(backend);
    try {
      status = program(console);
    } catch (const ProgramExit& e) {
      status = e.status;
    } catch (...) {
      backend.leave();  // the terminal is put back whatever went wrong
      throw;
    }
    backend.finish(console);
  }
  delscreen(screen);
  return status;
}

}  // namespace qm
