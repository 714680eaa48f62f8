// The program in the windows terminals open at (80 x 24), in windows too
// small for it, on terminals without colours, and on a screen another
// program has written over (Ctrl-L).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "pty.h"
#include "steps.h"

namespace qm::e2e {
namespace {

using std::chrono::milliseconds;
using test::GameFolder;

// One cell as the emulator holds it.
struct Shown {
  std::string text;
  int fg, bg;
  bool bold, underline, reverse;
  bool operator==(const Shown&) const = default;
};

int index(const VTermColor& c) {
  return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1;
}

Shown shownAt(const Terminal& t, int x, int y) {
  const VTermScreenCell c = t.cell(x, y);
  std::string text;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i)
    appendUtf8(text, static_cast<char32_t>(c.chars[i]));
  // A blank without underline or reverse shows no foreground nor bold:
  // they are left out.
  const bool plainBlank = (text.empty() || text == " ") && !c.attrs.reverse &&
                          c.attrs.underline == 0;
  return {text.empty() ? " " : text,
          plainBlank ? -1 : index(c.fg),
          index(c.bg),
          c.attrs.bold && !plainBlank,
          c.attrs.underline != 0,
          static_cast<bool>(c.attrs.reverse)};
}

// Rows from..from+count-1 of a terminal, every cell.
std::vector<Shown> rowsOf(const Terminal& t, int from, int count) {
  std::vector<Shown> out;
  for (int y = from; y < from + count; ++y)
    for (int x = 1; x <= t.cols(); ++x) out.push_back(shownAt(t, x, y));
  return out;
}

using Ready = std::function<bool(const Terminal&)>;
struct Step {
  const char* keys;
  Ready ready;  // the 25-row window is there
};
// `text` shows on row `row` (anywhere: 0).
Ready on(const char* text, int row = 0) {
  return [=](const Terminal& t) {
    return row == 0 ? t.findRow(text) != 0
                    : t.rowText(row).find(text) != std::string::npos;
  };
}
// Row y, from column `from` (1-based), begins with text.
Ready at(int y, int from, const char* text) {
  return [=](const Terminal& t) {
    const std::string row = t.rowText(y);
    return row.size() >= static_cast<size_t>(from - 1) &&
           row.compare(static_cast<size_t>(from - 1), std::string(text).size(),
                       text) == 0;
  };
}
Ready without(const char* text) {
  return [=](const Terminal& t) { return t.findRow(text) == 0; };
}
Ready both(Ready a, Ready b) {
  return [=](const Terminal& t) { return a(t) && b(t); };
}
// The prestige panel's marker, right of the summary on row 17 or 18.
Ready panelOpen(bool open) {
  return [=](const Terminal& t) {
    return (t.rowText(17).size() > 76 || t.rowText(18).size() > 76) == open;
  };
}

// The same program on the same saves in a window of 25 rows and in one of
// 24 (lowRows); `send` sends the same keys to both.
struct TwoWindows {
  GameFolder full, short_;  // each run gets its own copy of the saves
  std::optional<Terminal> tall, low;
  int lowRows = 24;

  void put(const std::string& name, const std::vector<uint8_t>& bytes) {
    full.put(name, bytes);
    short_.put(name, bytes);
  }
  void start() {
    Terminal::Options o;
    o.folder = full.path;
    tall.emplace(o);
    o.folder = short_.path;
    o.rows = lowRows;
    low.emplace(o);
  }
  void send(const std::string& keys) {
    tall->send(keys);
    low->send(keys);
  }
  // Once `ready` holds for the 25-row window: the 24-row window shows its
  // rows top to top + 23, cell for cell, with the cursor on the same grid
  // row.
  ::testing::AssertionResult shows(const char* text, int row, int top) {
    return shows(on(text, row), top);
  }
  ::testing::AssertionResult shows(const Ready& ready, int top) {
    if (!tall->waitUntil([&] { return ready(*tall); }))
      return ::testing::AssertionFailure()
             << "the 25-row window never got there:\n"
             << tall->screenText();
    const auto same = [&] {
      return rowsOf(*low, 1, 24) == rowsOf(*tall, top, 24) &&
             (!tall->cursorVisible() ||
              low->cursorRow() == tall->cursorRow() - top + 1);
    };
    const auto end = std::chrono::steady_clock::now() + milliseconds(5000);
    while (std::chrono::steady_clock::now() < end) {
      if (low->waitUntil(same, milliseconds(20)))
        return ::testing::AssertionSuccess();
      tall->waitUntil(same, milliseconds(20));
    }
    return ::testing::AssertionFailure()
           << "at 24 rows (from grid row " << top << "):\n"
           << low->screenText() << "at 25 rows:\n"
           << tall->screenText();
  }
  // Each step's keys to both, then the same check, each time from grid
  // row `top`.
  void play(const std::vector<Step>& steps, int top) {
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string("after '") + step.keys + "'");
      send(step.keys);
      ASSERT_TRUE(shows(step.ready, top));
    }
  }
};

