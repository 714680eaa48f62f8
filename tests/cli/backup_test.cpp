// --history, --restore and --diff: the versions a change keeps, listed, put
// back and compared.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "keptversions.h"
#include "run.h"

namespace qm::test {
namespace {

using nlohmann::json;

struct Slot {
  GameFolder folder;
  build::SaveSpec recipe;
  std::vector<uint8_t> original;
  Slot() {
    recipe.units = build::sampleUnits(6, 0);
    original = build::buildSave(recipe);
    folder.put("game.sv0", original);
  }
  std::vector<uint8_t> save() const { return folder.get("game.sv0"); }
  // Version n's bytes.
  std::vector<uint8_t> version(int n) const {
    return folder.get("game.sv0.qm-backup." + std::to_string(n));
  }
  Ran run(std::vector<std::string> args) const {
    args.push_back(folder.path);
    return runCli(args);
  }
  // --history 1 --format json.
  json history() const {
    return json::parse(run({"--history", "1", "-f", "json"}).out);
  }
};

const std::string kSaved =
    "saved game.sv0 (the bytes it held are in game.sv0.qm-backup.1)";
std::string restored(int version, const std::string& from,
                     const std::string& replaced) {
  return "restored game.sv0 from version " + std::to_string(version) + " (" +
         from + "), which is kept; the bytes it replaced are in " + replaced;
}
std::string diffHead(int version, const std::string& from,
                     const std::string& to = "game.sv0") {
  return "from version " + std::to_string(version) + " (" + from + ") to " +
         to + ":";
}

// --set then --restore gives back the original exactly; a second --restore
// gives back the edit; --diff says what differs each time, in the change
// list's words.
TEST(Backup, RestoreUndoesAndRestoreAgainRedoes) {
  Slot s;
  const build::UnitSpec& u = s.recipe.units[1];
  const Ran set = s.run({"--set", "1", "2.fuel=255", "axis=2000"});
  ASSERT_EQ(set.status, 0) << set.err;
  const std::vector<uint8_t> edited = s.save();
  EXPECT_TRUE(s.version(1) == s.original);
  const std::string fuel =
      "unit 2 " + u.name + ": fuel " + std::to_string(u.fuel) + " -> 255";
  const std::string fuelBack =
      "unit 2 " + u.name + ": fuel 255 -> " + std::to_string(u.fuel);
  EXPECT_EQ(lines(set.out), (std::vector<std::string>{
                                fuel, "axis prestige 500 -> 2000", kSaved}));
  EXPECT_EQ(lines(s.run({"--diff", "1"}).out),
            (std::vector<std::string>{diffHead(1, "game.sv0.qm-backup.1"), fuel,
                                      "axis prestige 500 -> 2000"}));

  const Ran undo = s.run({"--restore", "1"});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(lines(undo.out),
            (std::vector<std::string>{
                fuelBack, "axis prestige 2000 -> 500",
                restored(1, "game.sv0.qm-backup.1", "game.sv0.qm-backup.2")}));
  EXPECT_TRUE(s.save() == s.original);
  // The edit is the newest version; the one restored keeps its number.
  EXPECT_TRUE(s.version(2) == edited);
  EXPECT_TRUE(s.version(1) == s.original);
  EXPECT_EQ(lines(s.run({"--diff", "1"}).out),
            (std::vector<std::string>{diffHead(2, "game.sv0.qm-backup.2"),
                                      fuelBack, "axis prestige 2000 -> 500"}));

  const Ran redo = s.run({"--restore", "1"});
  EXPECT_EQ(redo.status, 0) << redo.err;
  EXPECT_EQ(lines(redo.out).back(),
            restored(2, "game.sv0.qm-backup.2", "game.sv0.qm-backup.3"));
  EXPECT_TRUE(s.save() == edited);
  EXPECT_TRUE(s.version(3) == s.original);
  EXPECT_EQ(s.folder.entries(),
            (std::vector<std::string>{"game.sv0", "game.sv0.qm-backup.1",
                                      "game.sv0.qm-backup.2",
                                      "game.sv0.qm-backup.3"}));

  // A later change keeps every version, and the bytes just before it as
  // the newest.
  ASSERT_EQ(s.run({"--set", "1", "1.moves=9"}).status, 0);
  EXPECT_TRUE(s.version(4) == edited);
  EXPECT_TRUE(s.version(3) == s.original);
  EXPECT_TRUE(s.version(2) == edited);
  EXPECT_TRUE(s.version(1) == s.original);
}

// Bytes that differ outside the values the editor knows are counted, not
// hidden; --restore puts them back too.
TEST(Backup, OtherBytesAreCounted) {
  Slot s;
  ASSERT_EQ(s.run({"--set", "1", "3.moves=200"}).status, 0);
  std::vector<uint8_t> game = s.save();
  game[0] ^= 0xFF;   // not interpreted
  game[20] ^= 0x01;  // in the second label
  // The name of unit 1, which the editor never writes.
  game[static_cast<size_t>(build::recordOffset(0, 0) + 2)] ^= 0x01;
  s.folder.put("game.sv0", game);
  const std::string moves = "unit 3 " + s.recipe.units[2].name + ": moves " +
                            std::to_string(s.recipe.units[2].moves) + " -> 200";
  // Each listed by its offset, with what it held and holds.
  const size_t name = static_cast<size_t>(build::recordOffset(0, 0) + 2);
  auto hexOf = [](unsigned b) {
    char text[4];
    std::snprintf(text, sizeof text, "%02x", b);
    return std::string(text);
  };
  auto byteLine = [&](size_t at) {
    char where[32];
    std::snprintf(where, sizeof where, "%zu (0x%zx)", at, at);
    return "  byte " + std::string(where) + ": " + hexOf(s.version(1)[at]) +
           " -> " + hexOf(game[at]);
  };
  EXPECT_EQ(
      lines(s.run({"--diff", "1"}).out),
      (std::vector<std::string>{diffHead(1, "game.sv0.qm-backup.1"), moves,
                                "3 other bytes differ:", byteLine(0),
                                byteLine(20), byteLine(name)}));
  const json diff = json::parse(s.run({"--diff", "1", "-f", "json"}).out);
  EXPECT_EQ(diff["slot"], 1);
  EXPECT_EQ(diff["file"], "game.sv0");
  EXPECT_EQ(diff["from"], "version 1 (game.sv0.qm-backup.1)");
  EXPECT_EQ(diff["to"], "game.sv0");
  EXPECT_EQ(diff["other_bytes"], 3);
  ASSERT_EQ(diff["other"].size(), 3u);
  EXPECT_EQ(diff["other"][2], json({{"offset", name},
                                    {"length", 1},
                                    {"from", hexOf(s.version(1)[name])},
                                    {"to", hexOf(game[name])}}));
  ASSERT_EQ(diff["units"].size(), 1u);
  EXPECT_EQ(diff["units"][0]["number"], 3);
  EXPECT_EQ(diff["units"][0]["name"], s.recipe.units[2].name);
  EXPECT_EQ(
      diff["units"][0]["changes"],
      json::parse("{\"moves\": {\"from\": " +
                  std::to_string(s.recipe.units[2].moves) + ", \"to\": 200}}"));
  EXPECT_EQ(diff["prestige"], json::object());

  const Ran restore = s.run({"--restore", "1"});
  EXPECT_EQ(restore.status, 0) << restore.err;
  EXPECT_EQ(lines(restore.out)[1], "3 other bytes change");
  EXPECT_TRUE(s.save() == s.original);
  EXPECT_TRUE(s.version(2) == game);

  // One byte, in the singular.
  std::vector<uint8_t> one = s.version(2);
  one[0] ^= 0x0F;
  s.folder.put("game.sv0", one);
  const std::vector<std::string> newest = lines(s.run({"--diff", "1"}).out);
  ASSERT_GE(newest.size(), 2u);
  EXPECT_EQ(newest[0], diffHead(2, "game.sv0.qm-backup.2"));
  EXPECT_EQ(newest[1], "1 other byte differs:");
  EXPECT_EQ(lines(s.run({"--restore", "1"}).out)[0], "1 other byte changes");
}

TEST(Backup, NoBackupNoDifference) {
  Slot s;
  const FolderState before = snapshot(s.folder.path);
  for (const char* mode : {"--restore", "--diff"}) {
    const Ran r = s.run({mode, "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "quartermaster: slot 1 (game.sv0) has no version kept: no "
              "save-back has kept its previous bytes\n");
    EXPECT_TRUE(snapshot(s.folder.path) == before);
  }
  // A backup that holds the save's own bytes: nothing to put back.
  s.folder.put("game.sv0.qm-backup.1", s.original);
  const FolderState same = snapshot(s.folder.path);
  Ran r = s.run({"--restore", "1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "nothing changes: game.sv0 holds the same bytes as version 1 "
            "(game.sv0.qm-backup.1); it has not been written\n");
  EXPECT_TRUE(snapshot(s.folder.path) == same);
  r = s.run({"--diff", "1"});
  EXPECT_EQ(lines(r.out), (std::vector<std::string>{
                              diffHead(1, "game.sv0.qm-backup.1"),
                              "game.sv0 holds the same bytes as version 1 "
                              "(game.sv0.qm-backup.1)"}));
  EXPECT_EQ(json::parse(s.run({"--diff", "1", "-f", "json"}).out)["units"],
            json::array());
}

// A backup that is not an ordinary file (a link planted by that name, say
// in a shared folder, leading to a file only the user may read) is never
// read, nor put into the save.
TEST(Backup, ABackupThatIsNoOrdinaryFileIsNotRead) {
  Slot s;
  const std::string secret = s.folder.path + "-secret";
  std::ofstream{secret} << "not for the save";
  const std::string name = s.folder.path + "/game.sv0.qm-backup.1";
  for (const std::string& target : {secret, s.folder.path}) {
    SCOPED_TRACE(target);
    std::filesystem::remove(name);
    std::filesystem::create_symlink(target, name);
    const FolderState before = snapshot(s.folder.path);
    for (const char* mode : {"--restore", "--diff"}) {
      const Ran r = s.run({mode, "1"});
      EXPECT_EQ(r.status, 1) << mode;
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err,
                "quartermaster: version 1 (game.sv0.qm-backup.1) of game.sv0 "
                "has not been read: it is a symbolic link\n");
      EXPECT_TRUE(snapshot(s.folder.path) == before);
    }
  }
  std::filesystem::remove(secret);
}

// A backup longer than any save (a huge sparse file by that name) is
// refused before it is read: no attempt to hold it in memory.
TEST(Backup, ABackupLongerThanAnySaveIsRefusedUnread) {
  Slot s;
  const std::string name = s.folder.path + "/game.sv0.qm-backup.1";
  std::ofstream{name};
  ASSERT_EQ(::truncate(name.c_str(), off_t{1} << 36), 0);
  // (No snapshot: it would read the 64 GiB.)
  auto names = [&] {
    std::vector<std::string> n;
    for (const auto& e : std::filesystem::directory_iterator(s.folder.path))
      n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  };
  const std::vector<std::string> before = names();
  for (const char* mode : {"--restore", "--diff"}) {
    const Ran r = s.run({mode, "1"});
    EXPECT_EQ(r.status, 1) << mode;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "quartermaster: version 1 (game.sv0.qm-backup.1) of game.sv0 "
              "has not been read: it holds 68719476736 bytes, no known "
              "layout's length\n");
    EXPECT_EQ(s.save(), s.original);
    EXPECT_EQ(std::filesystem::file_size(name), uintmax_t{1} << 36);
    EXPECT_EQ(names(), before);
  }
}

// A save made in the full-screen editor keeps the same backup: --diff shows
// the edit, --restore undoes it.
TEST(Backup, UndoesTheFullScreenEditorsSave) {
  Session screen;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(4, 0);
  screen.putSlot(1, recipe);
  const std::vector<uint8_t> original = screen.folder.get("game.sv0");
  screen.backend.type("1");
  screen.backend.keys({key::Right, key::Right, key::Enter});
  screen.backend.type("99");
  screen.backend.keys({key::Enter, key::Q, key::y, key::y});
  screen.run();
  ASSERT_EQ(screen.status, 1);
  const std::vector<std::string> diff =
      lines(runCli({"--diff", "1", screen.folder.path}).out);
  EXPECT_EQ(diff, (std::vector<std::string>{
                      diffHead(1, "game.sv0.qm-backup.1"),
                      "unit 1 " + recipe.units[0].name + ": fuel " +
                          std::to_string(recipe.units[0].fuel) + " -> 99"}));
  EXPECT_EQ(runCli({"--restore", "1", screen.folder.path}).status, 0);
  EXPECT_TRUE(screen.folder.get("game.sv0") == original);
}

// A --set whose new version cannot be written (a full disk) saves nothing
// and leaves the backup of the save before it exactly as it was, so that
// --restore still undoes that one.
TEST(Backup, AFailedSetLeavesThePreviousBackup) {
  Slot s;
  ASSERT_EQ(s.run({"--set", "1", "2.fuel=255"}).status, 0);
  const std::vector<uint8_t> edited = s.save();
  ASSERT_TRUE(s.version(1) == s.original);
  const FaultHook fullDisk = [](const Operation& o) {
    if (o.op == FileOp::Write && o.phase == Phase::Write &&
        o.file.find(".game.sv0.qm-new.") != std::string::npos)
      return Fault::shortAt(o, o.offset);
    return Fault::None;
  };
  const Ran failed =
      runCli({"--set", "1", "2.fuel=7", s.folder.path}, false, fullDisk);
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("No space left on device"), std::string::npos)
      << failed.err;
  EXPECT_TRUE(s.save() == edited);
  EXPECT_TRUE(s.version(1) == s.original);
  EXPECT_EQ(s.folder.entries(),
            (std::vector<std::string>{"game.sv0", "game.sv0.qm-backup.1"}));
  ASSERT_EQ(s.run({"--restore", "1"}).status, 0);
  EXPECT_TRUE(s.save() == s.original);
}

// The backup is looked up by the save's name as it is on disk.
TEST(Backup, NamedAfterTheSaveAsItIsOnDisk) {
  GameFolder folder;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, 0);
  const std::vector<uint8_t> original = build::buildSave(recipe);
  folder.put("GAME.SV3", original);
  ASSERT_EQ(runCli({"--set", "4", "1.fuel=1", folder.path}).status, 0);
  EXPECT_EQ(folder.entries(),
            (std::vector<std::string>{"GAME.SV3", "GAME.SV3.qm-backup.1"}));
  EXPECT_TRUE(folder.get("GAME.SV3.qm-backup.1") == original);
  ASSERT_EQ(runCli({"--restore", "4", folder.path}).status, 0);
  EXPECT_TRUE(folder.get("GAME.SV3") == original);
}

