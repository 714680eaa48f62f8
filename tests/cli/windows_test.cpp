// What only Windows has, through the real quartermaster.exe: a game folder
// whose name holds a space and letters outside ASCII, saves named in
// capitals, standard output in binary mode, and a save that another program
// holds open (the game) or that is read-only.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run.h"
#include "savebuilder.h"
#include "text/utf16_windows.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

fs::path utf8Path(const std::string& s) {
  return fs::path(std::u8string(s.begin(), s.end()));
}

void put(const fs::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> get(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> names(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::u8string n = e.path().filename().u8string();
    found.emplace_back(n.begin(), n.end());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// A game folder "Général 2" inside a temporary one, with one save.
struct GameFolderWithAName {
  GameFolder base;
  std::string name = base.path + "/G\xc3\xa9n\xc3\xa9ral 2";
  fs::path folder = utf8Path(name);
  std::vector<uint8_t> original;
  explicit GameFolderWithAName(const std::string& save = "game.sv0") {
    fs::create_directory(folder);
    build::SaveSpec recipe;
    recipe.units = build::sampleUnits(6, 0);
    original = build::buildSave(recipe);
    put(folder / save, original);
  }
};

TEST(Windows, AFolderNamedOutsideAsciiIsListedAndSaved) {
  GameFolderWithAName g;
  const Ran list = runBinary({"--list", g.name});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("game.sv0"), std::string::npos) << list.out;

  const Ran set = runBinary({"--set", "1", g.name, "1.fuel=5"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_NE(get(g.folder / "game.sv0"), g.original);
  EXPECT_EQ(get(g.folder / "game.sv0.qm-backup.1"), g.original);
  EXPECT_EQ(names(g.folder),
            (std::vector<std::string>{"game.sv0", "game.sv0.qm-backup.1"}));
}

TEST(Windows, StandardOutputIsBinary) {
  GameFolderWithAName g;
  for (const char* format : {"text", "json", "csv"}) {
    SCOPED_TRACE(format);
    const Ran show = runBinary({"--show", "1", g.name, "--format", format});
    EXPECT_EQ(show.status, 0) << show.err;
    ASSERT_NE(show.out.find('\n'), std::string::npos);
    // CSV's records end in CR LF of their own; nothing adds a CR.
    EXPECT_EQ(show.out.find("\r\r"), std::string::npos);
    if (std::string(format) != "csv") {
      EXPECT_EQ(show.out.find('\r'), std::string::npos);
    }
  }
}

TEST(Windows, ASaveInCapitalsIsOneSlot) {
  GameFolderWithAName g("GAME.SV0");
  const Ran list = runBinary({"--list", "--format", "tsv", g.name});
  EXPECT_EQ(list.status, 0) << list.err;
  const std::vector<std::string> rows = lines(list.out);
  ASSERT_EQ(rows.size(), 10u) << list.out;
  // Named as it is on disk, as the editor names it.
  EXPECT_EQ(split(rows[0], '\t').at(1), "GAME.SV0") << rows[0];
  EXPECT_NE(rows[0].find("Poland"), std::string::npos) << rows[0];
  const Ran set = runBinary({"--set", "1", g.name, "1.fuel=5"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_NE(get(g.folder / "GAME.SV0"), g.original);
  EXPECT_NE(set.out.find("GAME.SV0.qm-backup"), std::string::npos) << set.out;
  EXPECT_EQ(set.out.find("game.sv0"), std::string::npos) << set.out;
  EXPECT_EQ(names(g.folder),
            (std::vector<std::string>{"GAME.SV0", "GAME.SV0.qm-backup.1"}));
}

// The game keeps its save open, sharing reading and writing but not its
// deletion: the save cannot be replaced, and it is not.
TEST(Windows, ASaveHeldOpenByAnotherProgramIsNotWritten) {
  GameFolderWithAName g;
  HANDLE game = CreateFileW(
      (g.folder / "game.sv0").c_str(), GENERIC_READ | GENERIC_WRITE,
      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(game, INVALID_HANDLE_VALUE);
  const Ran set = runBinary({"--set", "1", g.name, "1.fuel=5"});
  CloseHandle(game);
  EXPECT_EQ(set.status, 1);
  EXPECT_NE(set.err.find("held open by another program"), std::string::npos)
      << set.err;
  EXPECT_EQ(get(g.folder / "game.sv0"), g.original);
  for (const std::string& n : names(g.folder))
    EXPECT_EQ(n.find(".qm-new."), std::string::npos) << n;
  // The version kept before the refused move is a copy of its own, never a
  // second name of the live save's file, which the game goes on writing.
  EXPECT_EQ(get(g.folder / "game.sv0.qm-backup.1"), g.original);
  EXPECT_FALSE(
      fs::equivalent(g.folder / "game.sv0.qm-backup.1", g.folder / "game.sv0"));
  EXPECT_EQ(fs::hard_link_count(g.folder / "game.sv0"), 1u);
}

// Windows has no manual pages: --help ends with the guide beside the exe,
// where the zip puts it, and names no man page; where only the exe was
// copied (into the game's folder, as the README says), the zip's guide.
TEST(Windows, HelpPointsToTheGuideBesideTheProgram) {
  GameFolder game;
  const fs::path copy = utf8Path(game.file("quartermaster.exe"));
  fs::copy_file(utf8Path(binaryPath()), copy);
  How how;
  how.program = game.file("quartermaster.exe");
  const std::string prefix = "The user guide: ";
  auto lastLine = [&] {
    const Ran help = runBinary({"--help"}, how);
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out.find("man quartermaster"), std::string::npos)
        << help.out;
    const std::vector<std::string> rows = lines(help.out);
    return rows.empty() ? std::string() : rows.back();
  };
  EXPECT_EQ(lastLine(),
            prefix +
                "korvane.txt, in the zip quartermaster.exe came in (it "
                "is not beside quartermaster.exe)");

  game.put("korvane.txt", {'g'});
  const std::string beside = lastLine();
  ASSERT_EQ(beside.rfind(prefix, 0), 0u) << beside;
  const fs::path guide = utf8Path(beside.substr(prefix.size()));
  EXPECT_EQ(guide.filename(), "korvane.txt");
  EXPECT_TRUE(fs::equivalent(guide.parent_path(), copy.parent_path())) << guide;
}

// What Explorer's properties show: the version --version says, the product
// and its copyright; an icon of its own; a manifest for Windows 10 and 11
// with long names.
TEST(Windows, TheExeSaysWhatItIs) {
  const std::wstring exe = wide(binaryPath());
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  ASSERT_NE(size, 0u) << "no version information";
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, info.data()));
  auto value = [&](const wchar_t* name) {
    void* text = nullptr;
    UINT length = 0;
    const std::wstring key =
        std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(info.data(), key.c_str(), &text, &length) ||
        length == 0)
      return std::string();
    const auto* w = static_cast<const wchar_t*>(text);
    return narrow(w, std::wcslen(w));
  };
  const Ran version = runBinary({"--version"});
  const std::vector<std::string> said = lines(version.out);
  ASSERT_GE(said.size(), 2u);
  EXPECT_EQ("quartermaster " + value(L"ProductVersion"), said[0]);
  EXPECT_EQ(value(L"FileVersion"), value(L"ProductVersion"));
  EXPECT_EQ(value(L"ProductName"), "Quartermaster");
  EXPECT_EQ(value(L"OriginalFilename"), "quartermaster.exe");
  EXPECT_EQ(value(L"LegalCopyright").rfind(said[1], 0), 0u)
      << value(L"LegalCopyright") << " | " << said[1];
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\",
                             reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                std::to_string(HIWORD(fixed->dwFileVersionLS)),
            value(L"FileVersion"));

  HMODULE image =
      LoadLibraryExW(exe.c_str(), nullptr,
                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(image, nullptr);
  EXPECT_NE(FindResourceW(image, MAKEINTRESOURCEW(1), RT_GROUP_ICON), nullptr)
      << "no icon";
  HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_NE(found, nullptr) << "no manifest";
  const auto* bytes =
      static_cast<const char*>(LockResource(LoadResource(image, found)));
  const std::string manifest(bytes, SizeofResource(image, found));
  FreeLibrary(image);
  for (const char* part :
       {"<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
        ">true</longPathAware>", "level=\"asInvoker\""})
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
}

// A folder written as "C:\Games\Panzer General\" reaches the program, by
// Windows' rules, as C:\Games\Panzer General" merged with the argument
// after it: the refusal names that likely cause.
TEST(Windows, AQuoteInAFolderIsExplained) {
  GameFolderWithAName g;
  const std::string hint =
      "(a quote inside an argument: a folder written as "
      "\"C:\\Games\\PANZER\\\" ends in \\\"";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--list", g.name + "\""},
        {"--set", "1", g.name + "\" 1.fuel=5"},
        {"--show", "1", g.name + "\" --format", "json"}}) {
    SCOPED_TRACE(args[1]);
    const Ran r = runBinary(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(hint), std::string::npos) << r.err;
  }
  // A folder named without the last backslash is fine.
  EXPECT_EQ(runBinary({"--list", g.name}).err, "");
}

