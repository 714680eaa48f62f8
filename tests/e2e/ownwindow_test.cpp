// A console window made for the Windows program alone (started from
// Explorer) keeps the program's last screen until a key is pressed; from a
// console already open the program ends as ever. Wine's console on a
// terminal never has a window shown, so the runs stand in for one with the
// test build quartermaster_watch.exe, whose QM_WATCH_OWN_WINDOW makes the
// console seem such a window (tests/cli/watch/watch_windows.cpp); its path
// is QM_E2E_OWN_WINDOW_PROGRAM (tools/test-windows.sh sets it). Under wine
// only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "pty.h"
#include "steps.h"

namespace qm::e2e {
namespace {

using test::GameFolder;

constexpr const char* kAsk = "Press any key to close this window.";

build::SaveSpec units(int count) {
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(count, recipe.layout);
  return recipe;
}

// Whether the program still runs (has not ended, reaped or not).
bool running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t paren = line.rfind(')');
  return paren != std::string::npos && paren + 2 < line.size() &&
         line[paren + 2] != 'Z';
}

struct Ending {
  const char* what;
  std::optional<build::SaveSpec> slotOne;
  std::vector<std::string> arguments;
  std::function<void(Terminal&)> drive;  // to the last screen
  int status;
};

std::vector<Ending> endings() {
  build::SaveSpec pbem = units(12);
  pbem.pbem = 1;
  const auto openSlot = [](Terminal& t) {
    ASSERT_TRUE(t.waitForText("file number to edit")) << t.screenText();
    t.send("1");
  };
  return {
      {"the play-by-e-mail refusal", pbem, {}, openSlot, 1},
      {"a start failure (no such folder)",
       std::nullopt,
       {"no such folder"},
       [](Terminal&) {},
       2},
      {"a quit",
       units(3),
       {},
       [](Terminal& t) {
         ASSERT_TRUE(openSlotOne(t, 3));
         ASSERT_TRUE(t.waitForText("Q: quit", 22)) << t.screenText();
         t.send("Q");
         ASSERT_TRUE(t.waitForText("Quit? (y/n)", 17)) << t.screenText();
         t.send("y");
       },
       1},
      {"a command line (--version)",
       std::nullopt,
       {"--version"},
       [](Terminal&) {},
       0},
  };
}

Terminal::Options run(const GameFolder& folder, const Ending& e,
                      bool ownWindow) {
  Terminal::Options o;
  o.program = std::getenv("QM_E2E_OWN_WINDOW_PROGRAM");
  o.arguments = e.arguments;
  o.folder = folder.path;
  if (ownWindow) o.env.push_back("QM_WATCH_OWN_WINDOW=1");
  return o;
}

// With a window of its own, the last screen stands, followed on the next
// row by the question, and the program ends only once a key is pressed,
// with the status it would have had; from a console already open (no
// switch) it ends at once, on exactly the same screen, with no question.
TEST(OwnWindow, TheLastScreenStaysUntilAKeyOnlyInAWindowOfItsOwn) {
  if (!underWine()) GTEST_SKIP() << "the Windows build's, under wine only";
  const char* program = std::getenv("QM_E2E_OWN_WINDOW_PROGRAM");
  ASSERT_TRUE(program != nullptr && *program != '\0')
      << "QM_E2E_OWN_WINDOW_PROGRAM names no quartermaster_watch.exe";
  for (const Ending& e : endings()) {
    SCOPED_TRACE(e.what);
    std::vector<std::string> plain;
    int plainCursor = 0;
    {
      GameFolder folder;
      if (e.slotOne) folder.put("game.sv0", build::buildSave(*e.slotOne));
      Terminal t(run(folder, e, false));
      e.drive(t);
      if (HasFatalFailure()) return;
      ASSERT_EQ(t.waitExit(), e.status) << t.screenText();
      EXPECT_EQ(t.findRow(kAsk), 0) << t.screenText();
      for (int y = 1; y <= t.rows(); ++y) plain.push_back(t.rowText(y));
      plainCursor = t.cursorRow();
      ASSERT_LT(plainCursor, t.rows()) << t.screenText();
    }
    GameFolder folder;
    if (e.slotOne) folder.put("game.sv0", build::buildSave(*e.slotOne));
    Terminal t(run(folder, e, true));
    e.drive(t);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(t.waitForText(kAsk)) << t.screenText();
    ASSERT_TRUE(t.waitForKeyWait()) << t.screenText();
    EXPECT_EQ(t.findRow(kAsk), plainCursor + 1) << t.screenText();
    for (int y = 1; y <= plainCursor; ++y)
      EXPECT_EQ(t.rowText(y), plain[static_cast<size_t>(y - 1)]) << "row " << y;
    // Still waiting, a while after the question.
    EXPECT_FALSE(
        t.waitUntil([] { return false; }, std::chrono::milliseconds(1000)));
    EXPECT_TRUE(running(t.pid())) << t.screenText();
    t.send("x");
    EXPECT_EQ(t.waitExit(), e.status) << t.screenText();
  }
}

}  // namespace
}  // namespace qm::e2e
