// Runs the real program in a pseudo-terminal and reads its screen back
// through libvterm, a terminal emulator: what a user would see, cell by cell.
#pragma once

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"

namespace qm::e2e {

// Is there a terminfo entry for this terminal type on the machine?
bool haveTerminfo(const std::string& term);
// How a terminal of type `term` shows a console cell, as libvterm holds it:
// palette indexes (-1: the terminal's own default colour), bold, reverse.
// Written out per type, apart from the program: with 16 colours or more the
// bright colours are colours of their own; with 8 they are bold, and dark
// grey is light grey (made dim, which libvterm does not show), or bold black
// on the Linux console, where that is dark grey; without colours coloured
// backgrounds are reversed and bright text is bold, but a cell of an
// inactive unit (console/viewport.h, inactiveUnitCell) is underlined, as
// neither vt100 nor vt220 has dim.
// A colour given as RGB, in ShownLook: kRgbLook | 0xRRGGBB (direct-colour
// types get the console's colours so, black as the palette's).
constexpr int kRgbLook = 1 << 24;
struct ShownLook {
  int fg, bg;
  bool bold, reverse;
  bool underline = false;
  bool operator==(const ShownLook&) const = default;
};
ShownLook shownLook(const Cell& c, const std::string& term,
                    bool inactiveUnit = false);
std::ostream& operator<<(std::ostream& os, const ShownLook& look);
// Under wine (underWine()) both give the console's sixteen colours, the
// terminal's default ones read as light grey on black.
// The same as libvterm holds it for a cell on the screen.
ShownLook shownLook(const VTermScreenCell& c);
// Whether two cells of character `ch` look the same: of the same look, or
// blanks on the same background without underline or reverse, whose
// foreground and bold show nowhere (the screen writer leaves them in the
// pen it has).
bool looksAlike(char32_t ch, const ShownLook& a, const ShownLook& b);

// The terminal type the runs use unless they name one: QM_E2E_TERM, which
// the build sets to run the end-to-end tests at each type, or
// xterm-256color.
std::string defaultTerm();
// The path of the quartermaster binary of this build, or the one
// QM_E2E_PROGRAM names: the Windows build's quartermaster.exe, run with wine
// (QM_E2E_WINE, the path of wine's loader) in its place.
std::string quartermasterBinary();
// Whether the runs start the program with wine (QM_E2E_WINE is set): then it
// is the Windows build on wine's console, which draws the console onto the
// pseudo-terminal with escape sequences of its own.
bool underWine();
// How many times longer the waits are than their deadlines say
// (QM_E2E_WAIT_SCALE, 1 unless set): wine takes seconds to start a program
// and passes every key and every screen through its console.
int waitScale();

class Terminal {
 public:
  struct Options {
    // Run with `arguments` (with wine, under wine: underWine()).
    std::string program = quartermasterBinary();
    std::vector<std::string> arguments;
    std::string folder;  // the program's working directory
    std::optional<std::string> term = defaultTerm();  // none: TERM unset
    std::string lang = "C.UTF-8";                     // LANG and LC_ALL
    int cols = 80, rows = 25;
    // Whether the emulator acts on the switch to the alternate screen (GNU
    // screen by default, tmux with alternate-screen off and xterm with
    // titeInhibit do not).
    bool altScreen = true;
    // What the screen shows before the program starts: a shell's earlier
    // output.
    std::string before;
    // Started from a stand-in for a job-control shell (a parent in another
    // process group of the same session), so that Ctrl-Z can really stop
    // the program; pid() is still the program's.
    bool jobControl = false;
    // The terminal's open file left non-blocking (O_NONBLOCK), as an
    // earlier program on a shared terminal can leave it.
    bool nonBlocking = false;
    // The window size the terminal's driver reports (TIOCGWINSZ); unset:
    // the emulator's, cols x rows.
    std::optional<std::pair<int, int>> reportedSize;
    // More of the program's environment, NAME=value.
    std::vector<std::string> env;
  };
  static constexpr std::chrono::milliseconds kDeadline{10000};

