// Runs the editor on the scripted back end, in a fresh temporary game folder.
#pragma once

#include <string>
#include <vector>

#include "driver/editor.h"
#include "savebuilder.h"
#include "scripted.h"

namespace qm::test {

// A temporary folder, removed with everything in it when the object goes.
class GameFolder {
 public:
  GameFolder();
  ~GameFolder();
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;
  std::string path;
  std::string file(const std::string& name) const { return path + "/" + name; }
  void put(const std::string& name, const std::vector<uint8_t>& bytes) const;
  std::vector<uint8_t> get(const std::string& name) const;
  // Names of the entries in the folder, sorted.
  std::vector<std::string> entries() const;
  // The two names are one file (hard links).
  bool sameFile(const std::string& a, const std::string& b) const;
};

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