TEST(Windows, AReadOnlySaveIsNotWritten) {
  GameFolderWithAName g;
  const fs::path save = g.folder / "game.sv0";
  ASSERT_TRUE(SetFileAttributesW(save.c_str(), FILE_ATTRIBUTE_READONLY));
  // Under wine the attribute is the file's mode, which binds no root.
  HANDLE h = CreateFileW(save.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    SetFileAttributesW(save.c_str(), FILE_ATTRIBUTE_NORMAL);
    GTEST_SKIP() << "the read-only attribute does not bind this user (root "
                    "under wine)";
  }
  const Ran set = runBinary({"--set", "1", g.name, "1.fuel=5"});
  SetFileAttributesW(save.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(set.status, 1) << set.err;
  EXPECT_NE(set.err.find("Permission denied"), std::string::npos) << set.err;
  EXPECT_EQ(get(save), g.original);
  EXPECT_EQ(names(g.folder), (std::vector<std::string>{"game.sv0"}));
}

// A disk with room for the save and not for its new version (a small file
// system that tests/windows/full-disk.sh mounts, and names in
// QM_FULL_DISK_FOLDER, as a Linux folder wine shows on its drive Z:):
// --set refuses, saying the disk is full, and writes nothing. Run by that
// script only, hence disabled here.
TEST(FullDisk, DISABLED_TheSaveBackRefusesAndTheSaveStaysWhole) {
  wchar_t given[1024];
  const DWORD n = GetEnvironmentVariableW(L"QM_FULL_DISK_FOLDER", given, 1024);
  ASSERT_TRUE(n > 0 && n < 1024) << "run by tests/windows/full-disk.sh";
  const std::string folder = "Z:" + narrow(given, n);
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(6, 0);
  const std::vector<uint8_t> original = build::buildSave(recipe);
  put(utf8Path(folder) / "game.sv0", original);
  ULARGE_INTEGER free{};
  ASSERT_TRUE(
      GetDiskFreeSpaceExW(wide(folder).c_str(), &free, nullptr, nullptr));
  ASSERT_LT(free.QuadPart, original.size()) << "the disk has room";
  const Ran set = runBinary({"--set", "1", folder, "1.fuel=5"});
  EXPECT_EQ(set.status, 1);
  EXPECT_EQ(set.err,
            "quartermaster: slot 1 (game.sv0): nothing was saved: the new "
            "version of game.sv0 cannot be written: No space left on device "
            "(write). game.sv0 is as it was, read back from the disk.\n");
  EXPECT_EQ(get(utf8Path(folder) / "game.sv0"), original);
  EXPECT_EQ(names(utf8Path(folder)), std::vector<std::string>{"game.sv0"});
}

}  // namespace
}  // namespace qm::test
