// The real program killed with SIGKILL at each write boundary of a
// save-back, then started again: the save is the original or the complete
// edit, the menu says what was put back, and no other file is left.
//
// The kill comes from strace, which stops the program as it enters the
// chosen system call (the call is not made) and kills it: nothing in the
// program or its environment can ask for that.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "layout/layout.h"
#include "pty.h"
#include "steps.h"

namespace qm::e2e {
namespace {

using test::GameFolder;

std::string strace() {
  for (const char* p : {"/usr/bin/strace", "/bin/strace"})
    if (access(p, X_OK) == 0) return p;
  return "";
}

// A calls of the program, as strace logged them: the call's name, which
// call of that name it was (from 1), and its arguments.
struct Call {
  std::string name;
  int nth;
  std::string line;
};

std::vector<Call> readLog(const std::string& path) {
  std::ifstream in(path);
  std::vector<Call> calls;
  std::map<std::string, int> counts;
  std::string line;
  while (std::getline(in, line)) {
    size_t at = line.find_first_not_of("0123456789 ");
    if (at == std::string::npos) continue;
    const size_t paren = line.find('(', at);
    if (paren == std::string::npos) continue;
    const std::string name = line.substr(at, paren - at);
    calls.push_back({name, ++counts[name], line});
  }
  return calls;
}

// Runs the program in the game folder through strace with `args`, opens
// slot 1, sets the first unit's fuel to 77 and saves.
int editAndSave(const GameFolder& game, const GameFolder& tools,
                const std::string& args) {
  const std::string script = tools.file("qm-under-strace");
  {
    std::ofstream out(script);
    out << "#!/bin/sh\nexec " << strace() << " -f -qq " << args << " "
        << quartermasterBinary() << "\n";
  }
  chmod(script.c_str(), 0755);
  Terminal::Options o;
  o.program = script;
  o.folder = game.path;
  Terminal t(o);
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

TEST(KilledWhileSaving, TheNextStartLeavesTheOriginalOrTheEdit) {
  if (strace().empty()) GTEST_SKIP() << "strace is not installed";
  // A machine that forbids tracing (a container without ptrace) cannot run
  // this test; the simulated crashes still cover the same boundaries.
  if (std::system((strace() + " -f -qq -o /dev/null true").c_str()) != 0)
    GTEST_SKIP() << "strace cannot trace here";
  GameFolder tools;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, recipe.layout);
  const std::vector<uint8_t> original = build::buildSave(recipe);
  std::vector<uint8_t> edited = original;
  edited[kKnownLayouts[0].minUnitOffset + field::Fuel] = 77;

  // One save-back, uninterrupted, with the calls that matter logged.
  std::vector<Call> calls;
  {
    GameFolder game;
    game.put("game.sv0", original);
    const std::string log = tools.file("calls.log");
    ASSERT_EQ(editAndSave(
                  game, tools,
                  "-y -o " + log + " -e trace=pwrite64,fsync,unlink,unlinkat"),
              1);
    ASSERT_EQ(game.get("game.sv0"), edited);
    calls = readLog(log);
  }
  // The write boundaries, in order: the first call of each kind after the
  // one before it that touches the named file ("" for the folder).
  struct Boundary {
    const char* what;
    std::string call;
    std::string file;
    std::vector<uint8_t> after;  // the save once the next start is done
    std::string notice;          // on row 20 of its menu ("" for none)
  };
  const std::string untouched =
      "A save of game.sv0 was cut short before changing it: it is as it was.";
  const std::string putBack =
      "game.sv0 was put back exactly as it was before a save that was cut "
      "short.";
  const std::vector<Boundary> boundaries = {
      {"before the journal is written", "pwrite64", "game.sv0.qm-journal>",
       original, ""},
      {"before the journal is synced", "fsync", "game.sv0.qm-journal>",
       original, untouched},
      {"before the folder is synced", "fsync", ">", original, untouched},
      {"before the save is written", "pwrite64", "/game.sv0>", original,
       untouched},
      {"before the save is synced", "fsync", "/game.sv0>", original, putBack},
      {"before the journal is deleted", "unlink", "game.sv0.qm-journal",
       original, putBack},
      {"before the folder is synced again", "fsync", ">", edited, ""},
  };
  size_t from = 0;
  for (const Boundary& b : boundaries) {
    SCOPED_TRACE(b.what);
    size_t i = from;
    while (i < calls.size() &&
           (calls[i].name != b.call ||
            calls[i].line.find(b.file) == std::string::npos))
      ++i;
    ASSERT_LT(i, calls.size()) << "no such call after the one before";
    from = i + 1;

    GameFolder game;
    game.put("game.sv0", original);
    const std::string kill =
        "-o /dev/null -e trace=" + b.call + " -e inject=" + b.call +
        ":error=EIO:signal=KILL:when=" + std::to_string(calls[i].nth);
    EXPECT_EQ(editAndSave(game, tools, kill), 128 + SIGKILL);

    Terminal::Options o;
    o.folder = game.path;
    Terminal next(o);
    ASSERT_TRUE(next.waitForText("file number to edit")) << next.screenText();
    if (b.notice.empty()) {
      EXPECT_EQ(next.rowText(20), "") << next.screenText();
    } else {
      EXPECT_TRUE(next.waitForText(b.notice, 20)) << next.screenText();
    }
    next.send("q");
    EXPECT_EQ(next.waitExit(), 1);
    EXPECT_EQ(game.get("game.sv0"), b.after);
    EXPECT_EQ(game.entries(), std::vector<std::string>{"game.sv0"});
  }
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
