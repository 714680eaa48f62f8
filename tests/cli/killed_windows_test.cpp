// The Windows program killed at each Windows call that changes a file in the
// game folder, through quartermaster_watch.exe (cli/watch/watch_windows.cpp:
// the program with those calls watched in its import table, ended there by
// TerminateProcess): --set, --restore, --set with the backup a copy (hard
// links refused as on FAT), and the full-screen editor's save-back (its
// keys scripted, cli/watch/editor_windows.cpp), each ended just before and
// just after every call of an uninterrupted run. Without any program started
// again, the save is then exactly what it held or exactly the new bytes,
// every version it had and its own old bytes are still in the folder (as
// the save or under a version's name, none torn), and nothing else is left
// but new files of the save-back's pattern, which the next start removes.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "run.h"
#include "save/layout.h"
#include "save/names.h"
#include "text/utf16_windows.h"
#include "watched.h"

namespace qm::test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kKilled = 137;  // what the watcher ends the program with

// The environment the watcher reads, set for the programs this test starts
// and taken away again.
class WatchEnvironment {
 public:
  WatchEnvironment(const std::string& folder, const std::string& log,
                   size_t kill, bool afterIt, bool noLinks) {
    set("QM_WATCH_FOLDER", folder);
    set("QM_WATCH_LOG", log);
    set("QM_WATCH_KILL", kill == 0 ? "" : std::to_string(kill));
    set("QM_WATCH_AFTER", afterIt ? "1" : "");
    set("QM_WATCH_NO_LINKS", noLinks ? "1" : "");
  }
  ~WatchEnvironment() {
    for (const char* name : {"QM_WATCH_FOLDER", "QM_WATCH_LOG", "QM_WATCH_KILL",
                             "QM_WATCH_AFTER", "QM_WATCH_NO_LINKS"})
      set(name, "");
  }
  WatchEnvironment(const WatchEnvironment&) = delete;
  WatchEnvironment& operator=(const WatchEnvironment&) = delete;

 private:
  static void set(const char* name, const std::string& value) {
    SetEnvironmentVariableW(wide(name).c_str(),
                            value.empty() ? nullptr : wide(value).c_str());
  }
};

// The watched program on the folder.
Ran watchedRun(const GameFolder& game, const std::string& program,
               const std::vector<std::string>& args, const std::string& log,
               bool noLinks, size_t kill = 0, bool afterIt = false) {
  const WatchEnvironment environment(game.path, log, kill, afterIt, noLinks);
  How how;
  how.program = program;
  return runBinary(args, how);
}

bool underWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") !=
         nullptr;
}

// One run's start: the files in the folder, the command, and the bytes the
// save holds once it has succeeded.
struct Case {
  const char* what;
  std::vector<std::pair<std::string, Bytes>> files;
  std::vector<std::string> args;  // the folder comes last
  Bytes result;
  bool noLinks = false;  // the file system has no hard links (FAT)
  // The command line, or the full-screen editor with its keys scripted
  // (cli/watch/editor_windows.cpp), which ends with 1.
  std::string program = QM_WATCH_BINARY;
  int status = 0;
};

// What a kill may leave: the save its old or its new bytes; each version
// whole (one of the bytes the folder held, or the save's old ones); every
// version there was, and the save's old bytes, still somewhere; nothing else
// but new files of the save-back's pattern.
bool hidden(const GameFolder& game, const std::string& name) {
  const DWORD a = GetFileAttributesW(wide(game.file(name)).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_HIDDEN) != 0;
}

// The save and its versions are never hidden; the new save left by a kill
// is, as Explorer then does not show it, until it is shown again to take
// the save's name (`newMayShow`: the kill came at or after that rename).
void expectHiddenLeftovers(const GameFolder& game, bool newMayShow) {
  for (const std::string& name : game.entries()) {
    if (name.rfind("game.sv0", 0) == 0) {
      EXPECT_FALSE(hidden(game, name)) << name;
    } else if (name.rfind(".game.sv0.qm-new.", 0) == 0 && !newMayShow) {
      EXPECT_TRUE(hidden(game, name)) << name;
    }
  }
}

