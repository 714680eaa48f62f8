// --set killed with SIGKILL just before and just after each call that
// changes a file in the game folder, seen through the project's interposed
// library (tests/e2e/interposer/watch.cpp): the save is then, without any
// program started again, exactly the original or exactly the edit, its
// backup (when there is one) the original, and nothing else is left but
// new files of the save-back's pattern, which the next start removes. The
// calls are the full-screen editor's save-back's, in its order.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "run.h"
#include "watched.h"

namespace qm::test {
namespace {

#ifdef QM_WATCH_LIBRARY

// --set 1 1.fuel=77 axis=4000 on the folder, with the interposer and the
// environment `watch` adds; the exit status (128 + the signal when killed).
int set(const GameFolder& game, const std::string& watch,
        const std::string& mode = "--set 1 1.fuel=77 axis=4000") {
  // (The sanitizers of a sanitized build are loaded after the interposer.)
  const std::string command =
      "env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=" +
      std::string(QM_WATCH_LIBRARY) + " QM_WATCH_FOLDER='" + game.path + "' " +
      watch + " '" + binaryPath() + "' " + mode + " '" + game.path +
      "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(KilledWhileSetting, TheSaveIsTheOriginalOrTheEdit) {
  GameFolder tools;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, 0);
  const std::vector<uint8_t> original = build::buildSave(recipe);
  recipe.units[0].fuel = 77;
  recipe.axisPrestige = 4000;
  const std::vector<uint8_t> edited = build::buildSave(recipe);

  // One run, uninterrupted, its calls logged.
  const std::string log = tools.file("calls.log");
  std::vector<std::string> calls;
  {
    GameFolder game;
    game.put("game.sv0", original);
    ASSERT_EQ(set(game, "QM_WATCH_LOG='" + log + "'"), 0);
    ASSERT_EQ(game.get("game.sv0"), edited);
    ASSERT_EQ(game.get("game.sv0.qm-backup.1"), original);
    calls = readWatchLog(log);
  }
  ASSERT_EQ(calls, saveBackCalls());

  eachKill(calls, [&](size_t k, bool afterIt) {
    GameFolder game;
    game.put("game.sv0", original);
    EXPECT_EQ(set(game, "QM_WATCH_KILL=" + std::to_string(k) +
                            (afterIt ? " QM_WATCH_AFTER=1" : "")),
              128 + SIGKILL);
    expectWholeAfterKill(game, original, edited);
  });
}

// --restore 1 1 killed before and after each of its calls, with two
// versions there: the save is the edit it held or the version restored,
// and every version, and the save's own bytes, are still in the folder
// under a version's name (or, once swapped out, as the save itself).
TEST(KilledWhileRestoring, NoVersionIsEverLost) {
  GameFolder tools;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, 0);
  const std::vector<uint8_t> first = build::buildSave(recipe);
  recipe.units[0].fuel = 1;
  const std::vector<uint8_t> second = build::buildSave(recipe);
  recipe.units[0].fuel = 2;
  const std::vector<uint8_t> now = build::buildSave(recipe);
  auto fresh = [&](GameFolder& game) {
    game.put("game.sv0", now);
    game.put("game.sv0.qm-backup.1", first);
    game.put("game.sv0.qm-backup.2", second);
  };
  const std::string log = tools.file("calls.log");
  std::vector<std::string> calls;
  {
    GameFolder game;
    fresh(game);
    ASSERT_EQ(set(game, "QM_WATCH_LOG='" + log + "'", "--restore 1 1"), 0);
    ASSERT_EQ(game.get("game.sv0"), first);
    calls = readWatchLog(log);
  }
  SaveBackWay restore;
  restore.number = 3;  // after the two there
  ASSERT_EQ(calls, saveBackCalls(restore));
  eachKill(calls, [&](size_t k, bool afterIt) {
    GameFolder game;
    fresh(game);
    EXPECT_EQ(set(game,
                  "QM_WATCH_KILL=" + std::to_string(k) +
                      (afterIt ? " QM_WATCH_AFTER=1" : ""),
                  "--restore 1 1"),
              128 + SIGKILL);
    const std::vector<uint8_t> save = game.get("game.sv0");
    EXPECT_TRUE(save == now || save == first);
    std::vector<std::vector<uint8_t>> kept;
    for (const std::string& name : game.entries()) {
      if (name.rfind("game.sv0.qm-backup", 0) == 0) {
        kept.push_back(game.get(name));
      } else if (name != "game.sv0") {
        EXPECT_TRUE(isLeftNewFile(name)) << name;
      }
    }
    for (const auto& bytes : {first, second, now}) {
      const bool there = save == bytes || std::find(kept.begin(), kept.end(),
                                                    bytes) != kept.end();
      EXPECT_TRUE(there) << "a version was lost";
    }
  });
}

