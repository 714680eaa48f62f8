// What a terminal that is not the 80 x 25 console shows of the grid, and
// how: the rows a window of 24 shows, the message of a window too small,
// the mark of inactive units without colours; decided on the program's own
// screens.
#include "console/viewport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "harness.h"
#include "passthrough.h"

namespace qm::test {
namespace {

// The system's files, except that opening some saves fails, each with its
// own error, as unreadable saves do.
class RefusingFiles final : public PassThroughFiles {
 public:
  std::map<std::string, int> refused;  // file name -> errno
  int open(const std::string& path, Mode mode) override {
    const std::string name = path.substr(path.rfind('/') + 1);
    const auto it = refused.find(name);
    if (it != refused.end()) return -it->second;
    return real.open(path, mode);
  }
};

// The program run on a folder until it waits for a key the script does
// not have; `grid` is its screen then.
struct OnFolder {
  GameFolder folder;
  RefusingFiles fs;
  ScriptedBackend backend;
  Console console{backend};
  Files files{folder.path, fs};
  Editor editor{console, files};
  void run(const std::string& keys) {
    backend.type(keys);
    try {
      editor.run();
    } catch (const ScriptEnded&) {
    }
  }
  const Console& grid() const { return console; }
};

build::SaveSpec recipe(int units) {
  build::SaveSpec r;
  r.units = build::sampleUnits(units, r.layout);
  return r;
}

TEST(Viewport, TheRowsAWindowOf24Shows) {
  struct Case {
    const char* what;
    std::function<void(OnFolder&)> setUp;
    const char* keys;
    int top;  // on 24 rows
  };
  const std::vector<Case> cases = {
      {"the slot menu",
       [](OnFolder& r) {
         r.folder.put("game.sv0", build::buildSave(recipe(3)));
       },
       "", 1},
      {"the menu with notes down to row 25",
       [](OnFolder& r) {
         r.folder.put("game.sv9", build::buildSave(recipe(3)));
         const int errors[] = {EACCES, EIO, ENOMEM, EMFILE, ENFILE, EPERM};
         for (int n = 0; n < 6; ++n) {
           const std::string name = "game.sv" + std::to_string(n);
           r.folder.put(name, build::buildSave(recipe(3)));
           r.fs.refused[name] = errors[n];
         }
       },
       "", 2},
      {"the roster",
       [](OnFolder& r) {
         r.folder.put("game.sv0", build::buildSave(recipe(12)));
       },
       "1", 1},
      {"the roster with a report code",
       [](OnFolder& r) {
         build::SaveSpec faulty = recipe(25);
         faulty.flaws = {{20, build::Flaw::YTooLarge}};
         r.folder.put("game.sv0", build::buildSave(faulty));
       },
       "1", 2},
      {"the quit dialog with a report code",
       [](OnFolder& r) {
         build::SaveSpec faulty = recipe(25);
         faulty.flaws = {{20, build::Flaw::YTooLarge}};
         r.folder.put("game.sv0", build::buildSave(faulty));
       },
       "1Q", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OnFolder r;
    c.setUp(r);
    r.run(c.keys);
    ASSERT_TRUE(r.backend.queue.empty());
    const bool lastRowWritten = r.grid().text(kRows) != std::string(80, ' ');
    EXPECT_EQ(lastRowWritten, c.top == 2) << r.grid().text(kRows);
    EXPECT_EQ(shownTop(r.grid(), 24), c.top);
    for (int rows : {25, 26, 50}) EXPECT_EQ(shownTop(r.grid(), rows), 1);
  }
}

TEST(Viewport, TheCursorOnRow25IsKeptInSight) {
  ScriptedBackend backend;
  Console con(backend);
  con.clrscr();
  EXPECT_EQ(shownTop(con, 24), 1);
  con.gotoxy(1, 25);
  con._setcursortype(2);
  EXPECT_EQ(shownTop(con, 24), 2);
  con._setcursortype(0);  // hidden: nothing to see there
  EXPECT_EQ(shownTop(con, 24), 1);
  // Blank cells on a coloured background are something to see.
  con.textbackground(colour::Blue);
  con.cprintf(" ");
  EXPECT_EQ(shownTop(con, 24), 2);
}

TEST(Viewport, TheSizesThatShowTheGrid) {
  struct Case {
    int width, height;
    bool fits;
  } cases[] = {{80, 25, true},  {80, 24, true},  {200, 60, true},
               {79, 24, false}, {80, 23, false}, {60, 20, false}};
  for (const Case& c : cases)
    EXPECT_EQ(fitsGrid(c.width, c.height), c.fits)
        << c.width << " x " << c.height;
}

TEST(Viewport, TheTooSmallMessageSaysHowToGoOnAndHowToLeave) {
  EXPECT_EQ(tooSmallMessage(79, 24, true),
            "Quartermaster needs a terminal of at least 80 x 24 characters; "
            "this one is 79 x 24. Make the window larger to go on, or press Q "
            "to leave.");
  EXPECT_EQ(tooSmallMessage(60, 20, false),
            "Quartermaster needs a terminal of at least 80 x 24 characters; "
            "this one is 60 x 20. Make the window larger to go on. Values "
            "have been changed: to save them or to drop them, and so to leave, "
            "the window must be made larger first.");
  for (uint16_t code : {key::Q, key::q}) {
    EXPECT_TRUE(leavesWhenTooSmall(code, true));
    EXPECT_FALSE(leavesWhenTooSmall(code, false));
  }
  for (uint16_t code : {key::Escape, key::y, key::n, key::Enter, key::Other,
                        key::fromAscii('x'), uint16_t{0x2004}})
    EXPECT_FALSE(leavesWhenTooSmall(code, true)) << code;
}

TEST(Viewport, TheMarkOfInactiveUnitsIsOneTheTerminalHas) {
  struct Case {
    bool dim, underline, reverse;
    Mark mark;
  } cases[] = {
      {true, true, true, Mark::Dim},
      {false, true, true, Mark::Underline},  // vt100, vt220
      {false, false, true, Mark::Reverse},
      {false, false, false, Mark::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(inactiveMark(c.dim, c.underline, c.reverse), c.mark);
}

// Only the glyphs of inactive units on the roster page are marked: not
// their blanks, not active units, not the light red legend, and not the
// light red text of a refusal screen.
TEST(Viewport, TheCellsOfInactiveUnits) {
  OnFolder r;
  build::SaveSpec save = recipe(4);
  save.units[1].strength = 0;
  r.folder.put("game.sv0", build::buildSave(save));
  r.run("1");
  const Console& g = r.grid();
  ASSERT_EQ(g.cell(1, 7).fg, colour::LightRed);
  int marked = 0;
  for (int y = 1; y <= kRows; ++y)
    for (int x = 1; x <= kColumns; ++x) {
      const Cell& c = g.cell(x, y);
      const bool expected = y == 7 && c.ch != ' ';
      EXPECT_EQ(inactiveUnitCell(g, x, y), expected) << x << "," << y;
      marked += expected ? 1 : 0;
    }
  EXPECT_GT(marked, 10);

  OnFolder refused;
  refused.folder.put("game.sv0", std::vector<uint8_t>(1000, 7));
  refused.run("1");
  ASSERT_NE(refused.grid().text(8).find("format"), std::string::npos);
  ASSERT_EQ(refused.grid().cell(20, 8).fg, colour::LightRed);
  for (int y = 1; y <= kRows; ++y)
    for (int x = 1; x <= kColumns; ++x)
      EXPECT_FALSE(inactiveUnitCell(refused.grid(), x, y)) << x << "," << y;
}

// Without colours the legend's line that names red says how inactive units
// show there instead, in as many cells; on the roster only, and only that
// line: not on the menu, not the other legend rows.
TEST(Viewport, WithoutColoursTheLegendNamesTheMarkNotRed) {
  OnFolder r;
  build::SaveSpec save = recipe(4);
  save.units[1].strength = 0;
  r.folder.put("game.sv0", build::buildSave(save));
  r.folder.put("game.sv1", build::buildSave(save));
  r.run("1");
  const Console& g = r.grid();
  ASSERT_EQ(g.text(24).rfind(" Red indicates inactive units.", 0), 0u);
  const struct {
    Mark mark;
    const char* words;
  } cases[] = {
      {Mark::Dim, " Dim indicates inactive units. (strength=0)"},
      {Mark::Underline, " Underlined units are inactive (strength=0)."},
      {Mark::Reverse, " Reversed units are inactive (strength=0)."},
      {Mark::None, " Inactive units have strength=0."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    const char* shown = legendWithoutColours(g, 24, c.mark);
    ASSERT_NE(shown, nullptr);
    const std::string line = shown;
    EXPECT_EQ(line.size(), static_cast<size_t>(kColumns));
    EXPECT_EQ(line.rfind(c.words, 0), 0u) << line;
    EXPECT_NE(line.find("Enter a non-0 value to reactivate."),
              std::string::npos);
    EXPECT_EQ(line.find("Red"), std::string::npos);
    for (int y = 1; y <= kRows; ++y)
      if (y != 24) {
        EXPECT_EQ(legendWithoutColours(g, y, c.mark), nullptr) << y;
      }
  }
  // The slot menu: no legend.
  OnFolder menu;
  menu.folder.put("game.sv0", build::buildSave(save));
  menu.run("");
  for (int y = 1; y <= kRows; ++y)
    EXPECT_EQ(legendWithoutColours(menu.grid(), y, Mark::Underline), nullptr);
}

TEST(Viewport, ASideOfTheWindowUnknownToTheDriverComesFromElsewhere) {
  struct Case {
    int driver;
    const char* env;
    int entry;
    int size;
  } cases[] = {
      {30, "24", 24, 30}, {0, "24", 25, 24},    {0, nullptr, 24, 24},
      {0, "", 24, 24},    {0, "abc", 24, 24},   {0, "0", 24, 24},
      {0, "-5", 24, 24},  {0, nullptr, -1, 25}, {0, "24x", -1, 25},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sizeFrom(c.driver, c.env, c.entry, 25), c.size)
        << c.driver << " " << (c.env ? c.env : "(unset)") << " " << c.entry;
}

}  // namespace
}  // namespace qm::test
