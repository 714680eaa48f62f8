#include "pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "console/console.h"

#ifndef QM_BINARY
#error "QM_BINARY must name the program under test"
#endif

extern char** environ;

namespace qm::e2e {

namespace {

using Clock = std::chrono::steady_clock;

bool startsWith(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

// A variable that is set but empty counts as unset, so the built-in path is used.
std::string quartermasterBinary() {
  const char* program = std::getenv("QM_E2E_PROGRAM");
  return program != nullptr && *program != '\0' ? program : QM_BINARY;
}

namespace {

// An empty result means that the program is started directly, without a loader.
std::string wineLoader() {
  const char* wine = std::getenv("QM_E2E_WINE");
  return wine != nullptr ? wine : "";
}

}  // namespace

bool underWine() { return !wineLoader().empty(); }

// The factor by which the deadlines are stretched on a slow machine. atoi gives 0 for text that is
// no number, and 0 or less falls back to 1, so a bad setting cannot make the waits vanish.
int waitScale() {
  const char* scale = std::getenv("QM_E2E_WAIT_SCALE");
  const int n = scale != nullptr ? std::atoi(scale) : 1;
  return n > 0 ? n : 1;
}

// The look expected of console cell c on terminal type term. A colour is a palette index, an RGB
// value marked with kRgbLook, or -1 for the terminal's default; inactiveUnit matters on the types
// without colours alone.
ShownLook shownLook(const Cell& c, const std::string& term, bool inactiveUnit) {
  // The console has blue in bit 0 and red in bit 2, the terminal's palette the other way round: 1
  // (blue) becomes 4, 6 becomes 3, while 0, 2, 5 and 7 stay.
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // Wine's console draws its cells with sixteen colours, whatever TERM says
  // (and the libvterm side reads its default colours back as light grey
  // and black: see below).
  if (underWine())
    return {kAnsi[c.fg & 7] + (c.fg >= 8 ? 8 : 0), kAnsi[c.bg & 7], false,
            false};
  struct Type {
    const char* term;
    int colours;
  };
  // colours: 24 for direct colour (RGB values); boldBlack: bold black is
  // dark grey (the Linux console; cons25, whose dim says so).
  struct Rule {
    const char* term;
    int colours;
    bool boldBlack = false;
  };
  static constexpr Rule kTypes[] = {
      {"xterm-256color", 16}, {"tmux-256color", 16}, {"screen-256color", 16},
      {"rxvt-unicode", 16},   {"st-256color", 16},   {"xterm", 8},
      {"screen", 8},          {"linux", 8, true},    {"st", 8},
      {"xterm-color", 8},     {"ansi", 8},           {"pcansi", 8},
      {"cygwin", 8},          {"rxvt", 8},           {"cons25", 8, true},
      {"xterm-direct", 24},   {"xterm-direct2", 24}, {"konsole-direct", 24},
      {"st-direct", 24},      {"vt100", 0},          {"vt102", 0},
      {"vt220", 0},           {"xterm-mono", 0}};
  const Rule* rule = nullptr;
  for (const Rule& t : kTypes)
    if (term == t.term) rule = &t;
  // A type missing from the table stops the test here, rather than letting it compare against a
  // guessed look.
  if (rule == nullptr)
    throw std::runtime_error("no rule for the terminal type " + term);
  const int colours = rule->colours;
  const bool bright = c.fg >= 8;
  if (colours == 24) {
    // The console's colours as RGB; black is the palette's.
    static constexpr int kRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA,
                                     0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                     0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                     0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    // Black stays plain index 0, without the RGB mark; colour 1 becomes kRgbLook | 0x0000AA.
    auto rgb = [](int v) { return v == 0 ? 0 : kRgbLook | kRgb[v]; };
    return {rgb(c.fg), rgb(c.bg & 7), false, false};
  }
  // With sixteen colours brightness is part of the index: foreground 9 becomes 4 + 8 = 12, and
  // bold stays off.
  if (colours >= 16)
    return {kAnsi[c.fg & 7] + (bright ? 8 : 0), kAnsi[c.bg & 7], false, false};
  // With eight colours brightness is shown by bold: foreground 9 becomes index 4 in bold. Dark
  // grey (8) would be bold black by that rule, so it is expected as plain light grey unless the
  // type's rule has boldBlack.
  if (colours == 8) {
    if (c.fg == colour::DarkGrey)
      return rule->boldBlack ? ShownLook{0, kAnsi[c.bg & 7], true, false}
                             : ShownLook{7, kAnsi[c.bg & 7], false, false};
    return {kAnsi[c.fg & 7], kAnsi[c.bg & 7], bright, false};
  }
  // Without colours both stay at the default and a background other than black turns into reverse.
  // The red of an inactive unit would be lost, so underline stands for it, and bold is off even if
  // its colour is bright.
  if (inactiveUnit) return {-1, -1, false, c.bg != colour::Black, true};
  return {-1, -1, bright, c.bg != colour::Black};
}

std::ostream& operator<<(std::ostream& os, const ShownLook& look) {
  return os << "{fg " << look.fg << ", bg " << look.bg
            << (look.bold ? ", bold" : "") << (look.reverse ? ", reverse" : "")
            << (look.underline ? ", underline" : "") << "}";
}

ShownLook shownLook(const VTermScreenCell& c) {
  // The default test comes first because libvterm marks a default colour with a flag beside its
  // RGB or index type; tested later, it would pass for an ordinary colour.
  auto index = [](const VTermColor& v) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&v) || VTERM_COLOR_IS_DEFAULT_BG(&v))
      return -1;
    if (VTERM_COLOR_IS_RGB(&v))
      return kRgbLook | v.rgb.red << 16 | v.rgb.green << 8 | v.rgb.blue;
    return VTERM_COLOR_IS_INDEXED(&v) ? v.indexed.idx : -1;
  };
  ShownLook look{index(c.fg), index(c.bg), static_cast<bool>(c.attrs.bold),
                 static_cast<bool>(c.attrs.reverse), c.attrs.underline != 0};
  // Wine's console writes a cell of the console's light grey (and one of
  // its black, unless the cell before had another background) in the
  // terminal's default colours: reset, not set.
  if (underWine()) {
    if (look.fg == -1) look.fg = 7;
    if (look.bg == -1) look.bg = 0;
  }
  return look;
}

