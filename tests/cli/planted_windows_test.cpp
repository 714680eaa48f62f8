// What the Linux tests plant with POSIX calls, planted with Windows' own at
// every name the save-back and the versions use, and run through the real
// quartermaster.exe: a folder, a read-only file and a file of 5 GiB (sparse,
// past what a 32-bit length can say). Then a game folder whose name is
// longer than the old limit of 260 characters.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <winioctl.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "run.h"
#include "savebuilder.h"
#include "text/utf16_windows.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

enum class Plant { Folder, ReadOnly, Huge };

const char* plantName(Plant p) {
  return p == Plant::Folder     ? "a folder"
         : p == Plant::ReadOnly ? "a read-only file"
                                : "a file of 5 GiB";
}

constexpr long long kHuge = 5LL << 30;
const Bytes kPlanted = {'p', 'l', 'a', 'n', 't'};

void plant(const GameFolder& game, const std::string& name, Plant p) {
  const std::wstring path = wide(game.file(name));
  if (p == Plant::Folder) {
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
    return;
  }
  if (p == Plant::ReadOnly) {
    game.put(name, kPlanted);
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    return;
  }
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &n, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = kHuge;
  const bool made =
      SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  CloseHandle(h);
  ASSERT_TRUE(made);
}

// The planted thing is under `name`, as it was planted.
bool stillThere(const GameFolder& game, const std::string& name, Plant p) {
  const fs::path path = game.file(name);
  std::error_code error;
  if (p == Plant::Folder) return fs::is_directory(path, error);
  if (!fs::is_regular_file(path, error)) return false;
  if (p == Plant::Huge) return fs::file_size(path, error) == uintmax_t(kHuge);
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY) != 0 &&
         game.get(name) == kPlanted;
}

void clearReadOnly(const GameFolder& game) {
  for (const std::string& name : game.entries())
    SetFileAttributesW(wide(game.file(name)).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A --set and a --restore with something planted at each name: the command
// does its work, the new version under the next number after the highest
// of the user's own versions (a name taken is passed over); the planted
// thing is never read, changed, renamed over or lost; and nothing is left
// behind.
TEST(PlantedOnWindows, NothingPlantedStopsASaveOrIsLost) {
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, 0);
  const Bytes original = build::buildSave(recipe);
  recipe.units[0].fuel = 5;
  const Bytes edited = build::buildSave(recipe);
  recipe.units[0].fuel = 9;
  const Bytes older = build::buildSave(recipe);
  const std::vector<std::string> names = {
      "game.sv0.qm-backup", "game.sv0.qm-backup.7", ".game.sv0.qm-new.Ab12Cd",
      ".game.sv0.qm-backup.qm-new.Ab12Cd", "game.sv0.qm-journal"};
  for (const std::string& name : names) {
    for (const Plant p : {Plant::Folder, Plant::ReadOnly, Plant::Huge}) {
      for (const bool restore : {false, true}) {
        SCOPED_TRACE(name + ", " + plantName(p) +
                     (restore ? ", --restore" : ", --set"));
        GameFolder game;
        game.put("game.sv0", original);
        // The version restored, by its number.
        if (restore) game.put("game.sv0.qm-backup.1", older);
        plant(game, name, p);
        const Ran r = restore
                          ? runBinary({"--restore", "1", "1", game.path})
                          : runBinary({"--set", "1", game.path, "1.fuel=5"});
        // The next number after the highest of the user's own versions (a
        // file at .7 is one; a folder is none).
        unsigned highest = restore ? 1 : 0;
        if (name == "game.sv0.qm-backup.7" && p != Plant::Folder) highest = 7;
        const std::string made =
            "game.sv0.qm-backup." + std::to_string(highest + 1);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(game.get("game.sv0"), restore ? older : edited);
        EXPECT_EQ(game.get(made), original);
        EXPECT_TRUE(stillThere(game, name, p));
        std::vector<std::string> expected = {"game.sv0", name, made};
        if (restore) expected.push_back("game.sv0.qm-backup.1");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(game.entries(), expected);
        clearReadOnly(game);
      }
    }
  }
}

// A name as \\?\ takes it: absolute, '\' between folders.
std::wstring longName(const std::string& name) {
  std::wstring w = L"\\\\?\\" + fs::absolute(wide(name)).wstring();
  std::replace(w.begin() + 4, w.end(), L'/', L'\\');
  return w;
}

// A game folder whose name is longer than MAX_PATH (260): every mode that
// changes a save works there, through \\?\ names, as in any other folder.
TEST(PlantedOnWindows, AFolderPastTheOldLengthLimitWorksAsAnyOther) {
  GameFolder base;
  std::string folder = base.path;
  while (folder.size() <= 300) {
    folder += "/" + std::string(60, 'a');
    ASSERT_TRUE(CreateDirectoryW(longName(folder).c_str(), nullptr));
  }
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, 0);
  const Bytes original = build::buildSave(recipe);
  {
    // Written through \\?\ as well: the test's own library has no long
    // names.
    const std::wstring save = longName(folder + "/game.sv0");
    HANDLE h = CreateFileW(save.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    WriteFile(h, original.data(), static_cast<DWORD>(original.size()), &put,
              nullptr);
    CloseHandle(h);
  }
  const Ran list = runBinary({"--list", folder});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("1\tgame.sv0\t1\tPoland"), std::string::npos)
      << list.out;
  const Ran set = runBinary({"--set", "1", folder, "1.fuel=5"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_NE(set.out.find("saved game.sv0 (the bytes it held are in "
                         "game.sv0.qm-backup.1)"),
            std::string::npos)
      << set.out;
  const Ran history = runBinary({"--history", "1", folder});
  EXPECT_EQ(history.status, 0) << history.err;
  EXPECT_NE(history.out.find("game.sv0.qm-backup"), std::string::npos)
      << history.out;
  const Ran restore = runBinary({"--restore", "1", "1", folder});
  EXPECT_EQ(restore.status, 0) << restore.err;
  const Ran show = runBinary({"--show", "1", folder, "--format", "csv"});
  EXPECT_EQ(show.status, 0) << show.err;
  const Ran again = runBinary({"--diff", "1", folder});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("fuel 5 -> "), std::string::npos) << again.out;
}

}  // namespace
}  // namespace qm::test
