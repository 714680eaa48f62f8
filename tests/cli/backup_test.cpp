// --restore and --diff: the backup a change keeps, put back and compared.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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
  std::vector<uint8_t> backup() const {
    return folder.get("game.sv0.qm-backup");
  }
  Ran run(std::vector<std::string> args) const {
    args.push_back(folder.path);
    return runCli(args);
  }
};

const std::string kSaved =
    "saved game.sv0 (the bytes it held are in game.sv0.qm-backup)";
const std::string kRestored =
    "restored game.sv0 from game.sv0.qm-backup (which now holds the bytes "
    "it replaced)";

// --set then --restore gives back the original exactly; a second --restore
// gives back the edit; --diff says what differs each time, in the change
// list's words.
TEST(Backup, RestoreUndoesAndRestoreAgainRedoes) {
  Slot s;
  const build::UnitSpec& u = s.recipe.units[1];
  const Ran set = s.run({"--set", "1", "2.fuel=255", "axis=2000"});
  ASSERT_EQ(set.status, 0) << set.err;
  const std::vector<uint8_t> edited = s.save();
  EXPECT_TRUE(s.backup() == s.original);
  const std::string fuel =
      "unit 2 " + u.name + ": fuel " + std::to_string(u.fuel) + " -> 255";
  const std::string fuelBack =
      "unit 2 " + u.name + ": fuel 255 -> " + std::to_string(u.fuel);
  EXPECT_EQ(lines(set.out), (std::vector<std::string>{
                                fuel, "axis prestige 500 -> 2000", kSaved}));
  EXPECT_EQ(lines(s.run({"--diff", "1"}).out),
            (std::vector<std::string>{fuel, "axis prestige 500 -> 2000"}));

  const Ran undo = s.run({"--restore", "1"});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(lines(undo.out),
            (std::vector<std::string>{fuelBack, "axis prestige 2000 -> 500",
                                      kRestored}));
  EXPECT_TRUE(s.save() == s.original);
  EXPECT_TRUE(s.backup() == edited);
  EXPECT_EQ(lines(s.run({"--diff", "1"}).out),
            (std::vector<std::string>{fuelBack, "axis prestige 2000 -> 500"}));

  const Ran redo = s.run({"--restore", "1"});
  EXPECT_EQ(redo.status, 0) << redo.err;
  EXPECT_TRUE(s.save() == edited);
  EXPECT_TRUE(s.backup() == s.original);
  EXPECT_EQ(s.folder.entries(),
            (std::vector<std::string>{"game.sv0", "game.sv0.qm-backup"}));

  // A later change keeps only the bytes just before it.
  ASSERT_EQ(s.run({"--set", "1", "1.moves=9"}).status, 0);
  EXPECT_TRUE(s.backup() == edited);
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
  EXPECT_EQ(lines(s.run({"--diff", "1"}).out),
            (std::vector<std::string>{moves, "3 other bytes differ"}));
  const json diff = json::parse(s.run({"--diff", "1", "-f", "json"}).out);
  EXPECT_EQ(diff["slot"], 1);
  EXPECT_EQ(diff["file"], "game.sv0");
  EXPECT_EQ(diff["backup"], "game.sv0.qm-backup");
  EXPECT_EQ(diff["other_bytes"], 3);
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
  EXPECT_TRUE(s.backup() == game);

  // One byte, in the singular.
  std::vector<uint8_t> one = s.backup();
  one[0] ^= 0x0F;
  s.folder.put("game.sv0", one);
  EXPECT_EQ(lines(s.run({"--diff", "1"}).out),
            std::vector<std::string>{"1 other byte differs"});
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
              "quartermaster: slot 1 (game.sv0) has no backup "
              "(game.sv0.qm-backup): no save-back has kept its previous "
              "bytes\n");
    EXPECT_TRUE(snapshot(s.folder.path) == before);
  }
  // A backup that holds the save's own bytes: nothing to put back.
  s.folder.put("game.sv0.qm-backup", s.original);
  const FolderState same = snapshot(s.folder.path);
  Ran r = s.run({"--restore", "1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "nothing changes: game.sv0 holds the same bytes as "
            "game.sv0.qm-backup; it has not been written\n");
  EXPECT_TRUE(snapshot(s.folder.path) == same);
  r = s.run({"--diff", "1"});
  EXPECT_EQ(r.out, "game.sv0 holds the same bytes as game.sv0.qm-backup\n");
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
  const std::string name = s.folder.path + "/game.sv0.qm-backup";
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
                "quartermaster: the backup game.sv0.qm-backup is not an "
                "ordinary file (a link, a folder, ...): no save-back kept "
                "it; it has not been read\n");
      EXPECT_TRUE(snapshot(s.folder.path) == before);
    }
  }
  std::filesystem::remove(secret);
}

// A backup longer than any save (a huge sparse file by that name) is
// refused before it is read: no attempt to hold it in memory.
TEST(Backup, ABackupLongerThanAnySaveIsRefusedUnread) {
  Slot s;
  const std::string name = s.folder.path + "/game.sv0.qm-backup";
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
              "quartermaster: the backup game.sv0.qm-backup holds 68719476736 "
              "bytes, more than any save: it is no backup of game.sv0\n");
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
  EXPECT_EQ(diff, std::vector<std::string>{
                      "unit 1 " + recipe.units[0].name + ": fuel " +
                      std::to_string(recipe.units[0].fuel) + " -> 99"});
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
  ASSERT_TRUE(s.backup() == s.original);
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
  EXPECT_TRUE(s.backup() == s.original);
  EXPECT_EQ(s.folder.entries(),
            (std::vector<std::string>{"game.sv0", "game.sv0.qm-backup"}));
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
            (std::vector<std::string>{"GAME.SV3", "GAME.SV3.qm-backup"}));
  EXPECT_TRUE(folder.get("GAME.SV3.qm-backup") == original);
  ASSERT_EQ(runCli({"--restore", "4", folder.path}).status, 0);
  EXPECT_TRUE(folder.get("GAME.SV3") == original);
}

}  // namespace
}  // namespace qm::test