bool looksAlike(char32_t ch, const ShownLook& a, const ShownLook& b) {
  if (a == b) return true;
  return ch == U' ' && a.bg == b.bg && !a.underline && !b.underline &&
         !a.reverse && !b.reverse;
}

std::string defaultTerm() {
  const char* term = std::getenv("QM_E2E_TERM");
  return term != nullptr && *term != '\0' ? term : "xterm-256color";
}

// Looks for a compiled terminfo entry in the user's folders, then the system's. Entries lie in a
// subfolder named after the first letter or its hexadecimal code, so xterm is sought as x/xterm
// and as 78/xterm.
bool haveTerminfo(const std::string& term) {
  std::vector<std::string> dirs;
  if (const char* t = std::getenv("TERMINFO")) dirs.push_back(t);
  if (const char* h = std::getenv("HOME"))
    dirs.push_back(std::string(h) + "/.terminfo");
  for (const char* d : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo",
                        "/usr/lib/terminfo"})
    dirs.push_back(d);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
  for (const std::string& d : dirs) {
    struct stat st;
    for (const std::string& sub : {std::string(1, term[0]), std::string(hex)})
      if (stat((d + "/" + sub + "/" + term).c_str(), &st) == 0) return true;
  }
  return false;
}

Terminal::Terminal(const Options& options)
    : rows_(options.rows), cols_(options.cols) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &Terminal::reply, this);
  screen_ = vterm_obtain_screen(vt_);
  callbacks_.settermprop = &Terminal::setTermProp;
  callbacks_.bell = &Terminal::bell;
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  vterm_screen_enable_altscreen(screen_, options.altScreen ? 1 : 0);
  vterm_screen_reset(screen_, 1);
  if (!options.before.empty()) {
    vterm_input_write(vt_, options.before.data(), options.before.size());
    vterm_screen_flush_damage(screen_);
  }

  // Everything the child needs is made before the fork.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (startsWith(*e, "TERM=") || startsWith(*e, "LANG=") ||
        startsWith(*e, "LANGUAGE=") || startsWith(*e, "LC_") ||
        startsWith(*e, "LINES=") || startsWith(*e, "COLUMNS="))
      continue;
    env.emplace_back(*e);
  }
  for (const std::string& e : options.env) env.push_back(e);
  if (options.term) env.push_back("TERM=" + *options.term);
  env.push_back("LANG=" + options.lang);
  env.push_back("LC_ALL=" + options.lang);
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> words;
  const std::string wine = wineLoader();
  if (!wine.empty()) words.push_back(wine);
  words.push_back(options.program);
  for (const std::string& a : options.arguments) words.push_back(a);
  std::vector<char*> argvWords;
  for (std::string& w : words) argvWords.push_back(w.data());
  argvWords.push_back(nullptr);
  char** argv = argvWords.data();
  const std::string folder = options.folder;

  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  if (options.reportedSize) {
    ws.ws_col = static_cast<unsigned short>(options.reportedSize->first);
    ws.ws_row = static_cast<unsigned short>(options.reportedSize->second);
  }
  const bool jobControl = options.jobControl;
  const bool nonBlocking = options.nonBlocking;
  int pidPipe[2] = {-1, -1};
  if (jobControl && pipe(pidPipe) != 0) throw std::runtime_error("pipe failed");
  started_ = Clock::now();
  parent_ = pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    // Standard input, output and error share the terminal's open file.
    if (nonBlocking && fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK) != 0)
      _exit(124);
    if (jobControl) {
      // As a shell runs a job: the program in a process group of its own,
      // in the foreground of the terminal, and a parent that waits.
      close(pidPipe[0]);
      const pid_t job = fork();
      if (job < 0) _exit(125);
      if (job == 0) {
        setpgid(0, 0);
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(0, getpgrp());
        signal(SIGTTOU, SIG_DFL);
        close(pidPipe[1]);
        execve(argv[0], argv, envp.data());
        _exit(127);
      }
      setpgid(job, job);
      [[maybe_unused]] ssize_t n = write(pidPipe[1], &job, sizeof job);
      close(pidPipe[1]);
      int st = 0;
      while (waitpid(job, &st, 0) < 0 && errno == EINTR) {
      }
      _exit(WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st));
    }
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  if (jobControl) {
    close(pidPipe[1]);
    pid_t job = -1;
    if (read(pidPipe[0], &job, sizeof job) != sizeof job) job = -1;
    close(pidPipe[0]);
    if (job <= 0) throw std::runtime_error("the job did not start");
    pid_ = job;
  }
}

