// The stop signals on Windows: the console's control handler. It runs on a
// thread of its own, so it only notes what came and sets the wake-up event;
// the back end acts on it where it next polls or waits for a key, as on
// POSIX systems.
// - A closed console window, a logoff and a shutdown ask the program to
//   stop, as SIGHUP and SIGTERM do elsewhere (noted as SIGTERM). Windows
//   ends the program once the handler returns, so the handler waits until
//   the handlers go (the console put back, the save-back, if one was
//   running, finished), for as long as Windows lets it (5 seconds for a
//   closed window).
// - Ctrl-C sent to the program (GenerateConsoleCtrlEvent) asks it to stop
//   as SIGINT does. Typed, it is a key: the back end reads the console
//   without processed input, so Ctrl-C arrives as a key event.
// - Ctrl-Break typed always reaches the handler; it becomes a key of no
//   meaning, as on a terminal.
#include "console/signals_windows.h"

#include <windows.h>

#include <atomic>
#include <csignal>

#include "console/signals.h"

namespace qm {

namespace {

std::atomic<int> gStopSignal{0};
std::atomic<int> gBreaks{0};
HANDLE gWake = nullptr;
HANDLE gDone = nullptr;

BOOL WINAPI onControl(DWORD event) {
  switch (event) {
    case CTRL_BREAK_EVENT:
      ++gBreaks;
      SetEvent(gWake);
      return TRUE;
    case CTRL_C_EVENT:
      gStopSignal = SIGINT;
      SetEvent(gWake);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      gStopSignal = SIGTERM;
      SetEvent(gWake);
      // Windows ends the process when this returns: not before the
      // program has finished.
      WaitForSingleObject(gDone, INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

SignalHandlers::SignalHandlers() {
  gStopSignal = 0;
  gBreaks = 0;
  gWake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  gDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (gWake == nullptr || gDone == nullptr ||
      !SetConsoleCtrlHandler(onControl, TRUE)) {
    if (gWake != nullptr) CloseHandle(gWake);
    if (gDone != nullptr) CloseHandle(gDone);
    gWake = gDone = nullptr;
    return;
  }
  fds_[0] = fds_[1] = 0;  // ok(); the back end waits on wakeEvent()
}

SignalHandlers::~SignalHandlers() {
  if (!ok()) return;
  SetConsoleCtrlHandler(onControl, FALSE);
  // A handler waiting for the end lets Windows end the program now; its
  // events stay, since it may still be about to wait on them.
  SetEvent(gDone);
  gStopSignal = 0;
  gBreaks = 0;
}

namespace signals {

int stopSignal() { return gStopSignal; }
// Windows neither suspends a console program nor tells it to draw again by
// a signal: a new window size comes as an input event.
bool takeRedraw() { return false; }
bool takeSuspend() { return false; }

void* wakeEvent() { return gWake; }

int takeBreaks() { return gBreaks.exchange(0); }

}  // namespace signals

}  // namespace qm
