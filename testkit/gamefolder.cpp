#include "gamefolder.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

#include "savebuilder.h"

namespace qm::test {

GameFolder::GameFolder() {
  // A new folder of the temporary folder's, its owner's only (as mkdtemp
  // makes it, on every system).
  namespace fs = std::filesystem;
  // With '/' between the folders on every system, as the program spells
  // the absolute names it finds (Files::resolve).
  const std::string base = fs::temp_directory_path().generic_string();
  const std::string trimmed = !base.empty() && base.back() == '/'
                                  ? base.substr(0, base.size() - 1)
                                  : base;
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = trimmed + "/qm-test-";
    for (int i = 0; i < 6; ++i) name += kLetters[random() % 36];
    std::error_code ec;
    if (fs::create_directory(name, ec)) {
      fs::permissions(name, fs::perms::owner_all, fs::perm_options::replace,
                      ec);
      path = name;
      return;
    }
    if (ec && ec != std::errc::file_exists)
      throw std::runtime_error("temporary folder: " + ec.message());
  }
  throw std::runtime_error("temporary folder: no free name");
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

bool GameFolder::sameFile(const std::string& a, const std::string& b) const {
  std::error_code error;
  return std::filesystem::equivalent(file(a), file(b), error);
}

}  // namespace qm::test