// Killing the program is enough with job control too: its parent then returns from waitpid and
// exits, and is collected here. After waitExit there is nothing left to kill.
Terminal::~Terminal() {
  if (!reaped_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int st;
    waitpid(parent_, &st, 0);
  }
  if (master_ >= 0) close(master_);
  vterm_free(vt_);
}

// libvterm calls this for everything the emulator would send to its program, key presses included.
// While capture_ is set the bytes are kept for upKeyBytes and the program sees none of them.
void Terminal::reply(const char* bytes, size_t len, void* self) {
  auto* t = static_cast<Terminal*>(self);
  if (t->capture_) {
    t->captured_.append(bytes, len);
    return;
  }
  // The emulator's answers to the program's queries.
  if (!t->closed_) {
    [[maybe_unused]] ssize_t n = write(t->master_, bytes, len);
  }
}

int Terminal::setTermProp(VTermProp prop, VTermValue* value, void* self) {
  auto* t = static_cast<Terminal*>(self);
  if (prop == VTERM_PROP_ALTSCREEN) t->altScreen_ = value->boolean;
  if (prop == VTERM_PROP_CURSORVISIBLE) t->cursorVisible_ = value->boolean;
  return 1;
}

int Terminal::bell(void* self) {
  ++static_cast<Terminal*>(self)->bells_;
  return 1;
}

// The program's name stands in parentheses and may itself hold spaces or a closing parenthesis, so
// the last one is sought; the state letter follows after one space. T is a stop by a signal, t a
// stop by a tracer.
bool Terminal::stopped() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)),
                   std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() &&
         (stat[close + 2] == 'T' || stat[close + 2] == 't');
}

void Terminal::send(const std::string& bytes) {
  // Wine's console takes the terminal's input (raw, without echo) from a
  // thread of its own, which starts as the program first asks for input:
  // keys typed before then would be echoed onto the screen by the
  // terminal's driver. They wait for it, as no user types that fast; the
  // modes change without output, so they are looked at every 10 ms.
  if (underWine() && !inputTaken_) {
    const auto end = Clock::now() + kDeadline * waitScale();
    while (!(inputTaken_ = (lineModes().c_lflag & ECHO) == 0) &&
           Clock::now() < end && pump(10)) {
    }
  }
  unanswered_ = true;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("write to terminal: ") +
                               std::strerror(errno));
    }
    done += static_cast<size_t>(n);
  }
}

// Writes to the terminal's device as another process would: the bytes appear as output on the
// screen, not as keys typed to the program. O_NOCTTY keeps the device from becoming the test's
// controlling terminal.
void Terminal::writeFromOutside(const std::string& bytes) {
  const char* device = ptsname(master_);
  if (device == nullptr) throw std::runtime_error("no terminal device");
  const int fd = open(device, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    throw std::runtime_error(std::string("open ") + device + ": " +
                             std::strerror(errno));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Kept before close, which may change errno.
      const int error = errno;
      close(fd);
      throw std::runtime_error(std::string("write to ") + device + ": " +
                               std::strerror(error));
    }
    done += static_cast<size_t>(n);
  }
  close(fd);
}

