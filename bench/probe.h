// A program in a pseudo-terminal, its output counted byte by byte and fed to
// libvterm, so that a measurement can see both what was sent and what it did
// to the screen.
#pragma once

#include <sys/types.h>
#include <vterm.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qm::bench {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The screen as the emulator holds it at one moment.
struct Snapshot {
  int rows = 0, cols = 0;
  std::vector<VTermScreenCell> cells;              // row by row
  const VTermScreenCell& at(int x, int y) const {  // 1-based
    return cells[static_cast<size_t>((y - 1) * cols + (x - 1))];
  }
};

// Do two cells look different (text, colours or attributes)?
bool cellsDiffer(const VTermScreenCell& a, const VTermScreenCell& b);

class Probe {
 public:
  struct Options {
    std::string binary;
    std::string folder;  // the working directory
    std::string term = "xterm-256color";
    std::string lang = "C.UTF-8";  // LANG and LC_ALL
    int cols = 80, rows = 25;
  };

  explicit Probe(const Options& options);
  ~Probe();
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  // The moment just before the program was forked.
  Clock::time_point started() const { return started_; }
  pid_t pid() const { return pid_; }

  void send(const std::string& bytes);
  // Reads output until the condition holds (true) or the deadline passes.
  bool waitUntil(const std::function<bool()>& condition,
                 milliseconds deadline = milliseconds(10000));
  // Reads output until none has come for `quiet`; false when the program
  // was still writing at the deadline.
  bool waitQuiet(milliseconds quiet,
                 milliseconds deadline = milliseconds(10000));
  // Reads output for `time`, without sending anything.
  void readFor(milliseconds time);
  // Ends the program with a signal and reaps it.
  void stop(int sig);

  // Bytes the program has written to the terminal so far.
  size_t bytesRead() const { return bytes_; }
  // Everything written since the last clearCapture(), when capturing.
  const std::string& captured() const { return captured_; }
  void clearCapture() { captured_.clear(); }
  void capture(bool on) { capturing_ = on; }

  // Row y (1-based) as UTF-8, trailing blanks trimmed.
  std::string rowText(int y) const;
  int findRow(const std::string& text) const;
  Snapshot snapshot() const;

 private:
  // Waits up to timeoutMs for output and feeds it to the emulator; false
  // when nothing came or the program's side has closed.
  bool pump(int timeoutMs);
  static void reply(const char* bytes, size_t len, void* self);

  Clock::time_point started_;
  pid_t pid_ = -1;
  int master_ = -1;
  bool closed_ = false;
  bool reaped_ = false;
  int rows_, cols_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  size_t bytes_ = 0;
  bool capturing_ = false;
  std::string captured_;
};

// The UTF-8 encoding of a code point.
void appendUtf8(std::string& out, uint32_t c);

}  // namespace qm::bench