build::SaveSpec recipe(int units) {
  build::SaveSpec r;
  r.units = build::sampleUnits(units, r.layout);
  return r;
}

// From the start to an edit: the menu, slot 1's roster of 14 units, unit 2's
// fuel changed to 42 (a digit typed in the entry field, then another and
// Enter).
std::vector<Step> toAnEdit() {
  return {
      {"", on("file number to edit")},
      {"1", on("Unit   1 of  14", 17)},
      {"\x1b[B\x1b[C\x1b[C", on("Unit   2 of  14", 17)},
      {"\r", on("allowed range:", 17)},
      {"4", at(7, 36, "     4")},  // the edit window left of the fuel
      {"2\r", both(without("allowed range:"), at(7, 35, "     42"))},
  };
}

// A whole session at 80 x 24 without a report code: the menu, the roster's
// pages, an edit, the prestige panel and its editor, both quit questions;
// every screen shows grid rows 1 to 24, and the save ends as at 25 rows.
TEST(Window, At80x24EveryScreenShowsRows1To24) {
  TwoWindows w;
  w.put("game.sv0", build::buildSave(recipe(14)));
  w.put("game.sv1", build::buildSave(recipe(3)));
  w.start();
  std::vector<Step> steps = toAnEdit();
  const std::vector<Step> more = {
      {"\x1b[6~", on("Unit   6 of  14", 17)},
      {"\x1b[F", on("Unit  14 of  14", 17)},
      {"P", panelOpen(true)},
      {"\r", on("allowed range:", 17)},
      {"123\r", both(without("allowed range:"), on("Prestige      123", 17))},
      {"P", panelOpen(false)},
      {"\x1b[H", on("Unit   1 of  14", 17)},
      {"Q", on("Quit? (y/n)", 17)},
      {"y", on("Save changes? (y/n)", 17)},
  };
  steps.insert(steps.end(), more.begin(), more.end());
  ASSERT_NO_FATAL_FAILURE(w.play(steps, 1));
  w.send("y");
  EXPECT_EQ(w.tall->waitExit(), 1);
  EXPECT_EQ(w.low->waitExit(), 1);
  EXPECT_NE(w.short_.get("game.sv0"), build::buildSave(recipe(14)));
  EXPECT_EQ(w.short_.get("game.sv0"), w.full.get("game.sv0"));
}

// With a report code on row 25, every roster screen shows rows 2 to 25, so
// that the code is in sight; the menu before it, rows 1 to 24.
TEST(Window, At80x24AReportCodeIsInSight) {
  TwoWindows w;
  build::SaveSpec faulty = recipe(25);
  faulty.flaws = {{20, build::Flaw::YTooLarge}};
  w.put("game.sv0", build::buildSave(faulty));
  w.start();
  ASSERT_TRUE(w.shows("file number to edit", 0, 1));
  w.send("1");
  ASSERT_TRUE(w.shows("Please report this code:", 25, 2));
  EXPECT_NE(w.low->rowText(24).find("Please report this code: KV"),
            std::string::npos)
      << w.low->screenText();
  const std::vector<Step> steps = {
      {"\x1b[C\r", on("allowed range:", 17)},
      {"7\r", both(without("allowed range:"), at(6, 28, "      7"))},
      {"\x1b[B", on("Unit   2 of  20", 17)},
      {"P", panelOpen(true)},
      {"\x1b[B\r", on("allowed range:", 17)},
      {"9\r",
       both(without("allowed range:"), on("Axis Prestige          9", 18))},
      {"P", panelOpen(false)},
      {"Q", on("Quit? (y/n)", 17)},
      {"y", on("Save changes? (y/n)", 17)},
  };
  ASSERT_NO_FATAL_FAILURE(w.play(steps, 2));
  w.send("n");
  EXPECT_EQ(w.tall->waitExit(), 1);
  EXPECT_EQ(w.low->waitExit(), 1);
  // The report line after the quit, on standard output, in both.
  EXPECT_NE(w.low->output().find("KV"), std::string::npos);
  EXPECT_EQ(w.short_.get("game.sv0"), build::buildSave(faulty));
}

