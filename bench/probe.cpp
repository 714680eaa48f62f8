/*
 * Runs a program on a pseudo-terminal and passes its output through libvterm, so that callers can
 * wait for a screen state and read it back. The constructor sets up the emulator and forks the
 * child; from then on pump is the one place that reads the terminal, and each wait is a loop
 * around it. The screen therefore advances only while a wait, readFor or stop is running. Once
 * pump finds the other side gone it sets closed_, which ends those loops.
 */
#include "probe.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace qm::bench {

namespace {

bool startsWith(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// A cell never written holds no character; it looks like a blank.
uint32_t firstChar(const VTermScreenCell& c) {
  return c.chars[0] == 0 ? ' ' : c.chars[0];
}

}  // namespace

void appendUtf8(std::string& out, uint32_t c) {
  // U+20AC takes the three-byte branch: E2, 82, AC.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool cellsDiffer(const VTermScreenCell& a, const VTermScreenCell& b) {
  if (firstChar(a) != firstChar(b)) return true;
  for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL; ++i) {
    if (a.chars[i] != b.chars[i]) return true;
    // The characters of a cell end at the first 0, which both cells have here.
    if (a.chars[i] == 0) break;
  }
  if (a.width != b.width) return true;
  if (a.attrs.bold != b.attrs.bold || a.attrs.underline != b.attrs.underline ||
      a.attrs.italic != b.attrs.italic || a.attrs.blink != b.attrs.blink ||
      a.attrs.reverse != b.attrs.reverse || a.attrs.strike != b.attrs.strike)
    return true;
  // libvterm compares the kind of colour too, so a palette colour and an RGB one differ even when
  // they show alike.
  return !vterm_color_is_equal(&a.fg, &b.fg) ||
         !vterm_color_is_equal(&a.bg, &b.bg);
}

Probe::Probe(const Options& options)
    : rows_(options.rows), cols_(options.cols) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  // The emulator's answers to queries, such as a cursor position request, go back to the program
  // through reply.
  vterm_output_set_callback(vt_, &Probe::reply, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);

  // Everything the child needs is made before the fork.
  std::vector<std::string> env;
  // The variables set below are removed first, so that none is there twice. LINES and COLUMNS go
  // because curses programs would take them over the size of the pseudo-terminal.
  for (char** e = environ; *e; ++e) {
    if (startsWith(*e, "TERM=") || startsWith(*e, "LANG=") ||
        startsWith(*e, "LANGUAGE=") || startsWith(*e, "LC_") ||
        startsWith(*e, "LINES=") || startsWith(*e, "COLUMNS="))
      continue;
    env.emplace_back(*e);
  }
  env.push_back("TERM=" + options.term);
  env.push_back("LANG=" + options.lang);
  env.push_back("LC_ALL=" + options.lang);
  std::vector<char*> envp;
  // envp points into the strings of env, so env must not change from here to execve.
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string binary = options.binary;
  char* argv[] = {binary.data(), nullptr};
  const std::string folder = options.folder;

  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  // Taken before the fork, so times measured from it include starting the program.
  started_ = Clock::now();
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    // The child changes folder first, so a relative binary path counts from `folder`; execve does
    // not search PATH. It leaves by _exit, which does not flush stdio buffers copied from the
    // parent.
    if (chdir(folder.c_str()) != 0) _exit(126);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
}

Probe::~Probe() {
  // stop still pumps output into the emulator, so it comes before the close and vterm_free, which
  // frees the screen as well.
  if (!reaped_ && pid_ > 0) stop(SIGKILL);
  if (master_ >= 0) close(master_);
  vterm_free(vt_);
}

// Called by libvterm from inside pump's vterm_input_write, with the Probe as `self`.
void Probe::reply(const char* bytes, size_t len, void* self) {
  auto* p = static_cast<Probe*>(self);
  if (!p->closed_) {
    [[maybe_unused]] ssize_t n = write(p->master_, bytes, len);
  }
}