// Twelve save-backs in a row leave the first version (the save as it was
// before the first) and the last ten, which --history lists newest first
// (in text and JSON) and --restore brings back byte for byte, each restore
// keeping the save's bytes as a version too. The first is never dropped:
// the number kept counts the others.
TEST(Versions, TheFirstVersionAndTheLastTenComeBackByteForByte) {
  Slot s;
  std::vector<std::vector<uint8_t>> saves = {s.original};
  for (int i = 1; i <= 12; ++i) {
    ASSERT_EQ(s.run({"--set", "1", "1.fuel=" + std::to_string(i)}).status, 0);
    saves.push_back(s.save());
  }
  // Version k holds the save as it was before the k-th save-back; version 2
  // went at the twelfth.
  const std::vector<unsigned> numbers = {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 1};
  const json history = s.history();
  ASSERT_EQ(history.size(), numbers.size());
  for (size_t i = 0; i < numbers.size(); ++i) {
    EXPECT_EQ(history[i]["version"], numbers[i]);
    EXPECT_EQ(history[i]["file"],
              "game.sv0.qm-backup." + std::to_string(numbers[i]));
    EXPECT_EQ(history[i]["length"], s.original.size());
    EXPECT_EQ(history[i]["units"], json::array({1}));
    EXPECT_EQ(history[i]["values"], json::array({"fuel"}));
  }
  EXPECT_FALSE(std::filesystem::exists(s.folder.file("game.sv0.qm-backup.2")));
  EXPECT_TRUE(s.version(1) == s.original);
  const std::vector<std::string> text = lines(s.run({"--history", "1"}).out);
  ASSERT_EQ(text.size(), numbers.size());
  EXPECT_EQ(text[0].substr(0, 4), "12  ");
  EXPECT_NE(text[0].find(" bytes  game.sv0.qm-backup.12  to game.sv0: unit 1: "
                         "fuel"),
            std::string::npos)
      << text[0];
  // Each back, byte for byte, in any order; each restore keeps the save's
  // bytes as a version too (thirty kept for this), and every version keeps
  // its number and its name.
  {
    const KeptVersions thirty("30");
    unsigned next = 13;
    for (unsigned k : {3u, 12u, 1u, 7u, 4u, 11u, 5u, 10u, 6u, 9u, 8u}) {
      SCOPED_TRACE(k);
      const std::vector<uint8_t> was = s.save();
      const Ran r = s.run({"--restore", "1", std::to_string(k)});
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(s.save() == saves[k - 1]);
      EXPECT_TRUE(s.version(static_cast<int>(next++)) == was);
      EXPECT_TRUE(s.version(static_cast<int>(k)) == saves[k - 1]);
    }
  }
  EXPECT_EQ(s.history().size(), 22u);
  // Back to the ten kept by default: the next save drops all but the first
  // and the last ten.
  ASSERT_EQ(s.run({"--set", "1", "1.fuel=200"}).status, 0);
  const json kept = s.history();
  ASSERT_EQ(kept.size(), 11u);
  EXPECT_EQ(kept[0]["version"], 24);
  EXPECT_EQ(kept[9]["version"], 15);
  EXPECT_EQ(kept[10]["version"], 1);
  EXPECT_TRUE(s.version(1) == s.original);
}

