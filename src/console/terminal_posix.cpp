// The terminal back end: terminfo and our own screen writer
// (console/writer.h); no curses.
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
// - Character-at-a-time input without echo, with the terminal's interrupt
//   and quit characters switched off, so Ctrl-C and Ctrl-\ are keys like any
//   other (a keystroke must never throw a session's edits away), while Ctrl-Z
//   still suspends; XON/XOFF flow control is switched off so Ctrl-S cannot
//   freeze the screen.
// - SIGINT, SIGTERM, SIGHUP and SIGQUIT sent to the program (noted by
//   console/signals.h), and the end of input, end the program the way
//   declining to save does: the next time the program polls or waits for a
//   key (or at once, when it is waiting) ProgramExit{1} is thrown from
//   keyWaiting or waitForKey. Sleeps never throw, so a save-back in
//   progress, which never waits for a key, is always completed first.
// - SIGTSTP (Ctrl-Z) gives the screen back, stops, and on SIGCONT the whole
//   screen is drawn again.
// - Ctrl-L draws the whole screen again, from a cleared terminal, wherever
//   the program reads keys (the menu, the roster, the editors, the
//   dialogs, the message of a window too small), as other full-screen
//   programs do: what another program wrote to the terminal (a background
//   job, a message to all users) is gone. It reaches no key loop, so it
//   changes nothing else and never chirps. The window's size is read
//   again with it.
// - present() hands the grid to the screen writer, which sends only the
//   cells the terminal does not show yet, as one write.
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
//   On the Linux console bold black is dark grey, and is used.
// - At the end the screen is given back (echo, line editing, cursor,
//   attributes and the normal screen as they were). Terminals differ there:
//   some honour the switch to the alternate screen and bring back what was on
//   the screen before, others (GNU screen by default, tmux with
//   alternate-screen off, xterm with titeInhibit) leave the last frame where it
//   is. So the program always clears the normal screen and draws its last grid
//   again from the top, through terminfo, with the cursor below it; then its
//   standard output follows. A program ended by a signal or a closed terminal
//   leaves the screen clear, as declining to save does.
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/screenbackend.h"
#include "console/signals.h"
#include "console/speaker.h"
#include "console/terminal.h"
#include "console/terminfo.h"
#include "console/viewport.h"
#include "console/writer.h"

namespace qm {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Sends bytes to the terminal, all of them unless it has gone. The screen
// writer takes what it built as shown, so nothing may be dropped: a
// terminal left non-blocking (O_NONBLOCK, by an earlier program on a shared
// terminal) that cannot take more now is waited for in poll() until it can,
// and a write cut short goes on with the rest.
void writeAll(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(1, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd out{1, POLLOUT, 0};
      int r;
      do {
        r = poll(&out, 1, -1);
      } while (r < 0 && errno == EINTR);
      if (r > 0 && (out.revents & POLLOUT) != 0) continue;
    }
    return;  // the terminal has gone; input sees it end
  }
}

class TerminalBackend final : public ScreenBackend {
 public:
  TerminalBackend(const TermCaps& caps, bool utf8, int wakeFd)
      : ScreenBackend(caps, utf8),
        wakeFd_(wakeFd),
        entryLines_(caps.entryLines),
        entryColumns_(caps.entryColumns) {
    haveModes_ = tcgetattr(0, &found_) == 0;
    takeScreen();
    updateSize();
  }
  ~TerminalBackend() override { leave(); }
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  void toneOn(int) override {
    if (speaker_.toneOn(Clock::now())) beepNow();
  }

  void toneOff() override { speaker_.toneOff(Clock::now()); }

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

  // Escape and Ctrl-R with codes of their own (runOnTerminal's moreKeys).
  void giveMoreKeys(bool on) { decoder_.moreKeys = on; }

  // Gives the screen back; the terminal is as it was found.
  void leave() override {
    if (!active_) return;
    active_ = false;
    giveScreen();
  }

  // Gives the screen back and shows the program's last screen and its
  // standard output on the normal screen, the same on every terminal: a
  // clear screen, the last grid from the top (unless the program was
  // stopped by a signal or a closed terminal), the cursor below it.
  void finish(const Console& console) override {
    leave();
    writer_.clearForExit();
    if (!interrupted_ && signals::stopSignal() == 0)
      writer_.lastScreen(console);
    send(writer_.take() + console.standardOutput());
  }