// The menu with a note below it (rows 1 to 24 in sight; notes down to row
// 25 bring rows 2 to 25, as tests/console shows on the menu's own grid),
// and the refusal screens.
TEST(Window, At80x24TheMenuNotesAndTheRefusalsAreInSight) {
  {
    TwoWindows w;
    w.put("game.sv0", build::buildSave(recipe(3)));
    w.put("game.sv1", build::buildSave(recipe(3)));
    w.start();
    ASSERT_TRUE(w.shows("file number to edit", 0, 1));
    // Slot 1 held by another Quartermaster (its lock, whichever kind this
    // build takes): the menu says so below it.
    const int held = open(w.full.file("game.sv0").c_str(), O_RDWR);
    const int heldToo = open(w.short_.file("game.sv0").c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_GE(heldToo, 0);
    ASSERT_EQ(systemFiles().lock(held), 0);
    ASSERT_EQ(systemFiles().lock(heldToo), 0);
    w.send("1");
    ASSERT_TRUE(w.shows("is open in another Quartermaster", 20, 1));
    close(held);
    close(heldToo);
    w.send("Q");
    EXPECT_EQ(w.tall->waitExit(), 1);
    EXPECT_EQ(w.low->waitExit(), 1);
  }
  // The refusals: an unknown layout, a play-by-e-mail save.
  for (const char* which : {"unknown layout", "play by e-mail"}) {
    SCOPED_TRACE(which);
    TwoWindows w;
    build::SaveSpec pbem = recipe(3);
    pbem.pbem = 1;
    w.put("game.sv0", which[0] == 'u' ? std::vector<uint8_t>(1000, 7)
                                      : build::buildSave(pbem));
    w.start();
    ASSERT_TRUE(w.shows("file number to edit", 0, 1));
    w.send("1");
    ASSERT_TRUE(w.shows(which[0] == 'u' ? "internal database" : "PBEM", 0, 1));
    w.send(" ");
    EXPECT_EQ(w.tall->waitExit(), 1);
    EXPECT_EQ(w.low->waitExit(), 1);
  }
}

// The program is still running (not ended, not a zombie) once it waits for
// a key.
bool staysOpen(Terminal& t) {
  if (!t.waitForKeyWait()) return false;
  std::ifstream stat("/proc/" + std::to_string(t.pid()) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)),
                   std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() &&
         text[close + 2] != 'Z' && text[close + 2] != 'X';
}

std::string flat(const Terminal& t) {
  std::string text;
  for (int y = 1; y <= t.rows(); ++y) text += t.rowText(y) + " ";
  return text;
}

const std::string kNeeds =
    "Quartermaster needs a terminal of at least 80 x 24 characters; this one "
    "is ";