// Every restore keeps the save's bytes first: any version restored, then
// another, loses nothing; --diff compares any two.
TEST(Versions, RestoringAnyVersionLosesNothing) {
  Slot s;
  ASSERT_EQ(s.run({"--set", "1", "1.fuel=1"}).status, 0);
  const std::vector<uint8_t> one = s.save();
  ASSERT_EQ(s.run({"--set", "1", "1.fuel=2"}).status, 0);
  const std::vector<uint8_t> two = s.save();
  // Versions: 1 the original, 2 the first edit.
  EXPECT_EQ(
      lines(s.run({"--diff", "1", "1", "2"}).out)[0],
      diffHead(1, "game.sv0.qm-backup.1", "version 2 (game.sv0.qm-backup.2)"));
  ASSERT_EQ(s.run({"--restore", "1", "1"}).status, 0);
  EXPECT_TRUE(s.save() == s.original);
  ASSERT_EQ(s.run({"--restore", "1", "2"}).status, 0);
  EXPECT_TRUE(s.save() == one);
  std::multiset<std::vector<uint8_t>> all;
  for (const std::string& name : s.folder.entries())
    all.insert(s.folder.get(name));
  for (const auto& bytes : {s.original, one, two})
    EXPECT_GT(all.count(bytes), 0u);
  const Ran none = s.run({"--restore", "1", "9"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err,
            "quartermaster: slot 1 (game.sv0) has no version 9 (--history 1 "
            "lists them)\n");
}

// A version planted by another user, or of another length, is never read
// unless named (another length) or at all (another owner).
TEST(Versions, AVersionOfAnotherOwnerOrLengthIsRefused) {
  Slot s;
  std::vector<uint8_t> shorter(s.original.begin(), s.original.end() - 1);
  s.folder.put("game.sv0.qm-backup.1", shorter);
  Ran r = s.run({"--restore", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no known layout's length"), std::string::npos) << r.err;
  if (geteuid() == 0) {
    s.folder.put("game.sv0.qm-backup.1", {'h', 'i', '\n'});
    ASSERT_EQ(
        chown(s.folder.file("game.sv0.qm-backup.1").c_str(), 65534, 65534), 0);
    r = s.run({"--restore", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "quartermaster: version 1 (game.sv0.qm-backup.1) of game.sv0 "
              "has not been read: it belongs to user 65534, neither the "
              "save's owner nor you\n");
    EXPECT_TRUE(s.save() == s.original);
  }
}

// A save of the same bytes writes nothing and keeps every version.
TEST(Versions, TheSameValuesWriteNothing) {
  Slot s;
  ASSERT_EQ(s.run({"--set", "1", "1.fuel=99"}).status, 0);
  const FolderState before = snapshot(s.folder.path);
  const Ran r = s.run({"--set", "1", "1.fuel=99"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(snapshot(s.folder.path) == before);
  EXPECT_TRUE(s.version(1) == s.original);
}

// A slot planted as a symbolic link by another user (in a shared, sticky
// folder, leading to root's save in a private folder) is never followed by
// a change: nothing is written, there or in the shared folder, and the
// refusal says why. --history and --diff refuse it alike.
TEST(Versions, AnotherUsersLinkIsNeverFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant another's link";
  GameFolder shared, secret;
  ASSERT_EQ(chmod(secret.path.c_str(), 0700), 0);
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, 0);
  const std::vector<uint8_t> original = build::buildSave(recipe);
  secret.put("root.sav", original);
  ASSERT_EQ(chmod(shared.path.c_str(), 01777), 0);
  ASSERT_EQ(
      symlink(secret.file("root.sav").c_str(), shared.file("game.sv0").c_str()),
      0);
  ASSERT_EQ(lchown(shared.file("game.sv0").c_str(), 65534, 65534), 0);
  const std::string why =
      "game.sv0 is a symbolic link of user 65534's, neither yours nor root's";
  const Ran set = runCli({"--set", "1", "1.fuel=9", shared.path});
  EXPECT_EQ(set.status, 1);
  EXPECT_NE(set.err.find(why), std::string::npos) << set.err;
  for (const char* mode : {"--history", "--diff", "--restore"}) {
    const Ran r = runCli({mode, "1", shared.path});
    EXPECT_EQ(r.status, 1) << mode;
    EXPECT_NE(r.err.find(why), std::string::npos) << r.err;
  }
  EXPECT_TRUE(secret.get("root.sav") == original);
  EXPECT_EQ(secret.entries(), std::vector<std::string>{"root.sav"});
  EXPECT_EQ(shared.entries(), std::vector<std::string>{"game.sv0"});
}

// A --restore whose last step fails (the swap of the new file with the
// save) says what the save holds, that every version is kept and which
// one the rename before made; and so
// it is: the version restored, the one before and the save's own bytes.
TEST(Versions, ARestoreThatFailsSaysWhatIsKept) {
  Slot s;
  ASSERT_EQ(s.run({"--set", "1", "1.fuel=1"}).status, 0);
  ASSERT_EQ(s.run({"--set", "1", "1.fuel=2"}).status, 0);
  const std::vector<uint8_t> now = s.save();
  const std::vector<uint8_t> one = s.version(2);
  const FaultHook swapFails = [](const Operation& o) {
    if (o.op == FileOp::Rename && o.phase == Phase::Replace) return Fault::Fail;
    return Fault::None;
  };
  const Ran r =
      runCli({"--restore", "1", "1", s.folder.path}, false, swapFails);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("game.sv0 is as it was, read back from the disk. Its "
                       "3 versions are kept. The bytes it held are kept as "
                       "game.sv0.qm-backup.3."),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(s.save() == now);
  EXPECT_TRUE(s.version(3) == now);
  EXPECT_TRUE(s.version(2) == one);
  EXPECT_TRUE(s.version(1) == s.original);
}

// A version restored is not dropped by the restore that brings it back,
// even past the number kept; the next save drops it. The first version
// stays throughout.
TEST(Versions, TheVersionRestoredStaysPastTheNumberKept) {
  Slot s;
  const KeptVersions three("3");
  for (const char* edit : {"1.fuel=1", "1.fuel=2", "1.fuel=3", "1.fuel=4"})
    ASSERT_EQ(s.run({"--set", "1", edit}).status, 0);
  const std::vector<uint8_t> second = s.version(2);
  EXPECT_EQ(s.history().size(), 4u);
  ASSERT_EQ(s.run({"--restore", "1", "2"}).status, 0);
  EXPECT_TRUE(s.save() == second);
  EXPECT_TRUE(s.version(2) == second);
  EXPECT_EQ(s.history().size(), 5u);
  ASSERT_EQ(s.run({"--set", "1", "1.fuel=5"}).status, 0);
  const json kept = s.history();
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept[0]["version"], 6);
  EXPECT_EQ(kept[2]["version"], 4);
  EXPECT_EQ(kept[3]["version"], 1);
  EXPECT_TRUE(s.version(1) == s.original);
}

}  // namespace
}  // namespace qm::test