// --set killed before and after each of its calls, with four versions
// there, three kept (QM_KEEP_VERSIONS), and the next version names taken
// (a folder, and as root another user's file) and the earlier newest's by a
// folder: the new version takes the first free number, the pruning drops
// the oldest but the first, and at every kill the first version, every
// version kept and every planted name are as they were.
TEST(KilledWhilePruning, TheFirstVersionAndEveryPlantedNameStay) {
  GameFolder tools;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, 0);
  const std::vector<uint8_t> original = build::buildSave(recipe);
  recipe.units[0].fuel = 77;
  recipe.axisPrestige = 4000;
  const std::vector<uint8_t> edited = build::buildSave(recipe);
  std::vector<std::vector<uint8_t>> versions;
  for (uint8_t n = 1; n <= 4; ++n) {
    recipe.units[0].fuel = n;
    versions.push_back(build::buildSave(recipe));
  }
  const bool root = geteuid() == 0;
  const std::vector<uint8_t> theirs = {'t', 'h', 'e', 'i', 'r', 's'};
  auto fresh = [&](GameFolder& game) {
    game.put("game.sv0", original);
    for (size_t i = 0; i < versions.size(); ++i)
      game.put("game.sv0.qm-backup." + std::to_string(i + 1), versions[i]);
    EXPECT_EQ(mkdir(game.file("game.sv0.qm-backup").c_str(), 0755), 0);
    EXPECT_EQ(mkdir(game.file("game.sv0.qm-backup.5").c_str(), 0755), 0);
    if (root) {
      game.put("game.sv0.qm-backup.6", theirs);
      EXPECT_EQ(chown(game.file("game.sv0.qm-backup.6").c_str(), 65534, 65534),
                0);
    }
  };
  const unsigned number = root ? 7 : 6;
  const std::string made = "game.sv0.qm-backup." + std::to_string(number);
  const std::string kept = "QM_KEEP_VERSIONS=3 ";
  const std::string log = tools.file("calls.log");
  std::vector<std::string> calls;
  {
    GameFolder game;
    fresh(game);
    ASSERT_EQ(set(game, kept + "QM_WATCH_LOG='" + log + "'"), 0);
    ASSERT_EQ(game.get("game.sv0"), edited);
    ASSERT_EQ(game.get(made), original);
    calls = readWatchLog(log);
  }
  SaveBackWay way;
  way.number = number;
  way.taken = root ? std::vector<unsigned>{5, 6} : std::vector<unsigned>{5};
  way.dropped = 2;
  ASSERT_EQ(calls, saveBackCalls(way));
  eachKill(calls, [&](size_t k, bool afterIt) {
    GameFolder game;
    fresh(game);
    EXPECT_EQ(set(game, kept + "QM_WATCH_KILL=" + std::to_string(k) +
                            (afterIt ? " QM_WATCH_AFTER=1" : "")),
              128 + SIGKILL);
    const std::vector<uint8_t> save = game.get("game.sv0");
    EXPECT_TRUE(save == original || save == edited);
    for (size_t i : {0u, 2u, 3u})
      EXPECT_EQ(game.get("game.sv0.qm-backup." + std::to_string(i + 1)),
                versions[i]);
    if (std::filesystem::exists(game.file("game.sv0.qm-backup.2"))) {
      EXPECT_EQ(game.get("game.sv0.qm-backup.2"), versions[1]);
    }
    EXPECT_TRUE(std::filesystem::is_directory(game.file("game.sv0.qm-backup")));
    EXPECT_TRUE(
        std::filesystem::is_directory(game.file("game.sv0.qm-backup.5")));
    if (root) {
      EXPECT_EQ(game.get("game.sv0.qm-backup.6"), theirs);
    }
    if (save == edited) {
      EXPECT_EQ(game.get(made), original);
      EXPECT_FALSE(game.sameFile(made, "game.sv0"));
    }
    for (const std::string& name : game.entries())
      EXPECT_TRUE(name.rfind("game.sv0", 0) == 0 || isLeftNewFile(name))
          << name;
  });
}

#endif

}  // namespace
}  // namespace qm::test