// Below 80 x 24: where nothing can be lost (the slot menu, a roster without
// changes) the message offers Q, which leaves at once; other keys do
// nothing there.
TEST(Window, TooSmallQLeavesWhereNothingCanBeLost) {
  QM_SKIP_UNDER_WINE(kNoResize);
  struct Case {
    const char* what;
    bool openRoster;
  };
  for (const Case c : {Case{"the slot menu", false}, Case{"a roster", true}}) {
    SCOPED_TRACE(c.what);
    GameFolder folder;
    const std::vector<uint8_t> save = build::buildSave(recipe(12));
    folder.put("game.sv0", save);
    Terminal::Options o;
    o.folder = folder.path;
    o.rows = 24;
    Terminal t(o);
    if (c.openRoster)
      ASSERT_TRUE(openSlotOne(t, 12));
    else
      ASSERT_TRUE(t.waitForText("file number to edit")) << t.screenText();
    t.resize(79, 24);
    ASSERT_TRUE(t.waitUntil([&] {
      return flat(t).find(kNeeds +
                          "79 x 24. Make the window larger to go "
                          "on, or press Q to leave.") != std::string::npos;
    })) << t.screenText();
    t.send("1y\x1b\x04");  // nothing happens
    EXPECT_TRUE(staysOpen(t));
    t.send("q");
    EXPECT_EQ(t.waitExit(milliseconds(3000)), 1);
    EXPECT_EQ(folder.get("game.sv0"), save);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"game.sv0"});
  }
  // Too small from the start.
  GameFolder folder;
  folder.put("game.sv0", build::buildSave(recipe(12)));
  Terminal::Options o;
  o.folder = folder.path;
  o.cols = 60;
  o.rows = 20;
  Terminal t(o);
  ASSERT_TRUE(t.waitUntil([&] {
    return flat(t).find(kNeeds +
                        "60 x 20. Make the window larger to go on, "
                        "or press Q to leave.") != std::string::npos;
  })) << t.screenText();
  t.send("Q");
  EXPECT_EQ(t.waitExit(milliseconds(3000)), 1);
}

// With a value changed, the message says the window must be made larger to
// save or drop it, and no key ends the program; made larger, the roster is
// back with the change, and quitting asks to save it.
TEST(Window, TooSmallWithChangesNoKeyLeaves) {
  QM_SKIP_UNDER_WINE(kNoResize);
  GameFolder folder;
  const std::vector<uint8_t> save = build::buildSave(recipe(12));
  folder.put("game.sv0", save);
  Terminal::Options o;
  o.folder = folder.path;
  o.rows = 24;
  Terminal t(o);
  ASSERT_TRUE(openSlotOne(t, 12));
  t.send("\x1b[C\r9\r");
  ASSERT_TRUE(t.waitUntil([&] {
    return t.findRow("allowed range:") == 0 &&
           t.rowText(6).substr(28, 6) == "     9";
  })) << t.screenText();
  t.resize(80, 23);
  ASSERT_TRUE(t.waitUntil([&] {
    return flat(t).find(kNeeds +
                        "80 x 23. Make the window larger to go on. Values "
                        "have been changed: to save them or to drop them, "
                        "and so to leave, the window must be made larger "
                        "first.") != std::string::npos;
  })) << t.screenText();
  EXPECT_EQ(flat(t).find("press Q"), std::string::npos);
  t.send("qQ\x1b\x04\x03nNy");
  EXPECT_TRUE(staysOpen(t));
  t.resize(80, 24);
  ASSERT_TRUE(t.waitForText("Unit   1 of  12", 17)) << t.screenText();
  EXPECT_EQ(t.rowText(6).substr(28, 6), "     9");
  EXPECT_EQ(t.findRow("Quit?"), 0);  // the keys typed while small are gone
  t.send("Q");
  ASSERT_TRUE(t.waitForText("Quit? (y/n)", 17)) << t.screenText();
  t.send("y");
  ASSERT_TRUE(t.waitForText("Save changes? (y/n)", 17)) << t.screenText();
  t.send("n");
  EXPECT_EQ(t.waitExit(), 1);
  EXPECT_EQ(folder.get("game.sv0"), save);
}