void Probe::send(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("write to terminal: ") +
                               std::strerror(errno));
    }
    // write may take only part of the bytes; the loop goes on with the rest.
    done += static_cast<size_t>(n);
  }
}

bool Probe::pump(int timeoutMs) {
  if (closed_) return false;
  pollfd p{master_, POLLIN, 0};
  const int r = poll(&p, 1, timeoutMs);
  if (r <= 0) return false;
  char buf[8192];
  const ssize_t n = read(master_, buf, sizeof buf);
  if (n > 0) {
    bytes_ += static_cast<size_t>(n);
    if (capturing_) captured_.append(buf, static_cast<size_t>(n));
    vterm_input_write(vt_, buf, static_cast<size_t>(n));
    vterm_screen_flush_damage(screen_);
    return true;
  }
  // An interrupted read counts as activity, so that waitQuiet does not take it for silence.
  if (n < 0 && errno == EINTR) return true;
  closed_ = true;  // EIO: the program's side has gone
  return false;
}

bool Probe::waitUntil(const std::function<bool()>& condition,
                      milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  for (;;) {
    // Tested before the first read and again after the last, so output that arrives just before
    // the deadline or the close still counts.
    if (condition()) return true;
    const auto left =
        std::chrono::duration_cast<milliseconds>(end - Clock::now());
    if (left.count() <= 0 || closed_) return false;
    pump(static_cast<int>(left.count()));
  }
}

bool Probe::waitQuiet(milliseconds quiet, milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  while (Clock::now() < end) {
    // Each output starts the quiet time anew: with 50 ms of quiet, a program writing every 30 ms
    // runs into the deadline. A closed terminal is quiet at once.
    if (!pump(static_cast<int>(quiet.count()))) return true;
  }
  return false;
}

void Probe::readFor(milliseconds time) {
  const auto end = Clock::now() + time;
  // Rounded up, because 0.4 ms cut to 0 would make poll return at once and the loop spin.
  for (auto now = Clock::now(); now < end && !closed_; now = Clock::now())
    pump(static_cast<int>(std::chrono::ceil<milliseconds>(end - now).count()));
}

void Probe::stop(int sig) {
  // After the reaping the pid may belong to another process, so it is not signalled again.
  if (reaped_ || pid_ <= 0) return;
  ::kill(pid_, sig);
  // Read what is left so that the program is never blocked writing.
  while (!closed_) pump(1000);
  int st;
  // Reached only once the terminal has closed, so `sig` has to be one that ends the program.
  waitpid(pid_, &st, 0);
  reaped_ = true;
}

std::string Probe::rowText(int y) const {
  std::string out;
  for (int x = 1; x <= cols_; ++x) {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{y - 1, x - 1}, &c);
    if (c.chars[0] == static_cast<uint32_t>(-1)) continue;  // wide char's tail
    if (c.chars[0] == 0) {
      out += ' ';
      continue;
    }
    // A cell can hold a base character and combining ones; all go out in order.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i)
      appendUtf8(out, c.chars[i]);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

int Probe::findRow(const std::string& text) const {
  // Gives the topmost match, or 0 for none. Rows are trimmed, so text ending in a blank does not
  // match at the end of a row.
  for (int y = 1; y <= rows_; ++y)
    if (rowText(y).find(text) != std::string::npos) return y;
  return 0;
}

Snapshot Probe::snapshot() const {
  Snapshot s;
  s.rows = rows_;
  s.cols = cols_;
  // Laid out as Snapshot::at reads it: with 80 columns, its (5, 2) is index 84.
  s.cells.resize(static_cast<size_t>(rows_ * cols_));
  for (int y = 0; y < rows_; ++y)
    for (int x = 0; x < cols_; ++x)
      vterm_screen_get_cell(screen_, VTermPos{y, x},
                            &s.cells[static_cast<size_t>(y * cols_ + x)]);
  return s;
}

}  // namespace qm::bench
