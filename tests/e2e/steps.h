// Steps the end-to-end runs share.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include "pty.h"

namespace qm::e2e {

// Skips the test when the runs are under wine (underWine()), saying why:
// what it tries is the Linux terminal's (terminfo types, POSIX signals, job
// control, the interposer), or what wine's console cannot show.
#define QM_SKIP_UNDER_WINE(why)  \
  if (!::qm::e2e::underWine()) { \
  } else                         \
    GTEST_SKIP() << "not under wine: " << why

// Why only xterm-256color's runs of a test for each terminal type run under
// wine.
constexpr const char* kOneProfile =
    "the Windows build draws with its one console profile whatever TERM "
    "says; xterm-256color's run stands for it";

// Why a new window size is not tried under wine.
constexpr const char* kNoResize =
    "wine's console takes the terminal's size once, when it starts, and "
    "neither follows a new size nor reports one";

// Ends a run that is still going with SIGTERM, which the program takes like
// declining to save: status 1. Under wine a POSIX signal ends the Windows
// program at once, from outside it (wine's own handling: 128 + 15), so the
// status is not the program's there and goes unchecked; the program's
// ending on signals is tried on Linux.
inline void endWithSigterm(Terminal& t) {
  t.kill(SIGTERM);
  const int status = t.waitExit();
  if (!underWine()) {
    EXPECT_EQ(status, 1);
  }
}

// Waits for the slot menu, opens slot 1 and waits for its roster, whose
// unit counter names `units` units.
inline ::testing::AssertionResult openSlotOne(Terminal& t, int units) {
  if (!t.waitForText("file number to edit"))
    return ::testing::AssertionFailure() << "no slot menu:\n" << t.screenText();
  t.send("1");
  char counter[32];
  std::snprintf(counter, sizeof counter, "Unit   1 of %3d", units);
  if (!t.waitForText(counter, 17))
    return ::testing::AssertionFailure() << "no roster:\n" << t.screenText();
  return ::testing::AssertionSuccess();
}

}  // namespace qm::e2e
