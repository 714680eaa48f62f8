// What the Windows console back end asks of the console's control handler
// (signals_windows.cpp) besides console/signals.h: the event it waits on,
// and Ctrl-Break, which the console always reports to the handler, taken as
// a key.
#pragma once

namespace qm::signals {

// The event (a HANDLE) that is set when the handler has noted something.
void* wakeEvent();
// How many times Ctrl-Break was typed since the last call; each call
// forgets them.
int takeBreaks();

}  // namespace qm::signals
