// The real program at each system call of a save-back that changes a file
// in the game folder, seen through an interposed library of the project's
// own (interposer/watch.cpp): the calls come in the one order that keeps
// the save whole (so that taking out any sync of the file or the folder
// fails here), and the program killed with SIGKILL just before or just
// after each of them leaves, without any start of the editor, the save
// exactly the original or exactly the edit, the backup the original, and
// only new files of a known pattern besides. Then the game saves the slot
// again (the same length, other bytes), and the editor is started and quit:
// it leaves that newer save as it is, and its litter is gone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"
#include "pty.h"
#include "save/layout.h"
#include "steps.h"
#include "watched.h"

namespace qm::e2e {
namespace {

using test::expectWholeAfterKill;
using test::GameFolder;
using test::readWatchLog;
using test::saveBackCalls;

// Runs the program in the game folder with the interposer, the environment
// `watch` adds, opens slot 1, sets the first unit's fuel to 77 and saves.
// Returns the exit status.
// The program, as a script that starts it with the interposer and the
// environment `watch` adds, in the game folder.
Terminal::Options watched(const GameFolder& game, const GameFolder& tools,
                          const std::string& watch) {
  const std::string script = tools.file("qm-watched");
  {
    std::ofstream out(script);
    out << "#!/bin/sh\nexec env ASAN_OPTIONS=verify_asan_link_order=0 "
        << "LD_PRELOAD=" << QM_WATCH_LIBRARY << " QM_WATCH_FOLDER=" << game.path
        << " " << watch << " " << quartermasterBinary() << "\n";
  }
  chmod(script.c_str(), 0755);
  Terminal::Options o;
  o.program = script;
  o.folder = game.path;
  return o;
}

int editAndSave(const GameFolder& game, const GameFolder& tools,
                const std::string& watch) {
  Terminal t(watched(game, tools, watch));
  EXPECT_TRUE(openSlotOne(t, 3));
  t.send("\x1b[C\x1b[C\r");
  EXPECT_TRUE(t.waitForText("allowed range:", 17)) << t.screenText();
  t.send("77\r");
  EXPECT_TRUE(t.waitUntil([&] {
    return t.rowText(17).find("allowed range:") == std::string::npos;
  })) << t.screenText();
  t.send("Q");
  EXPECT_TRUE(t.waitForText("Quit? (y/n)", 17)) << t.screenText();
  t.send("y");
  EXPECT_TRUE(t.waitForText("Save changes? (y/n)", 17)) << t.screenText();
  t.send("y");
  return t.waitExit();
}

TEST(KilledWhileSaving, TheSaveIsWholeAtOnceAndANewerSaveIsNeverTouched) {
  QM_SKIP_UNDER_WINE(
      "the program is killed by an LD_PRELOAD library of its calls, which a "
      "Windows program does not load; the Windows build is killed at each "
      "of its file-changing calls in cli/windows_test.cpp");
  GameFolder tools;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, recipe.layout);
  const std::vector<uint8_t> original = build::buildSave(recipe);
  std::vector<uint8_t> edited = original;
  edited[kKnownLayouts[0].minUnitOffset + field::Fuel] = 77;
  std::vector<uint8_t> newer = original;
  newer[kKnownLayouts[0].minUnitOffset + field::Ammo] ^= 0x21;
  newer[40] ^= 0x01;

  // One save-back, uninterrupted, its calls logged: the one order that
  // keeps the save whole (saveBackCalls).
  const std::string log = tools.file("calls.log");
  std::vector<std::string> calls;
  {
    GameFolder game;
    game.put("game.sv0", original);
    ASSERT_EQ(editAndSave(game, tools, "QM_WATCH_LOG=" + log), 1);
    ASSERT_EQ(game.get("game.sv0"), edited);
    ASSERT_EQ(game.get("game.sv0.qm-backup.1"), original);
    calls = readWatchLog(log);
  }
  ASSERT_EQ(calls, saveBackCalls());

