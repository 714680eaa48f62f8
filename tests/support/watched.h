// What the interposed library (tests/e2e/interposer/watch.cpp) shows of a
// save-back, shared by the kill tests of the full-screen editor and of the
// edit modes, which make the same calls in the same order
// (saveBackCalls, savebackcalls.h).
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "harness.h"
#include "save/names.h"
#include "savebackcalls.h"

namespace qm::test {

// The calls a logged run made, a new file's random suffix written as "*".
inline std::vector<std::string> readWatchLog(const std::string& path) {
  static const std::regex suffix("qm-new\\.[A-Za-z0-9]{6}");
  std::ifstream in(path);
  std::vector<std::string> calls;
  std::string line;
  while (std::getline(in, line))
    calls.push_back(std::regex_replace(line, suffix, "qm-new.*"));
  return calls;
}

// Each call of an uninterrupted run in turn, the program to be killed just
// before it and just after it: run(k, afterIt), k from 1, with the call
// named in the test's trace.
template <typename Run>
void eachKill(const std::vector<std::string>& calls, Run run) {
  for (size_t k = 1; k <= calls.size(); ++k) {
    for (const bool afterIt : {false, true}) {
      SCOPED_TRACE(std::string(afterIt ? "killed after " : "killed before ") +
                   calls[k - 1]);
      run(k, afterIt);
    }
  }
}

// After a save-back of game.sv0 was killed: the save is exactly the
// original or exactly the edit, its first version (when there is one, and
// always once the save is the edit) the original, in a file of its own,
// never a second name of the save's, and nothing else is left but new
// files of the save-back's pattern. Returns whether there is a version.
inline bool expectWholeAfterKill(const GameFolder& game,
                                 const std::vector<uint8_t>& original,
                                 const std::vector<uint8_t>& edited) {
  const std::vector<uint8_t> save = game.get("game.sv0");
  EXPECT_TRUE(save == original || save == edited);
  bool backup = false;
  for (const std::string& name : game.entries()) {
    if (name == "game.sv0") continue;
    if (name == "game.sv0.qm-backup.1") {
      backup = true;
      EXPECT_TRUE(game.get(name) == original);
      EXPECT_FALSE(game.sameFile(name, "game.sv0")) << name;
      continue;
    }
    EXPECT_TRUE(isLeftNewFile(name)) << name;
  }
  if (save == edited) {
    EXPECT_TRUE(backup);
  }
  return backup;
}

}  // namespace qm::test
