// Runs the editor on the scripted back end, in a fresh temporary game folder.
#pragma once

#include <string>
#include <vector>

#include "driver/editor.h"
#include "gamefolder.h"
#include "savebuilder.h"
#include "scripted.h"

namespace qm::test {

struct Session {
  // The files through `fs` (the system's, or a test's file system).
  explicit Session(FileSystem& fs = systemFiles()) : files{folder.path, fs} {}
  GameFolder folder;
  ScriptedBackend backend;
  Console console{backend};
  Files files;
  Editor editor{console, files};
  int status = -1;  // the exit status; -1 while the program still runs

  // Runs the program until it exits or waits for a key the script lacks.
  void run();
  bool exited() const { return status >= 0; }

  // A save in slot n (1 to 10, file game.sv<n-1>).
  void putSlot(int n, const build::SaveSpec& recipe) const;
  std::string slotName(int n) const;

  // The text of row y, columns from..to (code page 437 bytes).
  std::string row(int y, int from = 1, int to = kColumns) const {
    return console.text(y, from, to);
  }
  const Cell& at(int x, int y) const { return console.cell(x, y); }
};

}  // namespace qm::test
