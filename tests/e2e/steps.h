// Steps the end-to-end runs share.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

#include "pty.h"

namespace qm::e2e {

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