bool Terminal::pump(int timeoutMs) {
  if (closed_) return false;
  pollfd p{master_, POLLIN, 0};
  const int r = poll(&p, 1, timeoutMs);
  if (r <= 0) return true;
  char buf[8192];
  const ssize_t n = read(master_, buf, sizeof buf);
  if (n > 0) {
    unanswered_ = false;  // it drew: it has woken since the last keys
    output_.append(buf, static_cast<size_t>(n));
    vterm_input_write(vt_, buf, static_cast<size_t>(n));
    vterm_screen_flush_damage(screen_);
    return true;
  }
  if (n < 0 && errno == EINTR) return true;
  closed_ = true;  // EIO: the program's side has gone
  return false;
}

// Tests the condition before the first read and again after each one. When the program's side
// closes, the condition gets a last test, since nothing more can change the screen.
bool Terminal::waitUntil(const std::function<bool()>& condition,
                         std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline * waitScale();
  for (;;) {
    if (condition()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - Clock::now());
    // The time left is cut to whole milliseconds, so less than one counts as none.
    if (left.count() <= 0) return false;
    if (!pump(static_cast<int>(left.count()))) return condition();
  }
}

int Terminal::sleepsInPoll() const {
  if (underWine()) return -1;
  // "7 0x7ffd... 0x2 0xffffffff ...": the number of the call the process
  // sleeps in and its arguments; "running"; or nothing where the kernel
  // keeps it to itself. A key is waited for without a time limit (poll's
  // timeout -1, ppoll's none); a delay sleeps in poll() too, with one.
  std::ifstream in("/proc/" + std::to_string(pid_) + "/syscall");
  std::string call, fds, count, timeout;
  if (!(in >> call)) return -1;
  if (call == "running" || !(in >> fds >> count >> timeout)) return 0;
#ifdef SYS_poll
  if (call == std::to_string(SYS_poll))
    return timeout == "0xffffffff" || timeout == "0xffffffffffffffff";
#endif
#ifdef SYS_ppoll
  if (call == std::to_string(SYS_ppoll)) return timeout == "0x0";
#endif
  return 0;
}

