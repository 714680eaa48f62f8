/*
 * One handler notes each signal in a flag and writes a byte to a pipe, so that a poll on the read
 * end wakes. The constructor readies pipe and flags before installing the handler; the destructor
 * puts the old handlers back before closing the pipe. A stop stays noted once read, while redraw
 * and suspend are cleared as they are taken.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "console/signals.h"

namespace qm {

namespace {

volatile sig_atomic_t gStopSignal = 0;
volatile sig_atomic_t gRedraw = 0;
volatile sig_atomic_t gSuspend = 0;
volatile sig_atomic_t gWakeFd = -1;

extern "C" void onSignal(int sig) {
  // write() may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  if (sig == SIGWINCH || sig == SIGCONT)
    gRedraw = 1;
  else if (sig == SIGTSTP)
    gSuspend = 1;
  else
    gStopSignal = sig;
  if (gWakeFd >= 0) {
    const char b = 0;
    [[maybe_unused]] ssize_t n = write(gWakeFd, &b, 1);
  }
  errno = saved;
}

constexpr int kSignals[] = {SIGINT,   SIGTERM, SIGHUP, SIGQUIT,
                            SIGWINCH, SIGTSTP, SIGCONT};
constexpr int kCount = sizeof kSignals / sizeof kSignals[0];
// The handlers found, put back when the handlers go (one SignalHandlers
// lives at a time).
struct sigaction gSaved[kCount] = {};
bool gInstalled[kCount] = {};

void forget() {
  gStopSignal = 0;
  gRedraw = 0;
  gSuspend = 0;
}

}  // namespace

SignalHandlers::SignalHandlers() {
  if (pipe(fds_) != 0) {
    fds_[0] = fds_[1] = -1;
    return;
  }
  for (int fd : fds_) {
    // Non-blocking, so a full pipe fails the handler's write instead of hanging it, and a reader
    // can drain until nothing is left.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  forget();
  gWakeFd = fds_[1];
  for (int i = 0; i < kCount; ++i) {
    struct sigaction old {};
    sigaction(kSignals[i], nullptr, &old);
    gSaved[i] = old;
    if (old.sa_handler == SIG_IGN && kSignals[i] != SIGTERM) continue;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // Without SA_RESTART, a blocking read fails with EINTR.
    sa.sa_flags = 0;
    sigaction(kSignals[i], &sa, nullptr);
    gInstalled[i] = true;
  }
}

SignalHandlers::~SignalHandlers() {
  for (int i = 0; i < kCount; ++i)
    if (gInstalled[i]) {
      sigaction(kSignals[i], &gSaved[i], nullptr);
      gInstalled[i] = false;
    }
  gWakeFd = -1;
  forget();
  for (int fd : fds_)
    if (fd >= 0) close(fd);
}

namespace signals {

int stopSignal() { return gStopSignal; }

bool takeRedraw() {
  if (gRedraw == 0) return false;
  gRedraw = 0;
  return true;
}

bool takeSuspend() {
  if (gSuspend == 0) return false;
  gSuspend = 0;
  return true;
}

}  // namespace signals

}  // namespace qm