  explicit Terminal(const Options& options);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Types bytes, as one write (under wine, once wine's console has taken
  // the terminal's input).
  void send(const std::string& bytes);
  // Bytes another program writes to the same terminal (a background job,
  // a message to all users): written to the terminal's own device, they
  // reach the screen among the program's output, which knows nothing of
  // them.
  void writeFromOutside(const std::string& bytes);
  // Reads the program's output until the condition holds or the deadline
  // (times waitScale()) passes; true when it holds.
  bool waitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds deadline = kDeadline);
  // Until `text` shows on row y (1-based), or anywhere when y is 0.
  bool waitForText(const std::string& text, int y = 0,
                   std::chrono::milliseconds deadline = kDeadline);
  // Reads the program's output until it has drawn everything it had to
  // and sleeps waiting for a key (or the deadline passes; false then):
  // asleep in poll() without a time limit, the terminal's output all read
  // and every key typed taken, twice over. Where
  // the kernel does not say which call a process sleeps in (under wine,
  // whose console is another process), until no output has come for
  // 200 ms.
  bool waitForKeyWait(std::chrono::milliseconds deadline = kDeadline);
  // Reads everything until the program ends; its exit status, 128 + the
  // signal when a signal killed it, -1 when it did not end in time (it is
  // killed then).
  int waitExit(std::chrono::milliseconds deadline = kDeadline);

  // Row y (1-based) as UTF-8, trailing blanks trimmed.
  std::string rowText(int y) const;
  // Every row, one per line.
  std::string screenText() const;
  // The row on which text shows first, or 0.
  int findRow(const std::string& text) const;
  // The cell at column x, row y (1-based).
  VTermScreenCell cell(int x, int y) const;

  // Resizes the terminal, as a window manager would.
  void resize(int cols, int rows);
  void kill(int sig) const;

  // The terminal's state as the program left it.
  bool altScreen() const { return altScreen_; }
  // How many times the terminal's bell has rung.
  int bells() const { return bells_; }
  // Whether the program is stopped (by Ctrl-Z), as /proc says.
  bool stopped() const;
  bool cursorVisible() const { return cursorVisible_; }
  int cursorRow() const;     // 1-based
  int cursorColumn() const;  // 1-based
  // The pseudo-terminal's line settings (echo, canonical mode, ...).
  termios lineModes() const;
  // The pen (the attributes text written now would get).
  VTermColor penForeground() const;
  VTermColor penBackground() const;
  bool penBold() const;
  bool penReverse() const;
  bool penUnderline() const;
  // The terminal's default colours, as its cells hold them.
  VTermColor defaultForeground() const;
  VTermColor defaultBackground() const;
  // What the terminal sends for the Up key in its current modes.
  std::string upKeyBytes();

  int rows() const { return rows_; }
  int cols() const { return cols_; }

  pid_t pid() const { return pid_; }
  // The moment just before the program was forked.
  std::chrono::steady_clock::time_point started() const { return started_; }
  // Everything the program has written to the terminal so far.
  const std::string& output() const { return output_; }

 private:
  // Waits up to timeoutMs for output and feeds it to the emulator; false
  // once the program's side is closed.
  bool pump(int timeoutMs);
  // Whether the program has read every byte typed so far.
  bool inputRead() const;
  // Whether the program sleeps in poll() without a time limit now (1),
  // runs or sleeps otherwise (0), or the kernel does not say (-1).
  int sleepsInPoll() const;
  static void reply(const char* bytes, size_t len, void* self);
  static int setTermProp(VTermProp prop, VTermValue* value, void* self);
  static int bell(void* self);

  std::chrono::steady_clock::time_point started_;
  pid_t pid_ = -1;     // the program
  pid_t parent_ = -1;  // the process the harness waits for: the program,
                       // or the job-control stand-in
  int master_ = -1;
  bool closed_ = false;
  bool reaped_ = false;
  int status_ = -1;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  int rows_, cols_;
  bool altScreen_ = false;
  bool cursorVisible_ = true;
  int bells_ = 0;
  bool inputTaken_ = false;  // under wine: its console has the input
  // Keys were typed that the program has not yet been seen to wake for.
  bool unanswered_ = false;
  bool capture_ = false;  // keep the emulator's replies instead of sending
  std::string captured_;
  std::string output_;
};

}  // namespace qm::e2e
