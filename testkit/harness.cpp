#include "harness.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "savefiles/slotname.h"

namespace qm::test {

GameFolder::GameFolder() {
  std::string base = std::filesystem::temp_directory_path().string();
  std::string templ = base + "/qm-test-XXXXXX";
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp");
  path = templ;
}

GameFolder::~GameFolder() {
  std::error_code ec;
  // Undo any permission changes a test made, then remove everything.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path, ec);
}

void GameFolder::put(const std::string& name,
                     const std::vector<uint8_t>& bytes) const {
  build::writeFile(file(name), bytes);
}

std::vector<uint8_t> GameFolder::get(const std::string& name) const {
  return build::readFile(file(name));
}

std::vector<std::string> GameFolder::entries() const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void Session::run() {
  try {
    status = editor.run();
  } catch (const ScriptEnded&) {
    status = -1;
  }
}

std::string Session::slotName(int n) const { return slotFileName(n); }

void Session::putSlot(int n, const build::SaveSpec& recipe) const {
  folder.put(slotName(n), build::buildSave(recipe));
}

}  // namespace qm::test
