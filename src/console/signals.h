// The signals the program reacts to. The handlers only note what came and
// wake whoever sleeps on the wake-up pipe; the program acts on them later, in
// its own time:
// - SIGINT, SIGTERM, SIGHUP and SIGQUIT sent to the program ask it to stop.
//   The back end stops it the next time it polls or waits for a key, the
//   way declining to save ends it; the console's grid never looks. Nothing
//   that runs without waiting for a key, such as writing the working copy
//   back over the save, is cut short. (Typed at the terminal, Ctrl-C and
//   Ctrl-\ are keys: the terminal back end switches those characters off.)
// - SIGWINCH and SIGCONT ask the terminal to be drawn again, SIGTSTP to
//   suspend; only the terminal back end looks at these.
#pragma once

#include <csignal>

namespace qm {

// Installs the handlers and the wake-up pipe for as long as it lives, and
// puts back the handlers it found. A signal the shell has the program
// ignore (nohup, no job control) stays ignored, SIGTERM excepted. Noted
// signals are forgotten when it is made and when it goes.
// (On Windows, signals_windows.cpp: the console's control handler, which
// notes a closed window, a logoff or a shutdown as SIGTERM and Ctrl-Break
// as a key, and wakes the back end through console/signals_windows.h.)
class SignalHandlers {
 public:
  SignalHandlers();
  ~SignalHandlers();
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;

  // False when the wake-up pipe could not be made; nothing is installed.
  bool ok() const { return fds_[0] >= 0; }
  // Readable (a byte for each signal) when a signal has come.
  int wakeFd() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
};

namespace signals {
// The stop signal that came (the last one), or 0.
int stopSignal();
// Whether a redraw (SIGWINCH, SIGCONT) or a suspend (SIGTSTP) was asked for
// since the last call; each call forgets it.
bool takeRedraw();
bool takeSuspend();
}  // namespace signals

}  // namespace qm
