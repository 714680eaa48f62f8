// Random sessions played twice: on the scripted back end, which keeps the
// grid the program means to show, and by the real program through the
// terminal back end into libvterm. After every key the emulator's screen
// must become that grid, cell for cell and look for look, on every terminal
// type.
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "console/viewport.h"
#include "harness.h"
#include "pty.h"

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

// Bytes as they can be read in a message: ESC as \e.
std::string printable(const char* bytes) {
  std::string out;
  for (const char* b = bytes; *b; ++b) {
    if (*b == '\x1b')
      out += "\\e";
    else if (*b == '\r')
      out += "\\r";
    else if (*b == '\x7f')
      out += "DEL";
    else
      out += *b;
  }
  return out;
}

// A screen of the program: each cell, whether it shows part of an inactive
// unit (which terminals without colours mark), and the character the
// terminal shows for it.
struct Shown {
  Cell cell;
  bool inactiveUnit;
  char32_t ch;
};
using Grid = std::vector<Shown>;

// On vt100 and vt220, which have no colours (and no dim), the key legend's
// line that says red marks inactive units (row 24, light red on blue) says
// that they are underlined instead.
constexpr char kLegendWithoutColours[] =
    " Underlined units are inactive (strength=0). Enter a non-0 value to "
    "reactivate. ";
bool redLegendLine(const Console& con, int y) {
  if (y != 24) return false;
  for (int x = 1; x <= kColumns; ++x)
    if (con.cell(x, y).fg != colour::LightRed ||
        con.cell(x, y).bg != colour::Blue)
      return false;
  return true;
}

Grid gridOf(const Console& con, const std::string& term) {
  const bool noColours = term == "vt100" || term == "vt220";
  Grid g;
  for (int y = 1; y <= kRows; ++y) {
    const bool replaced = noColours && redLegendLine(con, y);
    for (int x = 1; x <= kColumns; ++x)
      g.push_back({con.cell(x, y), inactiveUnitCell(con, x, y),
                   replaced
                       ? static_cast<char32_t>(kLegendWithoutColours[x - 1])
                       : cp437ToUnicode(con.cell(x, y).ch)});
  }
  return g;
}

std::string codePoint(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// The first cell where the terminal differs from the grid, described; ""
// when it shows the grid exactly.
std::string difference(const Terminal& t, const Grid& grid,
                       const std::string& term) {
  for (int y = 1; y <= kRows; ++y)
    for (int x = 1; x <= kColumns; ++x) {
      const Shown& shown =
          grid[static_cast<size_t>((y - 1) * kColumns + x - 1)];
      const Cell& want = shown.cell;
      const VTermScreenCell got = t.cell(x, y);
      const char32_t ch = got.chars[0] == 0 ? U' ' : got.chars[0];
      const ShownLook look = shownLook(got);
      const ShownLook wanted = shownLook(want, term, shown.inactiveUnit);
      if (ch != shown.ch || !(look == wanted))
        return "column " + std::to_string(x) + ", row " + std::to_string(y) +
               ": shows " + codePoint(ch) + " " + testing::PrintToString(look) +
               ", the grid has " + codePoint(shown.ch) + " " +
               testing::PrintToString(wanted);
    }
  return {};
}

class EachTerminal : public testing::TestWithParam<std::string> {};

TEST_P(EachTerminal, RandomSessionsShowTheGridAfterEveryKey) {
  const std::string term = GetParam();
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
    auto shows = [&](size_t i) {
      return t.waitUntil([&] { return difference(t, grids[i], term).empty(); },
                         std::chrono::milliseconds(3000));
    };
    ASSERT_TRUE(shows(0)) << difference(t, grids[0], term);
    t.send("1");
    ASSERT_TRUE(shows(1)) << difference(t, grids[1], term);
    for (size_t i = 0; i < keys.size(); ++i) {
      t.send(keys[i]->bytes);
      ASSERT_TRUE(shows(i + 2))
          << "after key " << i + 1 << " (" << printable(keys[i]->bytes)
          << "): " << difference(t, grids[i + 2], term) << "\n"
          << t.screenText();
    }
    t.kill(SIGTERM);
    EXPECT_EQ(t.waitExit(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, EachTerminal,
    testing::Values("xterm-256color", "xterm", "tmux-256color", "screen",
                    "screen-256color", "linux", "vt100", "vt220",
                    "rxvt-unicode", "st"),
    [](const testing::TestParamInfo<std::string>& type) {
      std::string name;
      for (char ch : type.param)
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

}  // namespace
}  // namespace qm::e2e