// vt100 and vt220 have bold and reverse but no colours: inactive units are
// underlined (neither has dim), active ones bold as before, and the legend
// says so; the other screens are as they were.
TEST(Window, WithoutColoursInactiveUnitsStandOut) {
  QM_SKIP_UNDER_WINE(
      "terminal types without colours, which the Windows "
      "console is not");
  for (const char* term : {"vt100", "vt220"}) {
    SCOPED_TRACE(term);
    if (!haveTerminfo(term)) GTEST_SKIP() << "no terminfo entry for " << term;
    GameFolder folder;
    build::SaveSpec r = recipe(4);
    r.units[1].strength = 0;  // the second unit is inactive
    r.units[3].strength = 0;
    folder.put("game.sv0", build::buildSave(r));
    Terminal::Options o;
    o.folder = folder.path;
    o.term = term;
    Terminal t(o);
    ASSERT_TRUE(t.waitForText("file number to edit", 0)) << t.screenText();
    // The menu: no underline anywhere.
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x)
        ASSERT_FALSE(shownAt(t, x, y).underline) << x << "," << y;
    t.send("1");
    ASSERT_TRUE(t.waitForText("Unit   1 of   4", 17)) << t.screenText();
    // The legend says how inactive units show here, not that they are red.
    ASSERT_TRUE(t.waitForText(
        " Underlined units are inactive (strength=0). Enter a non-0 value to "
        "reactivate.",
        24))
        << t.screenText();
    for (int unit = 0; unit < 4; ++unit) {
      const int y = 6 + unit;
      const bool inactive = r.units[static_cast<size_t>(unit)].strength == 0;
      SCOPED_TRACE(t.rowText(y));
      for (int x = 1; x <= 75; ++x) {
        const Shown s = shownAt(t, x, y);
        if (s.text == " ") continue;
        EXPECT_EQ(s.underline, inactive) << "column " << x;
        EXPECT_EQ(s.bold, !inactive) << "column " << x;
      }
    }
    // The legend stays in reverse, not underlined.
    const Shown legend = shownAt(t, 3, 24);
    EXPECT_TRUE(legend.reverse);
    EXPECT_FALSE(legend.underline);
    t.send("Qy");
    EXPECT_EQ(t.waitExit(), 1);
  }
}

// Ctrl-L wherever a key is read. Two runs of the program get the same keys;
// on one, another program writes lines to the terminal that scroll the
// whole screen away, then Ctrl-L is typed: its screen is again the other's,
// every cell and the cursor, no bell has rung, and the keys typed after it
// act as on the other (Ctrl-L reaches no key loop, and the saves end the
// same).
struct Scrolled : TwoWindows {
  Scrolled() { lowRows = kRows; }  // two windows of 25 rows
  Terminal& reference() { return *tall; }
  Terminal& repaired() { return *low; }
  void resize(int cols, int rows) {
    tall->resize(cols, rows);
    low->resize(cols, rows);
  }
  // Where the terminal cannot hide its cursor (vt100), the cursor the
  // program hides stays wherever its last frame left it, which differs
  // after a whole screen is drawn; elsewhere a shown cursor must be in its
  // place.
  bool same() const {
    static const bool hides =
        std::system(("tput -T '" + defaultTerm() + "' civis >/dev/null 2>&1")
                        .c_str()) == 0;
    const Terminal& a = *tall;
    const Terminal& b = *low;
    return rowsOf(a, 1, a.rows()) == rowsOf(b, 1, b.rows()) &&
           a.cursorVisible() == b.cursorVisible() &&
           (!a.cursorVisible() || !hides ||
            (a.cursorRow() == b.cursorRow() &&
             a.cursorColumn() == b.cursorColumn())) &&
           a.bells() == b.bells();
  }
  ::testing::AssertionResult alike() {
    const auto end = std::chrono::steady_clock::now() + milliseconds(5000);
    while (std::chrono::steady_clock::now() < end) {
      if (low->waitUntil([&] { return same(); }, milliseconds(20)))
        return ::testing::AssertionSuccess();
      tall->waitUntil([&] { return same(); }, milliseconds(20));
    }
    auto failure = ::testing::AssertionFailure();
    const std::vector<Shown> a = rowsOf(*tall, 1, tall->rows());
    const std::vector<Shown> b = rowsOf(*low, 1, low->rows());
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
      if (!(a[i] == b[i]))
        failure << "cell " << i % 80 + 1 << "," << i / 80 + 1 << ": '"
                << b[i].text << "' fg " << b[i].fg << " bg " << b[i].bg
                << " bold " << b[i].bold << " underline " << b[i].underline
                << " reverse " << b[i].reverse << ", not '" << a[i].text
                << "' fg " << a[i].fg << " bg " << a[i].bg << " bold "
                << a[i].bold << " underline " << a[i].underline << " reverse "
                << a[i].reverse << "\n";
    return failure << "repaired:\n"
                   << low->screenText() << "bells " << low->bells()
                   << "\nthe reference:\n"
                   << tall->screenText() << "bells " << tall->bells();
  }
  // Once `ready` shows on the reference: lines from outside scroll the
  // repaired one's screen away, and Ctrl-L brings it back.
  ::testing::AssertionResult repairs(const Ready& ready) {
    if (!tall->waitUntil([&] { return ready(*tall); }))
      return ::testing::AssertionFailure() << "never got there:\n"
                                           << tall->screenText();
    if (auto r = alike(); !r) return r << "(before the lines from outside)";
    // The lines come once the program has drawn all it had to: none of its
    // frame may land on them.
    if (!low->waitForKeyWait())
      return ::testing::AssertionFailure() << "it never waited for a key";
    std::string lines;
    for (int i = 1; i <= 30; ++i)
      lines += "\r\nBroadcast message " + std::to_string(i);
    low->writeFromOutside(lines);
    if (!low->waitForText("Broadcast message 30") ||
        low->findRow("Broadcast message 6") == 0)
      return ::testing::AssertionFailure() << "the lines did not show:\n"
                                           << low->screenText();
    low->send("\x0c");
    return alike();
  }
};

