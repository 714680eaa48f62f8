// How the real program ends and what it leaves behind, on every kind of
// terminal; its bells; the keys and signals that could end it; terminals it
// cannot run on; Ctrl-Z.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "console/speaker.h"
#include "harness.h"
#include "pty.h"
#include "save/fields.h"
#include "steps.h"

namespace qm::e2e {
namespace {

using test::GameFolder;

build::SaveSpec units(int count) {
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(count, recipe.layout);
  return recipe;
}

// What a shell had put on the screen before the program started.
const std::string kShellBefore = "$ ls\r\ngame.sv0\r\n$ cat notes\r\n" +
                                 std::string(60, 'x') +
                                 "\r\n$ quartermaster\r\n";

// One cell as the emulator holds it, for comparing whole screens.
struct Shown {
  std::string text;
  int fg, bg;
  bool bold, reverse;
  bool operator==(const Shown&) const = default;
};

int index(const VTermColor& c) {
  return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1;
}

std::vector<Shown> screenOf(const Terminal& t) {
  std::vector<Shown> out;
  for (int y = 1; y <= t.rows(); ++y)
    for (int x = 1; x <= t.cols(); ++x) {
      const VTermScreenCell c = t.cell(x, y);
      std::string text;
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i)
        appendUtf8(text, static_cast<char32_t>(c.chars[i]));
      // A blank without underline or reverse shows no foreground nor
      // bold: they are left out.
      const bool plainBlank = (text.empty() || text == " ") &&
                              !c.attrs.reverse && c.attrs.underline == 0;
      out.push_back({text.empty() ? " " : text, plainBlank ? -1 : index(c.fg),
                     index(c.bg), c.attrs.bold && !plainBlank,
                     static_cast<bool>(c.attrs.reverse)});
    }
  return out;
}

// Row y of the program's own grid as the terminal shows it: UTF-8,
// trailing blanks trimmed.
std::string gridRow(const Console& con, int y) {
  std::string out;
  for (int x = 1; x <= kColumns; ++x)
    appendUtf8(out, cp437ToUnicode(con.cell(x, y).ch));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

struct Ending {
  const char* what;
  std::vector<std::pair<int, build::SaveSpec>> slots;  // none: no save
  std::vector<uint8_t> raw;                            // or a file as it is
  std::string typed;                                   // after the start
};

std::vector<Ending> endings() {
  build::SaveSpec pbem = units(12);
  pbem.pbem = 1;
  build::SaveSpec faulty = units(12);
  faulty.flaws = {{5, build::Flaw::XTooLarge}};
  std::vector<uint8_t> unknown = build::buildSave(units(3));
  unknown.push_back(0);
  return {
      {"the play-by-e-mail refusal", {{1, pbem}}, {}, "1"},
      {"the internal database refusal", {}, unknown, "1"},
      {"a save with no unit", {{1, units(0)}}, {}, "1"},
      {"no saves", {}, {}, ""},
      {"a quit with a report line", {{1, faulty}}, {}, "1Qy"},
  };
}

void fill(const GameFolder& folder, const Ending& e) {
  for (const auto& [slot, recipe] : e.slots)
    folder.put("game.sv" + std::to_string(slot - 1), build::buildSave(recipe));
  if (!e.raw.empty()) folder.put("game.sv0", e.raw);
}

// The program's last screen stands once, on the rows where it was drawn,
// with the cursor (the shell's prompt) below it, whether or not the
// terminal honours the switch to the alternate screen, and whatever the
// window's height and what was on the screen before.
TEST(Endings, TheLastScreenIsTheSameOnEveryTerminal) {
  for (const Ending& e : endings()) {
    SCOPED_TRACE(e.what);
    // The screen as the program draws it, on the scripted back end.
    test::Session s;
    fill(s.folder, e);
    s.backend.type(e.typed);
    s.run();
    ASSERT_EQ(s.status, 1);

    for (int rows : {25, 30}) {
      SCOPED_TRACE(std::to_string(rows) + " rows");
      std::vector<Shown> first;
      for (bool alt : {true, false}) {
        SCOPED_TRACE(alt ? "alternate screen honoured"
                         : "alternate screen ignored");
        GameFolder folder;
        fill(folder, e);
        Terminal::Options o;
        o.folder = folder.path;
        o.rows = rows;
        o.altScreen = alt;
        o.before = kShellBefore;
        Terminal t(o);
        if (!e.typed.empty()) {
          ASSERT_TRUE(t.waitForText("file number to edit")) << t.screenText();
          t.send(e.typed.substr(0, 1));
          if (e.typed.size() > 1) {
            ASSERT_TRUE(t.waitForText("Q: quit")) << t.screenText();
            t.send(e.typed.substr(1));
          }
        }
        ASSERT_EQ(t.waitExit(), 1);
        const std::string out = s.console.standardOutput();
        if (out.empty()) {
          for (int y = 1; y <= kRows; ++y)
            EXPECT_EQ(t.rowText(y), gridRow(s.console, y)) << "row " << y;
          for (int y = kRows + 1; y <= rows; ++y) EXPECT_EQ(t.rowText(y), "");
          EXPECT_EQ(t.cursorRow(), s.console.wherey());
          // Colours as drawn.
          for (int y = 1; y <= kRows; ++y)
            for (int x = 1; x <= kColumns; ++x) {
              const Cell& c = s.console.cell(x, y);
              if (c.ch == ' ' && c.bg == colour::Black) continue;
              const ShownLook got = shownLook(t.cell(x, y)),
                              want = shownLook(c, defaultTerm());
              ASSERT_TRUE(looksAlike(c.ch == ' ' ? U' ' : U'x', got, want))
                  << x << "," << y << ": " << testing::PrintToString(got)
                  << ", the grid's " << testing::PrintToString(want);
            }
        } else {
          // A clear screen, then the report line as printed.
          EXPECT_EQ(t.rowText(1), "");
          EXPECT_EQ(t.rowText(2).find(" Please report this code to "), 0u)
              << t.screenText();
          EXPECT_NE(t.rowText(2).find(": KV1-"), std::string::npos);
          for (int y = 3; y <= rows; ++y) EXPECT_EQ(t.rowText(y), "");
        }
        EXPECT_FALSE(t.altScreen());
        if (first.empty())
          first = screenOf(t);
        else
          EXPECT_TRUE(screenOf(t) == first) << t.screenText();
      }
    }
  }
}

// One chirp is one bell; the unit scan's warning, three chirps 50 ms
// apart, three; the no-saves message's bell one.
TEST(Endings, BellsRingOncePerChirpAndThriceForAFaultyRecord) {
  {
    SCOPED_TRACE("a faulty record, then Up on the first unit");
    GameFolder folder;
    build::SaveSpec faulty = units(12);
    faulty.flaws = {{5, build::Flaw::XTooLarge}};
    folder.put("game.sv0", build::buildSave(faulty));
    Terminal::Options o;
    o.folder = folder.path;
    Terminal t(o);
    ASSERT_TRUE(t.waitForText("file number to edit")) << t.screenText();
    EXPECT_EQ(t.bells(), 0);
    t.send("1");
    ASSERT_TRUE(t.waitForText("Unit   1 of   5", 17)) << t.screenText();
    ASSERT_TRUE(t.waitForKeyWait());
    EXPECT_EQ(t.bells(), 3);
    // A tone this soon after the last chirp would be heard as part of its
    // bell: the key comes after the silence that tells bells apart.
    std::this_thread::sleep_for(ToneBells::kGap * 2);
    t.send("\x1b[A");  // refused: the first unit has none above it
    EXPECT_TRUE(t.waitUntil([&] { return t.bells() == 4; })) << t.bells();
    t.send("Qy");
    EXPECT_EQ(t.waitExit(), 1);
    EXPECT_EQ(t.bells(), 4);
  }
  {
    SCOPED_TRACE("no saves");
    GameFolder folder;
    Terminal::Options o;
    o.folder = folder.path;
    Terminal t(o);
    EXPECT_EQ(t.waitExit(), 1);
    EXPECT_EQ(t.bells(), 1);
  }
}

// Ctrl-C and Ctrl-\ typed at the keyboard are keys without a meaning on the
// roster: the program goes on and keeps the edit, which Q y y then saves.
TEST(Endings, CtrlCAndCtrlBackslashTypedAreIgnoredKeys) {
  QM_SKIP_UNDER_WINE(
      "wine's console leaves the terminal's signal characters on (ISIG): "
      "the terminal driver makes Ctrl-C and Ctrl-\\ signals that end wine's "
      "process before the console could give them to the program as keys");
  GameFolder folder;
  build::SaveSpec recipe = units(12);
  recipe.units[0].strength = 9;
  folder.put("game.sv0", build::buildSave(recipe));
  const auto before = folder.get("game.sv0");
  Terminal::Options o;
  o.folder = folder.path;
  Terminal t(o);
  ASSERT_TRUE(openSlotOne(t, 12));
  t.send("\x1b[C\r");  // the strength column
  ASSERT_TRUE(t.waitForText("allowed range:", 17)) << t.screenText();
  t.send("12\r");
  ASSERT_TRUE(t.waitUntil([&] {
    return t.rowText(17).find("allowed range:") == std::string::npos;
  })) << t.screenText();
  // The unit's name, experience and strength.
  const std::string edited = t.rowText(6).substr(0, 34);
  ASSERT_EQ(edited.substr(32), "12") << t.screenText();

  t.send("\x03");
  t.send("\x1c");
  t.send("\x03\x1c\x1b[B");  // and a Down after them, to see they were read
  ASSERT_TRUE(t.waitForText("Unit   2 of  12", 17)) << t.screenText();
  EXPECT_EQ(t.rowText(6).substr(0, 34), edited);
  EXPECT_EQ(t.findRow("Quit?"), 0);

  t.send("Q");
  ASSERT_TRUE(t.waitForText("Quit? (y/n)", 17)) << t.screenText();
  t.send("\x03y");
  ASSERT_TRUE(t.waitForText("Save changes? (y/n)", 17)) << t.screenText();
  t.send("\x1cy");
  EXPECT_EQ(t.waitExit(), 1);
  std::vector<uint8_t> expected = before;
  expected[static_cast<size_t>(kKnownLayouts[0].minUnitOffset +
                               field::Strength)] = 12;
  EXPECT_EQ(folder.get("game.sv0"), expected);
}

// A terminal that cannot show the program: one line on standard error
// saying what is wrong and what to do, exit status 2 (the editor did not
// start; it always ends with 1 itself), nothing sent to the
// terminal besides, and no save opened (a save that is a FIFO would hang
// the program that opened it).
TEST(Endings, ATerminalThatCannotShowTheProgramIsToldSo) {
  QM_SKIP_UNDER_WINE("TERM and terminfo, which the Windows build has not");
  struct Case {
    const char* what;
    std::optional<std::string> term;
    std::string message;
  };
  // An entry whose cursor motion asks for a string parameter.
  GameFolder entries;
  std::ofstream(entries.file("damaged.src"))
      << "qm-damaged|damaged entry,\n\tcup=\\E[%p1%s;%p2%dH, "
         "clear=\\E[H\\E[2J,\n";
  ASSERT_EQ(std::system(("tic -o '" + entries.path + "' '" +
                         entries.file("damaged.src") + "' 2>/dev/null")
                            .c_str()),
            0);
  const std::vector<Case> cases = {
      {"a damaged entry", std::string("qm-damaged"),
       "quartermaster: the terminfo entry of the terminal type \"qm-damaged\" "
       "(TERM) is damaged: its cup asks for a string where a number goes; "
       "mend or remove the entry, or set TERM to another type"},
      {"TERM unset", std::nullopt,
       "quartermaster: TERM is not set, so the type of this terminal is "
       "unknown; set TERM to it (for example TERM=xterm-256color) and start "
       "again"},
      {"TERM empty", std::string(),
       "quartermaster: TERM is not set, so the type of this terminal is "
       "unknown; set TERM to it (for example TERM=xterm-256color) and start "
       "again"},
      {"an unknown type", std::string("no-such-terminal"),
       "quartermaster: the terminal type \"no-such-terminal\" (TERM) is not "
       "known on this system; set TERM to the type of this terminal, or "
       "install its terminfo entry (Debian: ncurses-term)"},
      {"dumb", std::string("dumb"),
       "quartermaster: the terminal type \"dumb\" (TERM) cannot place the "
       "cursor or clear the screen, which this full-screen program needs; "
       "run it in a terminal such as xterm, or set TERM to the type of this "
       "terminal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFolder folder;
    ASSERT_EQ(mkfifo(folder.file("game.sv0").c_str(), 0600), 0);
    Terminal::Options o;
    o.folder = folder.path;
    o.term = c.term;
    o.env.push_back("TERMINFO=" + entries.path);
    Terminal t(o);
    EXPECT_EQ(t.waitExit(std::chrono::milliseconds(5000)), 2);
    EXPECT_EQ(t.output(), c.message + "\r\n");
    const termios modes = t.lineModes();
    EXPECT_TRUE(modes.c_lflag & ECHO);
    EXPECT_TRUE(modes.c_lflag & ICANON);
    EXPECT_TRUE(modes.c_lflag & ISIG);
    EXPECT_EQ(modes.c_cc[VINTR], 0x03);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"game.sv0"});
  }
}

// Ctrl-Z under a job-control shell stops the program with the terminal put
// back; when it goes on, the screen is drawn again exactly as it was.
TEST(Endings, CtrlZStopsAndTheScreenComesBackExactly) {
  QM_SKIP_UNDER_WINE("job control (SIGTSTP, SIGCONT), which Windows has not");
  GameFolder folder;
  folder.put("game.sv0", build::buildSave(units(12)));
  Terminal::Options o;
  o.folder = folder.path;
  o.jobControl = true;
  Terminal t(o);
  ASSERT_TRUE(t.waitForText("file number to edit")) << t.screenText();
  t.send("1");
  ASSERT_TRUE(t.waitUntil([&] {
    return t.rowText(17).find("Unit   1 of  12") == 0 &&
           t.rowText(24).find("Enter a non-0 value to reactivate.") !=
               std::string::npos;
  })) << t.screenText();
  t.send("\x1b[B\x1b[B");
  ASSERT_TRUE(t.waitForText("Unit   3 of  12", 17)) << t.screenText();
  ASSERT_TRUE(t.waitForKeyWait());
  const std::vector<Shown> before = screenOf(t);
  // The roster hides the cursor where the terminal can (where a hidden
  // cursor rests shows nothing); the alternate screen where it has one.
  const bool cursorShown = t.cursorVisible();
  const bool alternate = t.altScreen();

  t.send("\x1a");
  // Stopped, with the normal screen and the cursor given back (read as the
  // emulator gets them: the program may stop before they are read).
  ASSERT_TRUE(t.waitUntil([&] {
    return t.stopped() && !t.altScreen() && t.cursorVisible();
  })) << "the program did not stop";
  // Where the program drew on the normal screen, the cursor is left on its
  // bottom row, so that the shell's lines scroll up below the editor's.
  if (!alternate) {
    EXPECT_TRUE(t.waitUntil([&] {
      return t.cursorRow() == 25 && t.cursorColumn() == 1;
    })) << "the cursor rests at row "
        << t.cursorRow() << ", column " << t.cursorColumn();
  }
  const termios modes = t.lineModes();
  EXPECT_TRUE(modes.c_lflag & ECHO);
  EXPECT_TRUE(modes.c_lflag & ICANON);
  EXPECT_EQ(modes.c_cc[VINTR], 0x03);

  t.kill(SIGCONT);  // as the shell's fg does
  EXPECT_TRUE(t.waitUntil([&] {
    return t.altScreen() == alternate && t.cursorVisible() == cursorShown &&
           screenOf(t) == before;
  })) << t.screenText();
  t.send("\x1b[B");
  EXPECT_TRUE(t.waitForText("Unit   4 of  12", 17)) << t.screenText();
  t.send("Qy");
  EXPECT_EQ(t.waitExit(), 1);
}

}  // namespace
}  // namespace qm::e2e
