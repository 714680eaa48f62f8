// What another user, another program or a planted name can do to a save's
// versions, through the command line: each version is written once under a
// number of its own, which nothing planted moves or blocks, and every one
// on disk is listed, trusted or not.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "keptversions.h"
#include "run.h"

namespace qm::test {
namespace {

using nlohmann::json;

constexpr uid_t kNobody = 65534;

struct Slot {
  GameFolder folder;
  build::SaveSpec recipe;
  std::vector<uint8_t> original;
  Slot() {
    recipe.units = build::sampleUnits(6, 0);
    original = build::buildSave(recipe);
    folder.put("game.sv0", original);
  }
  Ran set(int fuel) const {
    return runCli(
        {"--set", "1", "1.fuel=" + std::to_string(fuel), folder.path});
  }
  std::string version(unsigned n) const {
    return "game.sv0.qm-backup." + std::to_string(n);
  }
  json history() const {
    const Ran r = runCli({"--history", "1", "-f", "json", folder.path});
    return json::parse(r.out);
  }
  // Another user's file at `name` (as nobody would plant it).
  void plant(const std::string& name, const std::vector<uint8_t>& bytes) const {
    folder.put(name, bytes);
    EXPECT_EQ(chown(folder.file(name).c_str(), kNobody, kNobody), 0);
  }
};

// The numbers listed, newest first, and which were read.
std::vector<std::pair<unsigned, bool>> listed(const json& history) {
  std::vector<std::pair<unsigned, bool>> all;
  for (const json& v : history)
    all.emplace_back(v["version"].get<unsigned>(), !v.contains("refused"));
  return all;
}

// A name another user planted above the highest version (999999998, and
// 999999999 on the next run) moves no number: the next version is the
// one after the highest trusted one, the planted ones are listed as not
// read, and once they are gone nothing is left of them. A name with more
// digits than a number has is listed too, never taken for one.
TEST(PlantedVersions, ANameAboveTheNewestMovesNoNumber) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant another's file";
  Slot s;
  ASSERT_EQ(chmod(s.folder.path.c_str(), 01777), 0);
  ASSERT_EQ(s.set(1).status, 0);
  ASSERT_EQ(s.set(2).status, 0);
  s.plant(s.version(999999998), {'x'});
  ASSERT_EQ(s.set(3).status, 0);
  s.plant(s.version(999999999), {'y'});
  s.plant("game.sv0.qm-backup.1000000000", {'z'});
  ASSERT_EQ(s.set(4).status, 0);
  EXPECT_TRUE(s.folder.get(s.version(3)).size() == s.original.size());
  EXPECT_EQ(s.folder.get(s.version(999999998)), std::vector<uint8_t>{'x'});
  const json history = s.history();
  EXPECT_EQ(listed(history),
            (std::vector<std::pair<unsigned, bool>>{{999999999, false},
                                                    {999999998, false},
                                                    {4, true},
                                                    {3, true},
                                                    {2, true},
                                                    {1, true},
                                                    {0, false}}));
  EXPECT_EQ(history[0]["refused"],
            "it belongs to user 65534, neither the save's owner nor you");
  EXPECT_EQ(history[6]["file"], "game.sv0.qm-backup.1000000000");
  // The newest trusted one is what --restore and --diff take.
  const Ran diff = runCli({"--diff", "1", s.folder.path});
  EXPECT_EQ(lines(diff.out)[0],
            "from version 4 (game.sv0.qm-backup.4) to game.sv0:");
  for (const char* name :
       {"game.sv0.qm-backup.999999998", "game.sv0.qm-backup.999999999",
        "game.sv0.qm-backup.1000000000"})
    std::filesystem::remove(s.folder.file(name));
  for (int fuel = 5; fuel <= 7; ++fuel) ASSERT_EQ(s.set(fuel).status, 0);
  EXPECT_EQ(listed(s.history()).front(), (std::pair<unsigned, bool>{7, true}));
  for (unsigned k = 1; k <= 7; ++k) {
    SCOPED_TRACE(k);
    const std::vector<uint8_t> bytes = s.folder.get(s.version(k));
    ASSERT_EQ(
        runCli({"--restore", "1", std::to_string(k), s.folder.path}).status, 0);
    EXPECT_EQ(s.folder.get("game.sv0"), bytes);
  }
}

// Whatever stands at the names a version would take (a folder, another
// user's version, a link, the earlier Quartermaster's newest name taken by
// a folder) is passed over, never renamed over, read or removed: every
// save saves.
TEST(PlantedVersions, NothingAtAVersionsNameStopsASave) {
  Slot s;
  ASSERT_EQ(mkdir(s.folder.file("game.sv0.qm-backup").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(s.folder.file(s.version(1)).c_str(), 0755), 0);
  ASSERT_EQ(symlink("game.sv0", s.folder.file(s.version(2)).c_str()), 0);
  const bool root = geteuid() == 0;
  if (root) s.plant(s.version(3), s.original);
  ASSERT_EQ(s.set(1).status, 0);
  const unsigned first = root ? 4 : 3;
  EXPECT_TRUE(s.folder.get(s.version(first)) == s.original);
  ASSERT_EQ(s.set(2).status, 0);
  EXPECT_TRUE(std::filesystem::is_directory(s.folder.file(s.version(1))));
  EXPECT_TRUE(std::filesystem::is_symlink(s.folder.file(s.version(2))));
  if (root) {
    struct stat st {};
    ASSERT_EQ(stat(s.folder.file(s.version(3)).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
  }
  EXPECT_TRUE(s.folder.get(s.version(first + 1)).size() == s.original.size());
}

// Names planted at the very number a save-back is about to take, at every
// save-back (a program putting back a file it had moved aside, just then):
// the rename replaces nothing, the next number is taken, and every save
// saves.
TEST(PlantedVersions, ANameTakenJustBeforeTheRenameIsPassedOver) {
  Slot s;
  for (unsigned n = 1; n <= 6; n += 2) {
    SCOPED_TRACE(n);
    const std::string taken = s.folder.file(s.version(n));
    bool planted = false;
    const FaultHook plantFirst = [&](const Operation& o) {
      if (!planted && o.op == FileOp::Rename && o.phase == Phase::Backup) {
        planted = true;
        s.folder.put(s.version(n), {'m', 'i', 'n', 'e'});
      }
      return Fault::None;
    };
    const Ran r =
        runCli({"--set", "1", "1.fuel=" + std::to_string(n), s.folder.path},
               false, plantFirst);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(planted);
    EXPECT_EQ(s.folder.get(s.version(n)),
              (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
    EXPECT_EQ(s.folder.get(s.version(n + 1)).size(), s.original.size());
  }
}

// A version of another user's in a shared folder (one a member of the
// group made, which the save's owner could not be given) is never renamed
// over: root's next save takes the next number, and its bytes stay.
TEST(PlantedVersions, AnotherUsersVersionIsNeverReplaced) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  Slot s;
  ASSERT_EQ(chmod(s.folder.path.c_str(), 02775), 0);
  std::vector<uint8_t> theirs = s.original;
  theirs[100] ^= 0x11;
  s.plant(s.version(1), theirs);
  ASSERT_EQ(chmod(s.folder.file(s.version(1)).c_str(), 0600), 0);
  ASSERT_EQ(s.set(1).status, 0);
  ASSERT_EQ(s.set(2).status, 0);
  EXPECT_EQ(s.folder.get(s.version(1)), theirs);
  EXPECT_TRUE(s.folder.get(s.version(2)) == s.original);
  // Listed, with why it is not read.
  const json history = s.history();
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[2]["refused"],
            "it belongs to user 65534, neither the save's owner nor you");
}

// A second name of another file (with protected hard links off, any file
// of a save's length could be linked in) is no version: listed as not read,
// never restored, and passed over for the number.
TEST(PlantedVersions, ASecondNameOfAnotherFileIsNoVersion) {
  Slot s;
  std::vector<uint8_t> other = s.original;
  other[100] ^= 0x22;
  s.folder.put("mine.sav", other);
  ASSERT_EQ(link(s.folder.file("mine.sav").c_str(),
                 s.folder.file(s.version(1)).c_str()),
            0);
  const json history = s.history();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]["refused"],
            "it has 2 names: it is a second name of another file, not a copy");
  const Ran restore = runCli({"--restore", "1", "1", s.folder.path});
  EXPECT_EQ(restore.status, 1);
  EXPECT_TRUE(s.folder.get("game.sv0") == s.original);
  ASSERT_EQ(s.set(1).status, 0);
  EXPECT_TRUE(s.folder.get(s.version(2)) == s.original);
  EXPECT_EQ(s.folder.get("mine.sav"), other);
}

// A slot linked into a folder its owner may write and search but not read
// (mode 1733): the sync of that folder cannot be opened, which is taken as
// a file system without folder syncs, and the versions there are looked up
// by their numbers: four saves in a row each save and say so, and each
// lists every version kept.
TEST(PlantedVersions, AFolderThatCannotBeReadKeepsAndListsEveryVersion) {
  if (!canBecomeNobody()) GTEST_SKIP() << "needs root to be nobody";
  Slot s;
  GameFolder closed;
  const std::string target = closed.file("campaign.sav");
  ASSERT_EQ(std::rename(s.folder.file("game.sv0").c_str(), target.c_str()), 0);
  ASSERT_EQ(chown(target.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(symlink(target.c_str(), s.folder.file("game.sv0").c_str()), 0);
  ASSERT_EQ(chmod(s.folder.path.c_str(), 0755), 0);
  ASSERT_EQ(chmod(closed.path.c_str(), 01733), 0);
  How nobody;
  nobody.asNobody = true;
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    const Ran r = runBinary(
        {"--set", "1", "1.fuel=" + std::to_string(i), s.folder.path}, nobody);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out).back(), "saved game.sv0 (the bytes it held are in " +
                                       target + ".qm-backup." +
                                       std::to_string(i) + ")");
    const Ran h =
        runBinary({"--history", "1", "-f", "json", s.folder.path}, nobody);
    ASSERT_EQ(h.status, 0) << h.err;
    EXPECT_EQ(json::parse(h.out).size(), static_cast<size_t>(i));
  }
  EXPECT_TRUE(closed.get("campaign.sav.qm-backup.1") == s.original);
}

// QM_KEEP_VERSIONS that is not a number from 1 to 999 is refused, named,
// before anything is written (status 2), and nothing is pruned.
TEST(KeptVersionsSetting, AValueThatIsNoNumberInRangeIsRefused) {
  Slot s;
  ASSERT_EQ(s.set(1).status, 0);
  for (const char* value : {"1000", "0", "abc", "20 ", "", "-3", "012x"}) {
    SCOPED_TRACE(std::string("\"") + value + "\"");
    const KeptVersions kept(value);
    const FolderState before = snapshot(s.folder.path);
    for (const char* mode : {"--set", "--restore"}) {
      const Ran r = std::string(mode) == "--set"
                        ? runCli({"--set", "1", "1.fuel=9", s.folder.path})
                        : runCli({"--restore", "1", s.folder.path});
      EXPECT_EQ(r.status, 2) << mode;
      EXPECT_EQ(r.err, std::string("quartermaster: QM_KEEP_VERSIONS is \"") +
                           value +
                           "\", not a number from 1 to 999; nothing was "
                           "written\n");
      EXPECT_TRUE(snapshot(s.folder.path) == before);
    }
    // Only looking is still done.
    EXPECT_EQ(runCli({"--history", "1", s.folder.path}).status, 0);
  }
  const KeptVersions one("1");
  EXPECT_EQ(s.set(2).status, 0);
}

// --history compares each version with the next newer one: two of one
// length are compared byte for byte even where the save's own length
// differs, and one byte is said in the singular.
TEST(VersionReports, TheHistorySaysWhatDiffersBetweenVersions) {
  Slot s;
  build::SaveSpec other = s.recipe;
  other.layout = 1;
  other.units = build::sampleUnits(6, other.layout);
  const std::vector<uint8_t> older = build::buildSave(other);
  ASSERT_NE(older.size(), s.original.size());
  std::vector<uint8_t> newer = older;
  newer[older.size() - 1] ^= 0x01;
  s.folder.put(s.version(1), older);
  s.folder.put(s.version(2), newer);
  const json history = s.history();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0]["differs"], "another length");
  EXPECT_EQ(history[1]["differs"], "1 other byte");
  EXPECT_EQ(history[1]["next"], "version 2");
}

// --list and --show refuse another user's symbolic link at a slot as every
// other mode does: not followed, said why.
TEST(VersionReports, ListAndShowRefuseAnotherUsersLink) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant another's link";
  Slot s;
  s.folder.put("private.sav", s.original);
  ASSERT_EQ(std::rename(s.folder.file("game.sv0").c_str(),
                        s.folder.file("mine.sav").c_str()),
            0);
  ASSERT_EQ(symlink("private.sav", s.folder.file("game.sv0").c_str()), 0);
  ASSERT_EQ(lchown(s.folder.file("game.sv0").c_str(), kNobody, kNobody), 0);
  const std::string why =
      "it is a symbolic link of user 65534's, neither yours nor root's, and "
      "is not followed";
  const Ran show = runCli({"--show", "1", s.folder.path});
  EXPECT_EQ(show.status, 1);
  EXPECT_NE(show.err.find(why), std::string::npos) << show.err;
  const Ran list = runCli({"--list", s.folder.path});
  EXPECT_NE(list.out.find(why), std::string::npos) << list.out;
}

}  // namespace
}  // namespace qm::test
