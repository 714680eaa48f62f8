// A temporary game folder for tests: nothing of the Editor, so that the save
// core's own tests use it too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace qm::test
