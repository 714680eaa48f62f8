// The signal handlers shared by the back ends, and a back end ending the
// program where it next waits for a key once a stop signal has come.
#include "console/signals.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>

#include "scripted.h"

namespace qm {
namespace {

volatile sig_atomic_t gOwnHandlerRan = 0;
extern "C" void ownHandler(int) { gOwnHandlerRan = 1; }

bool wakeFdReadable(const SignalHandlers& handlers) {
  pollfd fd{handlers.wakeFd(), POLLIN, 0};
  return poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN) != 0;
}

TEST(Signals, AStopSignalEndsTheProgramAtItsNextWaitForAKey) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(sig);
    ScriptedBackend backend;
    backend.keys({key::Enter, key::Enter});
    Console console(backend);
    SignalHandlers handlers;
    ASSERT_TRUE(handlers.ok());
    EXPECT_EQ(console.bioskey(0), key::Enter);
    ASSERT_EQ(std::raise(sig), 0);
    EXPECT_EQ(signals::stopSignal(), sig);
    EXPECT_TRUE(wakeFdReadable(handlers));
    // Sleeps are not cut short; the next wait for a key is.
    console.delay(5);
    EXPECT_EQ(backend.clock, 5);
    const int waits = backend.waits;
    try {
      console.bioskey(1);
      ADD_FAILURE() << "the program went on after the signal";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, 1);
    }
    EXPECT_THROW(console.bioskey(0), ProgramExit);
    EXPECT_EQ(backend.waits, waits);  // the key was not even looked for
    EXPECT_EQ(backend.queue.size(), 1u);
  }
}

TEST(Signals, RedrawAndSuspendAreNotedOnceAndStopNothing) {
  SignalHandlers handlers;
  ASSERT_TRUE(handlers.ok());
  EXPECT_FALSE(signals::takeRedraw());
  ASSERT_EQ(std::raise(SIGWINCH), 0);
  EXPECT_TRUE(signals::takeRedraw());
  EXPECT_FALSE(signals::takeRedraw());
  ASSERT_EQ(std::raise(SIGCONT), 0);
  EXPECT_TRUE(signals::takeRedraw());
  EXPECT_EQ(signals::stopSignal(), 0);
  EXPECT_TRUE(wakeFdReadable(handlers));
}

TEST(Signals, TheHandlersFoundArePutBackAndWhatCameIsForgotten) {
  struct sigaction own {
  }, old{};
  own.sa_handler = ownHandler;
  sigemptyset(&own.sa_mask);
  ASSERT_EQ(sigaction(SIGHUP, &own, &old), 0);
  {
    SignalHandlers handlers;
    ASSERT_EQ(std::raise(SIGHUP), 0);
    EXPECT_EQ(gOwnHandlerRan, 0);
    EXPECT_EQ(signals::stopSignal(), SIGHUP);
  }
  EXPECT_EQ(signals::stopSignal(), 0);
  ASSERT_EQ(std::raise(SIGHUP), 0);
  EXPECT_EQ(gOwnHandlerRan, 1);
  EXPECT_EQ(signals::stopSignal(), 0);
  sigaction(SIGHUP, &old, nullptr);

  // A fresh set starts with nothing noted.
  ScriptedBackend backend;
  backend.keys({key::Enter});
  Console console(backend);
  SignalHandlers handlers;
  EXPECT_EQ(console.bioskey(0), key::Enter);
}

}  // namespace
}  // namespace qm