bool Terminal::inputRead() const {
  // The terminal's own device, opened for a moment (never held: the
  // program's side closes only when no one has it open), tells how much
  // typed input waits there.
  const char* device = ptsname(master_);
  if (device == nullptr) return true;
  const int fd = open(device, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return true;
  int waiting = 0;
  const bool known = ioctl(fd, FIONREAD, &waiting) == 0;
  close(fd);
  return !known || waiting == 0;
}

bool Terminal::waitForKeyWait(std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline * waitScale();
  // Nothing left to read, now, and every key typed taken by the program.
  auto drained = [&] {
    pollfd p{master_, POLLIN, 0};
    return poll(&p, 1, 0) == 0 && inputRead();
  };
  int idle = 0;
  // Typed bytes reach the program's side a moment after they are written
  // (the kernel passes them on from a queue of its own, unseen by the
  // input count): until the program is seen awake since the last keys
  // (drawing, or out of its wait), a wait is taken as its answer only once
  // it has lasted longer than any such moment.
  const auto unansweredLimit = std::chrono::milliseconds(250) * waitScale();
  auto idleSince = Clock::now();
  while (Clock::now() < end) {
    const int inPoll = sleepsInPoll();
    if (inPoll < 0) {
      // No word from the kernel: quiet for 200 ms is taken as done.
      const size_t seen = output_.size();
      if (!pump(200)) return false;
      if (output_.size() == seen) return true;
      continue;
    }
    // The program also sleeps in poll() while the terminal cannot take
    // more output, but never once all of it has been read: asleep so with
    // the output drained, and again a moment later, it waits for a key.
    if (inPoll == 0) unanswered_ = false;
    if (inPoll == 1 && drained()) {
      if (idle++ == 0) idleSince = Clock::now();
      if (idle >= 2 &&
          (!unanswered_ || Clock::now() - idleSince >= unansweredLimit))
        return true;
    } else {
      idle = 0;
    }
    if (!pump(2)) return false;
  }
  return false;
}

// Row y is searched, or the whole screen when y is 0, as rows count from 1.
bool Terminal::waitForText(const std::string& text, int y,
                           std::chrono::milliseconds deadline) {
  return waitUntil(
      [&] {
        return y == 0 ? findRow(text) != 0
                      : rowText(y).find(text) != std::string::npos;
      },
      deadline);
}

// Gives the exit status, 128 plus the signal that ended the program, or -1 if it had to be killed
// at the deadline. The result is kept, so a second call returns it without waiting for a process
// already collected.
int Terminal::waitExit(std::chrono::milliseconds deadline) {
  if (reaped_) return status_;
  // The program's side closes when it ends; read everything up to there.
  waitUntil([&] { return closed_; }, deadline);
  int st = 0;
  if (!closed_) ::kill(pid_, SIGKILL);  // it hangs: the test has failed
  waitpid(parent_, &st, 0);
  reaped_ = true;
  if (!closed_) return status_ = -1;
  status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return status_;
}

// The row's text in UTF-8. Blanks at its end are dropped, so a search for text with trailing
// spaces fails at the end of a row.
std::string Terminal::rowText(int y) const {
  std::string out;
  for (int x = 1; x <= cols_; ++x) {
    const VTermScreenCell c = cell(x, y);
    if (c.chars[0] == static_cast<uint32_t>(-1)) continue;  // wide char's tail
    if (c.chars[0] == 0) {
      out += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i)
      qm::appendUtf8(out, static_cast<char32_t>(c.chars[i]));
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string Terminal::screenText() const {
  std::string out;
  for (int y = 1; y <= rows_; ++y) out += rowText(y) + "\n";
  return out;
}

int Terminal::findRow(const std::string& text) const {
  for (int y = 1; y <= rows_; ++y)
    if (rowText(y).find(text) != std::string::npos) return y;
  return 0;
}

// Columns and rows count from 1 here and from 0 in libvterm: cell (1, 1) is position {0, 0}.
VTermScreenCell Terminal::cell(int x, int y) const {
  VTermScreenCell c{};
  VTermPos pos{y - 1, x - 1};
  vterm_screen_get_cell(screen_, pos, &c);
  return c;
}

// The emulator and the terminal device must change together, or the program would draw for another
// size than the screen has. Output not yet pumped is drawn at the new size.
void Terminal::resize(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  vterm_set_size(vt_, rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &ws);  // the program gets SIGWINCH
}

void Terminal::kill(int sig) const { ::kill(pid_, sig); }

int Terminal::cursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int Terminal::cursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

// The modes belong to the terminal, not to one end of it, so reading them from the master shows
// what the program has set.
termios Terminal::lineModes() const {
  termios t{};
  tcgetattr(master_, &t);
  return t;
}

// The pen is what the next character would be drawn with, so these calls show the attributes the
// program left in force, whatever the cells hold.
VTermColor Terminal::penForeground() const {
  VTermValue v;
  vterm_state_get_penattr(vterm_obtain_state(vt_), VTERM_ATTR_FOREGROUND, &v);
  return v.color;
}

VTermColor Terminal::penBackground() const {
  VTermValue v;
  vterm_state_get_penattr(vterm_obtain_state(vt_), VTERM_ATTR_BACKGROUND, &v);
  return v.color;
}

bool Terminal::penReverse() const {
  VTermValue v;
  vterm_state_get_penattr(vterm_obtain_state(vt_), VTERM_ATTR_REVERSE, &v);
  return v.boolean;
}

VTermColor Terminal::defaultForeground() const {
  VTermColor fg, bg;
  vterm_state_get_default_colors(vterm_obtain_state(vt_), &fg, &bg);
  return fg;
}

VTermColor Terminal::defaultBackground() const {
  VTermColor fg, bg;
  vterm_state_get_default_colors(vterm_obtain_state(vt_), &fg, &bg);
  return bg;
}

bool Terminal::penUnderline() const {
  VTermValue v;
  vterm_state_get_penattr(vterm_obtain_state(vt_), VTERM_ATTR_UNDERLINE, &v);
  // The underline attribute is a number for its style; zero is none.
  return v.number != 0;
}

bool Terminal::penBold() const {
  VTermValue v;
  vterm_state_get_penattr(vterm_obtain_state(vt_), VTERM_ATTR_BOLD, &v);
  return v.boolean;
}

// Presses the Up key on the emulator and returns the bytes it makes. They depend on the cursor key
// mode the program has set: ESC [ A normally, ESC O A in application mode.
std::string Terminal::upKeyBytes() {
  capture_ = true;
  captured_.clear();
  vterm_keyboard_key(vt_, VTERM_KEY_UP, VTERM_MOD_NONE);
  capture_ = false;
  return captured_;
}

}  // namespace qm::e2e