void expectNothingLost(const GameFolder& game, const Case& c) {
  const Bytes before = c.files.front().second;
  const std::vector<std::string> names = game.entries();
  if (std::find(names.begin(), names.end(), "game.sv0") == names.end()) {
    ADD_FAILURE() << "the save is gone";
    return;
  }
  const Bytes save = game.get("game.sv0");
  EXPECT_TRUE(save == before || save == c.result) << "the save is torn";
  std::vector<Bytes> known;
  for (const auto& [name, bytes] : c.files) known.push_back(bytes);
  std::vector<Bytes> kept;
  for (const std::string& name : names) {
    if (name == "game.sv0") continue;
    if (name.rfind("game.sv0.qm-backup", 0) == 0) {
      kept.push_back(game.get(name));
      EXPECT_NE(std::find(known.begin(), known.end(), kept.back()), known.end())
          << name << " is torn";
    } else {
      EXPECT_TRUE(isLeftNewFile(name)) << name;
    }
  }
  for (const Bytes& bytes : known) {
    EXPECT_TRUE(save == bytes ||
                std::find(kept.begin(), kept.end(), bytes) != kept.end())
        << "a version was lost";
  }
}

// The calls of an uninterrupted --set under wine (and of the editor's
// save-back, the same function): the new file made (with
// the save's attributes already: no read-only one to give it), written and
// flushed; the save's bytes copied into a new file of the version's,
// written and flushed, and moved to the first version's name (a move that
// replaces nothing); the new file moved over the save. Wine has no rename
// with POSIX semantics, and will not move over a file that is open, so the
// save's handle is closed for the second move. (Windows has no sync of a
// folder: nothing stands for the Linux fsync of it.)
const std::vector<std::string> kWineSetCalls = {
    "CreateFileW .game.sv0.qm-new.*",
    "WriteFile .game.sv0.qm-new.*",
    "FlushFileBuffers .game.sv0.qm-new.*",
    "CreateFileW .game.sv0.qm-backup.qm-new.*",
    "WriteFile .game.sv0.qm-backup.qm-new.*",
    "FlushFileBuffers .game.sv0.qm-backup.qm-new.*",
    "MoveFileExW .game.sv0.qm-backup.qm-new.* game.sv0.qm-backup.1",
    "MoveFileExW .game.sv0.qm-new.* game.sv0",
    "SetFileInformationByHandle(FileRenameInfo) .game.sv0.qm-new.* game.sv0",
    "MoveFileExW .game.sv0.qm-new.* game.sv0",
};

// The bytes the cases start from and end with.
struct Saves {
  Bytes original, older, newest, edited;
  Bytes typed;  // the editor's keys' edit: the first unit's fuel 77
  std::vector<std::pair<std::string, Bytes>> versions;
  Saves() {
    build::SaveSpec recipe;
    recipe.units = build::sampleUnits(3, 0);
    original = build::buildSave(recipe);
    recipe.units[0].fuel = 1;
    older = build::buildSave(recipe);
    recipe.units[0].fuel = 2;
    newest = build::buildSave(recipe);
    recipe.units[0].fuel = 77;
    recipe.axisPrestige = 4000;
    edited = build::buildSave(recipe);
    typed = original;
    typed[kKnownLayouts[0].minUnitOffset + field::Fuel] = 77;
    versions = {{"game.sv0", original},
                {"game.sv0.qm-backup.1", older},
                {"game.sv0.qm-backup.2", newest}};
  }
};