 private:
  void send(const std::string& bytes) override { writeAll(bytes); }

  // A lone Escape is told from an escape sequence's start by the time
  // that follows it: without a limit on the wait, the wait ends when the
  // decoder's does.
  void takeInput(int waitMs) override {
    pump(waitMs < 0 ? decoder_.msToWait(Clock::now()) : waitMs);
    decoder_.expire(Clock::now());
    takeDecoded();
  }

  // The program's line modes: keys one by one as they are typed, no echo,
  // Enter as it comes (no carriage return made a line feed), no XON/XOFF
  // flow control (Ctrl-S cannot freeze the screen), Ctrl-C and Ctrl-\ as
  // keys, Ctrl-Z still suspending; on output, a line feed that only moves
  // down (tcsetattr succeeds when any of this is done, so the output flag is
  // read back).
  void takeScreen() {
    if (haveModes_) {
      termios t = found_;
      t.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
      t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
      t.c_lflag |= ISIG;
      t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON | IXOFF);
      t.c_cc[VMIN] = 1;
      t.c_cc[VTIME] = 0;
      t.c_cc[VINTR] = _POSIX_VDISABLE;
      t.c_cc[VQUIT] = _POSIX_VDISABLE;
      termios now{};
      writer_.setLineFeedMovesDown(tcsetattr(0, TCSADRAIN, &t) == 0 &&
                                   tcgetattr(0, &now) == 0 &&
                                   (now.c_oflag & ONLCR) == 0);
    }
    writer_.enter();
  }

  void giveScreen() {
    writer_.leave();
    flush();
    if (haveModes_) tcsetattr(0, TCSADRAIN, &found_);
  }

  void takeDecoded() {
    uint16_t code;
    while (decoder_.next(code)) {
      if (code == key::Redraw)
        updateSize();  // forgets what the terminal shows, draws it all
      else
        take(code);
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
    giveScreen();
    struct sigaction dfl {
    }, old{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &old);
    raise(SIGTSTP);  // stopped here until SIGCONT
    sigaction(SIGTSTP, &old, nullptr);
    // The shell may have changed the line modes meanwhile.
    haveModes_ = tcgetattr(0, &found_) == 0;
    takeScreen();
    return true;
  }

  // Takes the window size from the terminal and draws everything again:
  // the grid, or the message when the window is too small for it.
  void updateSize() {
    if (!active_) return;
    winsize ws{};
    if (ioctl(1, TIOCGWINSZ, &ws) != 0) ws = winsize{};
    // A driver that does not know the size (0 x 0, as on a serial line):
    // LINES and COLUMNS, then the terminfo entry's size.
    resized(sizeFrom(ws.ws_col, std::getenv("COLUMNS"), entryColumns_, width_),
            sizeFrom(ws.ws_row, std::getenv("LINES"), entryLines_, height_));
  }

  const int wakeFd_;
  const int entryLines_, entryColumns_;  // the terminfo entry's size
  termios found_{};                      // the line modes the program found
  bool haveModes_ = false;

  KeyDecoder decoder_;
};

}  // namespace

int runOnTerminal(const std::function<int(Console&)>& program, bool moreKeys) {
  std::setlocale(LC_ALL, "");
  if (!isatty(0) || !isatty(1)) {
    std::fprintf(stderr,
                 "quartermaster: standard input and output must be a "
                 "terminal\n");
    return kCannotStart;
  }
  TermCaps caps;
  const std::string problem = loadTerminal(caps);
  if (!problem.empty()) {
    std::fprintf(stderr, "quartermaster: %s\n", problem.c_str());
    return kCannotStart;
  }
  // The terminal's entry is let go however the program ends.
  struct Unload {
    Unload() = default;
    Unload(const Unload&) = delete;
    Unload& operator=(const Unload&) = delete;
    ~Unload() { unloadTerminal(); }
  } unload;
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  SignalHandlers signals;
  if (!signals.ok()) {
    std::fprintf(stderr, "quartermaster: %s\n", std::strerror(errno));
    return kCannotStart;
  }
  TerminalBackend backend(caps, utf8, signals.wakeFd());
  backend.giveMoreKeys(moreKeys);
  return runProgram(backend, program);
}

// A terminal stays when the program ends.
void holdOwnWindow() {}

}  // namespace qm