  for (size_t k = 1; k <= calls.size(); ++k) {
    for (bool afterIt : {false, true}) {
      SCOPED_TRACE(std::string(afterIt ? "killed after " : "killed before ") +
                   calls[k - 1]);
      GameFolder game;
      game.put("game.sv0", original);
      const std::string kill = "QM_WATCH_KILL=" + std::to_string(k) +
                               (afterIt ? " QM_WATCH_AFTER=1" : "");
      EXPECT_EQ(editAndSave(game, tools, kill), 128 + SIGKILL);

      // At once, with no start of the editor: what the game would load.
      const bool backup = expectWholeAfterKill(game, original, edited);

      // The game saves the slot again; the editor is started and quit.
      game.put("game.sv0", newer);
      Terminal::Options o;
      o.folder = game.path;
      Terminal next(o);
      ASSERT_TRUE(next.waitForText("file number to edit")) << next.screenText();
      EXPECT_EQ(next.rowText(20), "") << next.screenText();
      next.send("q");
      EXPECT_EQ(next.waitExit(), 1);
      EXPECT_EQ(game.get("game.sv0"), newer);
      std::vector<std::string> left = {"game.sv0"};
      if (backup) left.push_back("game.sv0.qm-backup.1");
      EXPECT_EQ(game.entries(), left);
    }
  }
}

// A version that is a second name of the save's file (left by an earlier
// Quartermaster killed between its link and its swap) is made a copy by the
// next start, which is itself killed just before and just after each of its
// calls: the save and the version keep their bytes, nothing else is left
// but new files of the known pattern, and the start after that makes the
// version a file of its own.
TEST(KilledAtTheStart, AVersionThatIsTheSaveIsMadeACopy) {
  QM_SKIP_UNDER_WINE(
      "the program is killed by an LD_PRELOAD library of its calls, which a "
      "Windows program does not load");
  GameFolder tools;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, recipe.layout);
  const std::vector<uint8_t> original = build::buildSave(recipe);
  const std::string version = "game.sv0.qm-backup.1";
  auto fresh = [&](const GameFolder& game) {
    game.put("game.sv0", original);
    EXPECT_EQ(link(game.file("game.sv0").c_str(), game.file(version).c_str()),
              0);
  };
  // A start, quit at its menu; one killed on the way ends by itself.
  auto start = [&](const GameFolder& game, const std::string& watch,
                   bool killed) {
    Terminal t(watched(game, tools, watch));
    if (!killed && t.waitForText("file number to edit", 18)) t.send("q");
    return t.waitExit();
  };
  const std::string log = tools.file("calls.log");
  std::vector<std::string> calls;
  {
    GameFolder game;
    fresh(game);
    ASSERT_EQ(start(game, "QM_WATCH_LOG=" + log, false), 1);
    ASSERT_FALSE(game.sameFile(version, "game.sv0"));
    ASSERT_EQ(game.get(version), original);
    calls = readWatchLog(log);
  }
  const std::string copy = ".game.sv0.qm-backup.qm-new.*";
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "create " + copy);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "fsync " + copy),
            calls.end());
  EXPECT_NE(
      std::find(calls.begin(), calls.end(), "rename " + copy + " " + version),
      calls.end());
  test::eachKill(calls, [&](size_t k, bool afterIt) {
    GameFolder game;
    fresh(game);
    EXPECT_EQ(start(game,
                    "QM_WATCH_KILL=" + std::to_string(k) +
                        (afterIt ? " QM_WATCH_AFTER=1" : ""),
                    true),
              128 + SIGKILL);
    EXPECT_EQ(game.get("game.sv0"), original);
    EXPECT_EQ(game.get(version), original);
    for (const std::string& name : game.entries())
      EXPECT_TRUE(name == "game.sv0" || name == version || isLeftNewFile(name))
          << name;
    Terminal::Options o;
    o.folder = game.path;
    Terminal next(o);
    ASSERT_TRUE(next.waitForText("file number to edit")) << next.screenText();
    next.send("q");
    EXPECT_EQ(next.waitExit(), 1);
    EXPECT_FALSE(game.sameFile(version, "game.sv0"));
    EXPECT_EQ(game.get(version), original);
    EXPECT_EQ(game.entries(), (std::vector<std::string>{"game.sv0", version}));
  });
}

// Two real programs on one save: the second is refused at the menu while
// the first holds it, and opens it once the first has ended.
TEST(TwoPrograms, TheSecondIsRefusedTheSaveUntilTheFirstEnds) {
  GameFolder game;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, recipe.layout);
  game.put("game.sv0", build::buildSave(recipe));
  Terminal::Options o;
  o.folder = game.path;
  Terminal first(o);
  ASSERT_TRUE(openSlotOne(first, 3));

  Terminal second(o);
  ASSERT_TRUE(second.waitForText("file number to edit")) << second.screenText();
  second.send("1");
  ASSERT_TRUE(
      second.waitForText("game.sv0 is open in another Quartermaster.", 20))
      << second.screenText();
  EXPECT_NE(second.rowText(18).find("file number to edit"), std::string::npos);

  first.send("Qy");
  EXPECT_EQ(first.waitExit(), 1);
  second.send("1");
  EXPECT_TRUE(second.waitForText("Unit   1 of   3", 17)) << second.screenText();
  second.send("Qy");
  EXPECT_EQ(second.waitExit(), 1);
  EXPECT_EQ(game.entries(), std::vector<std::string>{"game.sv0"});
}

}  // namespace
}  // namespace qm::e2e