// The calls of an uninterrupted run logged, then the program killed just
// before and just after each.
void killAtEveryCall(const Case& c) {
  SCOPED_TRACE(c.what);
  GameFolder tools;
  auto fresh = [&](const GameFolder& game) {
    for (const auto& [name, bytes] : c.files) game.put(name, bytes);
  };
  std::vector<std::string> args = c.args;
  std::vector<std::string> calls;
  {
    GameFolder game;
    fresh(game);
    args.push_back(game.path);
    const std::string log = tools.file("calls.log");
    const Ran ran = watchedRun(game, c.program, args, log, c.noLinks);
    ASSERT_EQ(ran.status, c.status) << ran.err;
    ASSERT_EQ(game.get("game.sv0"), c.result);
    calls = readWatchLog(log);
  }
  ASSERT_FALSE(calls.empty());
  if (underWine() && c.files.size() == 1) {
    EXPECT_EQ(calls, kWineSetCalls);
  }
  if (c.noLinks) {
    // The copy made, written and flushed before the save is replaced, in
    // this order, and never a second name of the save's file.
    const std::string copy = ".game.sv0.qm-backup.qm-new.*";
    EXPECT_EQ(std::find_if(calls.begin(), calls.end(),
                           [](const std::string& call) {
                             return call.rfind("CreateHardLinkW", 0) == 0;
                           }),
              calls.end());
    size_t at = 0;
    for (const std::string& call :
         {"CreateFileW " + copy, "WriteFile " + copy,
          "FlushFileBuffers " + copy,
          "MoveFileExW " + copy + " game.sv0.qm-backup.3",
          std::string("MoveFileExW .game.sv0.qm-new.* game.sv0")}) {
      const auto found =
          std::find(calls.begin() + static_cast<long>(at), calls.end(), call);
      EXPECT_NE(found, calls.end()) << call << " in its order";
      if (found != calls.end()) at = static_cast<size_t>(found - calls.begin());
    }
  }
  const size_t shown =
      static_cast<size_t>(std::find(calls.begin(), calls.end(),
                                    "MoveFileExW .game.sv0.qm-new.* game.sv0") -
                          calls.begin());
  eachKill(calls, [&](size_t k, bool afterIt) {
    GameFolder game;
    fresh(game);
    args.back() = game.path;
    const Ran ran =
        watchedRun(game, c.program, args, "", c.noLinks, k, afterIt);
    EXPECT_EQ(ran.status, kKilled) << ran.err;
    expectNothingLost(game, c);
    expectHiddenLeftovers(game, k - 1 >= shown);
  });
}

TEST(KilledOnWindows, SettingLeavesTheSaveWhole) {
  const Saves v;
  killAtEveryCall({"--set, no version yet",
                   {{"game.sv0", v.original}},
                   {"--set", "1", "1.fuel=77", "axis=4000"},
                   v.edited});
  killAtEveryCall({"--set, with versions there",
                   v.versions,
                   {"--set", "1", "1.fuel=77", "axis=4000"},
                   v.edited});
}

TEST(KilledOnWindows, RestoringLosesNoVersion) {
  const Saves v;
  killAtEveryCall({"--restore of the oldest version",
                   v.versions,
                   {"--restore", "1", "1"},
                   v.older});
}

// Where no file may have a second name (FAT, exFAT), the backup is the same
// copy: none is ever a second name.
TEST(KilledOnWindows, WithoutHardLinksTheCopyIsWholeFirst) {
  const Saves v;
  killAtEveryCall({"--set, CreateHardLinkW refused",
                   v.versions,
                   {"--set", "1", "1.fuel=77", "axis=4000"},
                   v.edited,
                   true});
}

TEST(KilledOnWindows, TheEditorsSaveBackLeavesTheSaveWhole) {
  const Saves v;
  killAtEveryCall({"the full-screen editor's save-back",
                   {{"game.sv0", v.original}},
                   {},
                   v.typed,
                   false,
                   QM_WATCH_EDITOR,
                   1});
}

}  // namespace
}  // namespace qm::test