TEST(Window, CtrlLRedrawsTheScreenWhereverAKeyIsRead) {
  QM_SKIP_UNDER_WINE(
      "text written onto the terminal from outside the program, which on "
      "Windows reaches no console's cells; under wine the terminal is wine's "
      "console's, which the program cannot redraw");
  Scrolled w;
  w.put("game.sv0", build::buildSave(recipe(14)));
  w.start();
  std::vector<Step> steps = toAnEdit();
  const std::vector<Step> more = {
      {"P", panelOpen(true)},
      {"\r", on("allowed range:", 17)},
      {"12", on("    12")},
      {"3\r", both(without("allowed range:"), on("Prestige      123", 17))},
      {"P", panelOpen(false)},
      {"Q", on("Quit? (y/n)", 17)},
      {"n", without("Quit? (y/n)")},
  };
  steps.insert(steps.end(), more.begin(), more.end());
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string("after '") + step.keys + "'");
    w.send(step.keys);
    ASSERT_TRUE(w.repairs(step.ready));
  }
  // The message of a window too small, which a key may end.
  SCOPED_TRACE("too small");
  w.resize(79, 25);
  ASSERT_TRUE(w.repairs(on("Make the window larger")));
  w.resize(80, 25);
  ASSERT_TRUE(w.repairs(on("Unit   2 of  14", 17)));
  w.send("Q");
  ASSERT_TRUE(w.repairs(on("Quit? (y/n)", 17)));
  w.send("y");
  ASSERT_TRUE(w.repairs(on("Save changes? (y/n)", 17)));
  // The save changed by another program: the message and its wait for any
  // key, then the question that takes its place on quitting.
  std::vector<uint8_t> theirs = build::buildSave(recipe(14));
  theirs[5000] = static_cast<uint8_t>(~theirs[5000]);
  w.full.put("game.sv0", theirs);
  w.short_.put("game.sv0", theirs);
  w.send("y");
  ASSERT_TRUE(w.repairs(on("Nothing was saved")));
  w.send(" ");
  ASSERT_TRUE(w.repairs(without("Nothing was saved")));
  w.send("Qy");
  ASSERT_TRUE(w.repairs(on("Quit without saving them?")));
  w.send("n");
  ASSERT_TRUE(w.repairs(without("Quit without saving them?")));
  w.send("Qyy");
  EXPECT_EQ(w.reference().waitExit(), 1);
  EXPECT_EQ(w.repaired().waitExit(), 1);
  EXPECT_EQ(w.short_.get("game.sv0"), theirs);
  EXPECT_EQ(w.full.get("game.sv0"), theirs);
}

}  // namespace
}  // namespace qm::e2e
