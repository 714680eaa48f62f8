// Random sessions played twice: on the scripted back end, which keeps the
// grid the program means to show, and by the real program through the
// terminal back end into libvterm. After every key the emulator's screen
// must become that grid, cell for cell and look for look, on every terminal
// type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "grids.h"
#include "harness.h"
#include "pty.h"
#include "steps.h"

namespace qm::e2e {
namespace {

using test::GameFolder;

// A key as the scripted back end takes it and as a terminal sends it.
struct Key {
  uint16_t code;
  const char* bytes;
  int weight;  // how often a random session presses it
};

const Key kKeys[] = {
    {key::Down, "\x1b[B", 14},     {key::Up, "\x1b[A", 10},
    {key::Right, "\x1b[C", 10},    {key::Left, "\x1b[D", 8},
    {key::PageDown, "\x1b[6~", 5}, {key::PageUp, "\x1b[5~", 4},
    {key::Home, "\x1b[H", 2},      {key::End, "\x1b[F", 2},
    {key::Enter, "\r", 8},         {key::Backspace, "\x7f", 3},
    {key::Digit[0], "0", 3},       {key::Digit[1], "1", 3},
    {key::Digit[2], "2", 3},       {key::Digit[5], "5", 3},
    {key::Digit[9], "9", 3},       {key::P, "P", 3},
    {key::fromAscii('x'), "x", 1},
};

std::vector<const Key*> randomKeys(unsigned seed, int count) {
  std::vector<int> weights;
  for (const Key& k : kKeys) weights.push_back(k.weight);
  std::mt19937 random(seed);
  std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
  std::vector<const Key*> keys;
  for (int i = 0; i < count; ++i) keys.push_back(&kKeys[pick(random)]);
  return keys;
}

class EachTerminal : public testing::TestWithParam<std::string> {};

TEST_P(EachTerminal, RandomSessionsShowTheGridAfterEveryKey) {
  const std::string term = GetParam();
  if (term != "xterm-256color") {
    QM_SKIP_UNDER_WINE(kOneProfile);
  }
  if (!haveTerminfo(term))
    GTEST_SKIP() << "no terminfo entry for " << term << " on this machine";
  build::SaveSpec recipe;
  recipe.label1 = "Poland";
  recipe.label2 = "Campaign";
  recipe.units = build::sampleUnits(25, recipe.layout);
  recipe.units[1].strength = 0;  // an inactive unit on the first page
  const std::vector<uint8_t> save = build::buildSave(recipe);
  for (unsigned seed : {1u, 2u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::vector<const Key*> keys =
        randomKeys(seed * 7919u + static_cast<unsigned>(term.size()), 60);

    // The grid after each key: the screen each time the program waits.
    test::Session s;
    s.folder.put("game.sv0", save);
    s.backend.type("1");
    for (const Key* k : keys) s.backend.keys({k->code});
    std::vector<Grid> grids;
    s.backend.onWait = [&](const Console& con) {
      grids.push_back(gridOf(con, term));
    };
    s.run();
    ASSERT_FALSE(s.exited()) << "the session ended before its keys did";
    // The slot menu, the roster, then one screen after each key.
    ASSERT_EQ(grids.size(), keys.size() + 2);

    GameFolder folder;
    folder.put("game.sv0", save);
    Terminal::Options o;
    o.folder = folder.path;
    o.term = term;
    Terminal t(o);
    std::vector<std::string> typed;
    for (const Key* k : keys) typed.emplace_back(k->bytes);
    playGrids(t, grids, typed, term);
    if (::testing::Test::HasFatalFailure()) return;
    endWithSigterm(t);
  }
}

// A game folder with a save of `units` units in slot 1.
struct SlotOne {
  explicit SlotOne(int units) {
    build::SaveSpec recipe;
    recipe.label1 = "Poland";
    recipe.units = build::sampleUnits(units, recipe.layout);
    save = build::buildSave(recipe);
    folder.put("game.sv0", save);
  }
  // The program run there at a terminal type.
  Terminal::Options in(const std::string& term, int rows = kRows) const {
    Terminal::Options o;
    o.folder = folder.path;
    o.term = term;
    o.rows = rows;
    return o;
  }
  std::vector<uint8_t> save;
  GameFolder folder;
};

// Opens slot 1 from the slot menu.
void openSlotOne(Terminal& t) {
  ASSERT_TRUE(t.waitForText("file number to edit")) << t.screenText();
  t.send("1");
}

// A terminal whose open file was left non-blocking and whose reader stalls
// while hundreds of pages go out: the writes the terminal cannot take
// meanwhile are waited out, so once it reads again it shows the last grid.
TEST(StalledTerminal, ANonBlockingTerminalStillGetsEveryByte) {
  const SlotOne slot(399);
  const Key pageDown = kKeys[4], pageUp = kKeys[5], down = kKeys[0];
  std::vector<const Key*> keys;
  std::mt19937 random(24);
  for (int i = 0; i < 300; ++i) {
    const auto r = static_cast<unsigned>(random() % 5);
    keys.push_back(r < 3 ? &pageDown : r < 4 ? &pageUp : &down);
  }

  test::Session s;
  s.folder.put("game.sv0", slot.save);
  s.backend.type("1");
  for (const Key* k : keys) s.backend.keys({k->code});
  std::vector<Grid> grids;
  s.backend.onWait = [&](const Console& con) {
    grids.push_back(gridOf(con, defaultTerm()));
  };
  s.run();
  ASSERT_EQ(grids.size(), keys.size() + 2);

  Terminal::Options o = slot.in(defaultTerm());
  o.nonBlocking = true;
  const std::string term = *o.term;
  Terminal t(o);
  auto shows = [&](const Grid& g) {
    return t.waitUntil([&] { return difference(t, g, term).empty(); },
                       std::chrono::milliseconds(5000));
  };
  ASSERT_TRUE(shows(grids[0])) << difference(t, grids[0], term);
  t.send("1");
  ASSERT_TRUE(shows(grids[1])) << difference(t, grids[1], term);
  std::string all;
  for (const Key* k : keys) all += k->bytes;
  t.send(all);
  // The reader stalls: far more than the terminal holds goes unread.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_TRUE(shows(grids.back())) << difference(t, grids.back(), term) << "\n"
                                   << t.screenText();
  endWithSigterm(t);
}

// The roster moved by one unit (Down on the page's last row, Up on its
// first) is scrolled: a fraction of the bytes of a new page.
TEST(OneUnitMove, ThePageIsScrolledNotDrawnAgain) {
  QM_SKIP_UNDER_WINE(
      "the bytes are wine's console's, which writes the cells the program "
      "changes with motions of its own and never scrolls");
  const SlotOne slot(60);
  for (const char* term : {"xterm-256color", "vt220", "tmux-256color"}) {
    SCOPED_TRACE(term);
    if (!haveTerminfo(term)) continue;
    Terminal t(slot.in(term));
    openSlotOne(t);
    ASSERT_TRUE(t.waitForText("Unit   1 of  60"));
    // The bytes one key sends, once the counter shows unit `unit`.
    auto bytesOf = [&](const char* key, int unit) {
      char counter[32];
      std::snprintf(counter, sizeof counter, "Unit %3d of", unit);
      const size_t before = t.output().size();
      t.send(key);
      EXPECT_TRUE(t.waitForText(counter)) << counter;
      // Everything of the frame: the counter comes after the rows.
      EXPECT_TRUE(t.waitForKeyWait());
      return t.output().size() - before;
    };
    for (int i = 2; i <= 10; ++i) bytesOf("\x1b[B", i);
    const size_t down = bytesOf("\x1b[B", 11);
    const size_t page = bytesOf("\x1b[6~", 21);
    for (int i = 20; i >= 12; --i) bytesOf("\x1b[A", i);
    const size_t up = bytesOf("\x1b[A", 11);
    EXPECT_LT(down * 3, page) << down << " against " << page;
    EXPECT_LT(up * 3, page) << up << " against " << page;
    t.kill(SIGTERM);
    EXPECT_EQ(t.waitExit(), 1);
  }
}

// The program on vt100, whose entry asks for delays but has XON/XOFF flow
// control: at the speed of a pseudo-terminal no pad character goes out.
TEST(Padding, NoPadCharacterGoesOutOnATerminalWithFlowControl) {
  QM_SKIP_UNDER_WINE("terminfo's padding, which the Windows build has not");
  if (!haveTerminfo("vt100")) GTEST_SKIP() << "no terminfo entry for vt100";
  const SlotOne slot(40);
  Terminal t(slot.in("vt100"));
  openSlotOne(t);
  ASSERT_TRUE(t.waitForText("Unit   1 of  40"));
  t.send("\x1b[6~\x1b[B\x1b[C\x1b[5~");
  ASSERT_TRUE(t.waitForText("Unit   2 of  40"));
  t.kill(SIGTERM);
  EXPECT_EQ(t.waitExit(), 1);
  EXPECT_GT(t.output().size(), 2000u);
  EXPECT_EQ(std::count(t.output().begin(), t.output().end(), '\0'), 0);
}

// A terminal whose driver does not know its size (0 x 0): the program goes
// by LINES and COLUMNS, else by the terminfo entry, and on 24 rows shows
// the roster's 24th row (the inactive-units note) on the last one and
// addresses no row below it.
TEST(UnknownWindowSize, TheEnvironmentThenTerminfoGiveTheSize) {
  QM_SKIP_UNDER_WINE(
      "the size comes from LINES, COLUMNS and terminfo on a terminal only; "
      "wine's console takes the terminal driver's size once, at its start");
  struct Case {
    const char* what;
    const char* term;
    std::vector<std::string> env;
  } cases[] = {
      {"LINES and COLUMNS", "screen", {"LINES=24", "COLUMNS=80"}},
      {"the terminfo entry (24 lines)", "screen", {}},
  };
  const SlotOne slot(12);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Terminal::Options o = slot.in(c.term, 24);
    o.reportedSize = std::make_pair(0, 0);
    o.env = c.env;
    Terminal t(o);
    openSlotOne(t);
    EXPECT_TRUE(t.waitUntil([&] {
      return t.rowText(24).find(" Red indicates inactive units.") == 0 &&
             t.rowText(1).find("QUARTERMASTER") != std::string::npos;
    })) << t.screenText();
    // Nothing was addressed below the terminal's 24 rows.
    EXPECT_EQ(t.output().find("\x1b[25;"), std::string::npos);
    t.kill(SIGTERM);
    EXPECT_EQ(t.waitExit(), 1);
  }
}

// On 80 x 24 terminals that move on at once after the last column (am
// without xenl), the bottom right cell of the roster's note is filled too.
TEST(LastCell, TheBottomRightCellIsFilled) {
  QM_SKIP_UNDER_WINE(
      "terminal types that move on after the last column; the Windows "
      "console's cells are written whole");
  const SlotOne slot(12);
  for (const char* term : {"ansi", "cons25", "cygwin"}) {
    SCOPED_TRACE(term);
    if (!haveTerminfo(term)) continue;
    Terminal t(slot.in(term, 24));
    openSlotOne(t);
    ASSERT_TRUE(t.waitForText(" Red indicates inactive units.", 24))
        << t.screenText();
    // The note's blue, as in the cell before it (a blank's foreground
    // shows nowhere).
    EXPECT_TRUE(t.waitUntil([&] {
      const VTermScreenCell last = t.cell(80, 24);
      const char32_t ch = last.chars[0] == 0 ? U' ' : last.chars[0];
      return looksAlike(ch, shownLook(last), shownLook(t.cell(79, 24)));
    })) << testing::PrintToString(shownLook(t.cell(80, 24)))
        << " after " << testing::PrintToString(shownLook(t.cell(79, 24)));
    EXPECT_EQ(t.rowText(1).find("QUARTERMASTER"), 18u) << t.screenText();
    t.kill(SIGTERM);
    EXPECT_EQ(t.waitExit(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, EachTerminal,
    // Not xterm-direct: libvterm reads its colours (ESC [ 38 : 2 : : r : g
    // : b m, the colour space left empty) wrongly. Not pcansi: it moves on
    // after the last cell and has no way to fill it, which stays unwritten.
    testing::Values("xterm-256color", "xterm", "tmux-256color", "screen",
                    "screen-256color", "linux", "vt100", "vt220",
                    "rxvt-unicode", "st",
                    // Types that cannot hide the cursor, direct colour, the
                    // BSD console, bce without ech.
                    "vt102", "xterm-color", "xterm-mono", "ansi", "cygwin",
                    "cons25", "xterm-direct2", "konsole-direct", "st-direct",
                    "rxvt"),
    [](const testing::TestParamInfo<std::string>& type) {
      std::string name;
      for (char ch : type.param)
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

}  // namespace
}  // namespace qm::e2e
