// The keys --more-keys adds, through the real program at the terminal type
// of the run (the build runs the suite at each one, with colours and
// without): each session is played twice, on the scripted back end and in
// the pseudo-terminal, and after every key the terminal shows the grid the
// program means to show, the prompt, the messages, the marks and the
// screens of keys and of changes included.
#include "morekeys/morekeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grids.h"
#include "harness.h"
#include "pty.h"
#include "steps.h"

namespace qm::e2e {
namespace {

// A key as the scripted back end takes it and as a terminal sends it.
struct Key {
  uint16_t code;
  const char* bytes;
};

Key typed(char c) {
  static char text[128][2];
  text[static_cast<unsigned char>(c)][0] = c;
  return {key::fromAscii(static_cast<unsigned char>(c)),
          text[static_cast<unsigned char>(c)]};
}
const Key kEnter{key::Enter, "\r"};
const Key kRight{key::Right, "\x1b[C"};
const Key kDown{key::Down, "\x1b[B"};
const Key kEscape{key::Escape, "\x1b"};
const Key kCtrlR{key::CtrlR, "\x12"};

std::vector<Key> text(const std::string& s) {
  std::vector<Key> keys;
  for (const char c : s) keys.push_back(c == '\r' ? kEnter : typed(c));
  return keys;
}
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// 25 units, every fifth a Tiger I.
std::vector<uint8_t> tigers() {
  build::SaveSpec recipe;
  recipe.label1 = "Poland";
  recipe.units = build::sampleUnits(25, recipe.layout);
  for (size_t i = 4; i < recipe.units.size(); i += 5)
    recipe.units[i].name = "Tiger I";
  return build::buildSave(recipe);
}

// Plays `keys` on slot 1 holding `save`, with the added keys (`more`) or
// without, on the scripted back end and through the real program started
// with `options` (its arguments and environment); every key but the last
// leaves the program waiting, the last at the save question.
void playBoth(const std::vector<uint8_t>& save, const std::vector<Key>& keys,
              bool more, Terminal::Options o) {
  const std::string term = defaultTerm();
  test::Session s;
  MoreKeys added;
  if (more) s.editor.More = &added;
  s.folder.put("game.sv0", save);
  s.backend.type("1");
  for (const Key& k : keys) s.backend.keys({k.code});
  std::vector<Grid> grids;
  s.backend.onWait = [&](const Console& con) {
    grids.push_back(gridOf(con, term));
  };
  s.run();
  ASSERT_FALSE(s.exited());
  ASSERT_EQ(grids.size(), keys.size() + 2);

  test::GameFolder folder;
  folder.put("game.sv0", save);
  o.folder = folder.path;
  o.term = term;
  Terminal t(o);
  std::vector<std::string> typed;
  for (const Key& k : keys) typed.emplace_back(k.bytes);
  // Escape on its own is told from the start of a sequence by the time
  // after it: the next key waits until the program has taken it.
  playGrids(t, grids, typed, term, [&](size_t i) {
    if (typed[i] == kEscape.bytes) {
      EXPECT_TRUE(t.waitForKeyWait());
    }
  });
  if (::testing::Test::HasFatalFailure()) return;
  // n to the save question: the save is as it was.
  t.send("n");
  const int status = t.waitExit();
  if (!underWine()) {
    EXPECT_EQ(status, 1);
  }
  EXPECT_EQ(folder.get("game.sv0"), save);
}

TEST(MoreKeys, EveryAddedKeyShowsOnTheTerminalAsTheProgramDrawsIt) {
  Terminal::Options o;
  o.arguments = {"--more-keys"};
  playBoth(tigers(),
           text("/ti\rnNg15\r") + std::vector{kRight} + text("\r0\ru") +
               std::vector{kCtrlR} + text("?xcx") + std::vector{kRight} +
               text("\r2") + std::vector{kEscape} + text("P\r5") +
               std::vector{kEscape, kEscape} + text("/zz\rQy"),
           true, o);
}

TEST(MoreKeys, TheEnvironmentAsksForThemToo) {
  Terminal::Options o;
  o.env = {"QM_MORE_KEYS=1"};
  playBoth(tigers(),
           std::vector{kRight} + text("\r7\rg20\ruc") + std::vector{kEscape} +
               std::vector{kCtrlR} + text("Qy"),
           true, o);
}

// Without them (no option, QM_MORE_KEYS=0) the same keys are ignored as
// ever: the program shows what the editor without them shows.
TEST(MoreKeys, WithoutThemTheSameKeysAreIgnored) {
  Terminal::Options o;
  o.env = {"QM_MORE_KEYS=0"};
  playBoth(tigers(),
           text("/nNg:uc?") + std::vector{kCtrlR, kEscape, kDown, kRight} +
               text("\r2") + std::vector{kEscape} + text("5\rQy"),
           false, o);
}

}  // namespace
}  // namespace qm::e2e
