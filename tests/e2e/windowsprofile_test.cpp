// The Windows console's escape-sequence path, proven on Linux: the screen
// writer with the Windows console's profile (console/consoleprofile.h, as
// the Windows build draws on a Windows 10 or 11 console, or in Windows
// Terminal), its bytes read by libvterm, shows screen for screen what the
// same writer shows at xterm-256color, and both show the program's grid,
// over whole runs of the editor: random sessions on the roster and its
// editors, the quit questions, and the last screen of every ending. (Wine's
// console does not act on escape sequences, so under wine the program
// draws cell by cell and never sends these bytes.)
#include <gtest/gtest.h>
#include <vterm.h>

#include <clocale>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/consoleprofile.h"
#include "console/terminfo.h"
#include "console/viewport.h"
#include "console/writer.h"
#include "emulated.h"
#include "harness.h"
#include "pty.h"

namespace qm::e2e {
namespace {

struct Raw {
  char32_t ch;
  ShownLook look;
  bool operator==(const Raw&) const = default;
};
Raw rawOf(const VTermScreenCell& c) {
  return {c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]),
          shownLook(c)};
}

// The first difference between the Windows console's screen and xterm's,
// or between them and the grid's characters, described; "" when there is
// none.
std::string difference(const Emulated& windows, const Emulated& xterm,
                       const Console& con) {
  for (int y = 1; y <= kRows; ++y)
    for (int x = 1; x <= kColumns; ++x) {
      const Raw w = rawOf(windows.cell(x, y)), t = rawOf(xterm.cell(x, y));
      const char32_t want = cp437ToUnicode(con.cell(x, y).ch);
      if (w.ch != t.ch || !looksAlike(t.ch, w.look, t.look) || t.ch != want)
        return "column " + std::to_string(x) + ", row " + std::to_string(y) +
               ": the console shows character " + std::to_string(w.ch) + " " +
               testing::PrintToString(w.look) + ", xterm " +
               std::to_string(t.ch) + " " + testing::PrintToString(t.look) +
               ", the grid " + std::to_string(want);
    }
  if (windows.cursorVisible() != xterm.cursorVisible())
    return "the cursor is shown on one screen only";
  const VTermPos a = windows.cursor(), b = xterm.cursor();
  if (xterm.cursorVisible() && (a.row != b.row || a.col != b.col))
    return "the cursor is at row " + std::to_string(a.row + 1) + ", column " +
           std::to_string(a.col + 1) + " on the console, at " +
           std::to_string(b.row + 1) + ", " + std::to_string(b.col + 1) +
           " on xterm";
  return {};
}

// Runs the editor on `save` with `keys`, drawing each screen it waits on
// through both profiles, then its last screen; the number of screens.
int compareRun(const std::vector<uint8_t>& save,
               const std::vector<uint16_t>& keys, const TermCaps& xtermCaps) {
  Emulated windows(windowsConsoleProfile()), xterm(xtermCaps);
  test::Session s;
  s.folder.put("game.sv0", save);
  s.backend.keys(keys);
  int screens = 0;
  s.backend.onWait = [&](const Console& con) {
    ++screens;
    windows.frame(con);
    xterm.frame(con);
    const std::string d = difference(windows, xterm, con);
    EXPECT_EQ(d, "") << "screen " << screens;
  };
  s.run();
  windows.finish(s.console);
  xterm.finish(s.console);
  if (s.exited()) {
    EXPECT_EQ(difference(windows, xterm, s.console), "") << "the last screen";
  }
  EXPECT_GT(windows.bytes(), 0u);
  return screens;
}

std::vector<uint16_t> randomKeys(unsigned seed, int count) {
  static const std::vector<std::pair<uint16_t, int>> kWeighted = {
      {key::Down, 14},     {key::Up, 10},      {key::Right, 10},
      {key::Left, 8},      {key::PageDown, 5}, {key::PageUp, 4},
      {key::Home, 2},      {key::End, 2},      {key::Enter, 8},
      {key::Backspace, 3}, {key::Digit[0], 3}, {key::Digit[1], 3},
      {key::Digit[2], 3},  {key::Digit[5], 3}, {key::Digit[9], 3},
      {key::P, 3},
  };
  std::vector<int> weights;
  for (const auto& k : kWeighted) weights.push_back(k.second);
  std::mt19937 random(seed);
  std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
  std::vector<uint16_t> keys;
  for (int i = 0; i < count; ++i) keys.push_back(kWeighted[pick(random)].first);
  return keys;
}

class WindowsProfile : public testing::Test {
 protected:
  void SetUp() override {
    // As the program runs: characters outside ASCII as themselves (the
    // Windows build's wcwidth knows them all), not as stand-ins.
    std::setlocale(LC_ALL, "C.UTF-8");
    if (!haveTerminfo("xterm-256color"))
      GTEST_SKIP() << "no terminfo entry for xterm-256color here";
    ASSERT_EQ(loadTerminal("xterm-256color", xterm_), "");
  }
  void TearDown() override {
    unloadTerminal();
    std::setlocale(LC_ALL, "C");
  }
  TermCaps xterm_;
};

TEST_F(WindowsProfile, RandomSessionsShowWhatXtermShows) {
  build::SaveSpec recipe;
  recipe.label1 = "Poland";
  recipe.label2 = "Campaign";
  recipe.units = build::sampleUnits(40, recipe.layout);
  recipe.units[1].strength = 0;  // an inactive unit, in red
  const std::vector<uint8_t> save = build::buildSave(recipe);
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::vector<uint16_t> keys = {key::Digit[1]};
    const std::vector<uint16_t> walk = randomKeys(seed, 150);
    keys.insert(keys.end(), walk.begin(), walk.end());
    EXPECT_GT(compareRun(save, keys, xterm_), 100);
  }
}

// Every ending's last screen: quitting without changes, declining to save,
// saving, the play-by-e-mail refusal, and a folder without saves.
TEST_F(WindowsProfile, TheEndingsShowWhatXtermShows) {
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(12, recipe.layout);
  const std::vector<uint8_t> save = build::buildSave(recipe);
  build::SaveSpec pbem = recipe;
  pbem.pbem = 1;
  struct Case {
    const char* what;
    std::vector<uint8_t> save;
    std::vector<uint16_t> keys;
  } cases[] = {
      {"quit", save, {key::Digit[1], key::Q, key::y}},
      {"declined",
       save,
       {key::Digit[1], key::Right, key::Enter, key::Digit[7], key::Enter,
        key::Q, key::y, key::n}},
      {"saved",
       save,
       {key::Digit[1], key::Right, key::Enter, key::Digit[7], key::Enter,
        key::Q, key::y, key::y}},
      {"play by e-mail", build::buildSave(pbem), {key::Digit[1]}},
      {"no saves", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Emulated windows(windowsConsoleProfile()), xterm(xterm_);
    test::Session s;
    if (!c.save.empty()) s.folder.put("game.sv0", c.save);
    s.backend.keys(c.keys);
    s.backend.onWait = [&](const Console& con) {
      windows.frame(con);
      xterm.frame(con);
      EXPECT_EQ(difference(windows, xterm, con), "");
    };
    s.run();
    ASSERT_TRUE(s.exited());
    windows.finish(s.console);
    xterm.finish(s.console);
    EXPECT_EQ(difference(windows, xterm, s.console), "");
  }
}

}  // namespace
}  // namespace qm::e2e
