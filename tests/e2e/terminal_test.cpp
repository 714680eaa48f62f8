// The real program in a pseudo-terminal, as a user meets it.
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"
#include "pty.h"
#include "steps.h"

namespace qm::e2e {
namespace {

using test::GameFolder;

build::SaveSpec twelveUnits(const std::string& label1 = "Poland") {
  build::SaveSpec recipe;
  recipe.label1 = label1;
  recipe.label2 = "Campaign";
  recipe.units = build::sampleUnits(12, recipe.layout);
  return recipe;
}

Terminal::Options in(const GameFolder& folder,
                     const std::string& term = defaultTerm(),
                     const std::string& lang = "C.UTF-8") {
  Terminal::Options o;
  o.folder = folder.path;
  o.term = term;
  o.lang = lang;
  return o;
}

// Opens slot 1 from the menu and waits until the whole roster is drawn (a
// frame can arrive in pieces). `bar` is how the legend's bars show.
void openRoster(Terminal& t, const std::string& bar = "║") {
  ASSERT_TRUE(t.waitForText("file number to edit")) << t.screenText();
  t.send("1");
  ASSERT_TRUE(t.waitUntil([&] {
    return t.rowText(17).find("Unit   1 of  12") == 0 &&
           t.rowText(18).find("Game   1:") == 0 &&
           t.rowText(20).find(bar + "  enter: change value") !=
               std::string::npos &&
           t.rowText(24).find("Enter a non-0 value to reactivate.") !=
               std::string::npos;
  })) << t.screenText();
}

// The terminal as the program must leave it: line editing and echo on, the
// normal screen, the cursor shown, plain colours, cursor keys in normal mode.
void expectTerminalRestored(Terminal& t) {
  const termios modes = t.lineModes();
  EXPECT_TRUE(modes.c_lflag & ECHO);
  EXPECT_TRUE(modes.c_lflag & ICANON);
  EXPECT_TRUE(modes.c_lflag & ISIG);
  EXPECT_EQ(modes.c_cc[VINTR], 0x03);  // Ctrl-C interrupts again
  EXPECT_EQ(modes.c_cc[VQUIT], 0x1C);  // and Ctrl-\ quits
  EXPECT_TRUE(modes.c_iflag & ICRNL);
  EXPECT_TRUE(modes.c_iflag & IXON);
  EXPECT_FALSE(t.altScreen());
  EXPECT_TRUE(t.cursorVisible());
  const VTermColor fg = t.penForeground();
  EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&fg));
  EXPECT_FALSE(t.penBold());
  EXPECT_EQ(t.upKeyBytes(), "\x1b[A");
}

bool screenBlank(const Terminal& t) {
  for (int y = 1; y <= t.rows(); ++y)
    if (!t.rowText(y).empty()) return false;
  return true;
}

TEST(Terminal, SlotMenuShowsLabelsAndEmptySlotsAndQLeavesAClearScreen) {
  GameFolder folder;
  folder.put("game.sv0", build::buildSave(twelveUnits()));
  folder.put("game.sv2", build::buildSave(twelveUnits("Norway")));
  Terminal t(in(folder));
  ASSERT_TRUE(t.waitForText("file number to edit")) << t.screenText();
  const std::string indent(19, ' '), gap(12, ' ');
  EXPECT_EQ(t.rowText(7), indent + "1  Poland" + gap + "Campaign");
  EXPECT_EQ(t.rowText(8), indent + "2  -empty-");
  EXPECT_EQ(t.rowText(9), indent + "3  Norway" + gap + "Campaign");
  EXPECT_EQ(t.rowText(16), indent + "0  -empty-");
  // White slot number, yellow label, dark grey "-empty-", all on black.
  const std::string term = defaultTerm();
  EXPECT_EQ(shownLook(t.cell(20, 7)),
            shownLook(Cell{'1', colour::White, colour::Black}, term));
  EXPECT_EQ(shownLook(t.cell(23, 7)),
            shownLook(Cell{'P', colour::Yellow, colour::Black}, term));
  EXPECT_EQ(shownLook(t.cell(23, 8)),
            shownLook(Cell{'-', colour::DarkGrey, colour::Black}, term));

  t.send("q");
  EXPECT_EQ(t.waitExit(), 1);
  EXPECT_TRUE(screenBlank(t)) << t.screenText();
  expectTerminalRestored(t);
}

// Colours of one cell as the terminal shows it.
struct Look {
  int fg, bg;  // palette indexes; -1: the terminal's default
  bool bold, reverse;
};

void expectLook(const VTermScreenCell& c, const Look& want) {
  // Indexed or default colours, as shownLook reads them (under wine the
  // default ones are the console's light grey and black).
  EXPECT_EQ(shownLook(c).fg, want.fg);
  EXPECT_EQ(shownLook(c).bg, want.bg);
  EXPECT_EQ(static_cast<bool>(c.attrs.bold), want.bold);
  EXPECT_EQ(static_cast<bool>(c.attrs.reverse), want.reverse);
}

struct TerminalType {
  std::string term;
  Look legend;  // yellow on blue
  Look dialog;  // yellow on red
  Look empty;   // dark grey on black: an empty slot's line
};

void PrintTo(const TerminalType& t, std::ostream* os) { *os << t.term; }

class EachTerminalType : public testing::TestWithParam<TerminalType> {};

TEST_P(EachTerminalType, OpenMoveAndQuit) {
  const TerminalType& c = GetParam();
  if (c.term != "xterm-256color") {
    QM_SKIP_UNDER_WINE(kOneProfile);
  }
  if (!haveTerminfo(c.term))
    GTEST_SKIP() << "no terminfo entry for " << c.term
                 << " on this machine (Debian: ncurses-base, ncurses-term)";
  GameFolder folder;
  const auto save = build::buildSave(twelveUnits());
  folder.put("game.sv0", save);
  Terminal t(in(folder, c.term));
  ASSERT_TRUE(t.waitForText("-empty-", 8)) << t.screenText();
  expectLook(t.cell(23, 8), c.empty);
  openRoster(t);
  if (HasFatalFailure()) return;
  EXPECT_EQ(t.rowText(6).substr(0, 12), "Pz IV Ausf F");
  EXPECT_EQ(t.rowText(6).substr(27, 6), "◄◄");
  EXPECT_EQ(t.rowText(20).substr(0, 42),
            " exp = experience  ent = entrenchment  ║");
  EXPECT_EQ(t.rowText(18).substr(0, 16), "Game   1: Poland");
  expectLook(t.cell(40, 20), c.legend);

  // Down in normal and in application cursor-key mode.
  t.send("\x1b[B");
  EXPECT_TRUE(t.waitForText("Unit   2 of  12", 17)) << t.screenText();
  t.send("\x1bOB");
  EXPECT_TRUE(t.waitForText("Unit   3 of  12", 17)) << t.screenText();

  t.send("Q");
  ASSERT_TRUE(t.waitForText("Quit? (y/n)", 17)) << t.screenText();
  expectLook(t.cell(33, 17), c.dialog);
  t.send("y");
  EXPECT_EQ(t.waitExit(), 1);
  EXPECT_EQ(folder.get("game.sv0"), save);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"game.sv0"});
  EXPECT_TRUE(screenBlank(t)) << t.screenText();
  expectTerminalRestored(t);
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, EachTerminalType,
    testing::Values(
        // 16 colours: bright yellow and dark grey are colours of their own.
        TerminalType{"xterm-256color",
                     {11, 4, false, false},
                     {11, 1, false, false},
                     {8, 0, false, false}},
        // 8 colours: brown made bright by bold; dark grey is light grey
        // made dim (which libvterm does not show), never bold black.
        TerminalType{"xterm",
                     {3, 4, true, false},
                     {3, 1, true, false},
                     {7, 0, false, false}},
        // The Linux console shows bold black as dark grey.
        TerminalType{"linux",
                     {3, 4, true, false},
                     {3, 1, true, false},
                     {0, 0, true, false}},
        TerminalType{"screen",
                     {3, 4, true, false},
                     {3, 1, true, false},
                     {7, 0, false, false}},
        TerminalType{"tmux-256color",
                     {11, 4, false, false},
                     {11, 1, false, false},
                     {8, 0, false, false}},
        // No colours: coloured backgrounds in reverse, bright text in bold.
        TerminalType{"vt100",
                     {-1, -1, true, true},
                     {-1, -1, true, true},
                     {-1, -1, true, false}}),
    [](const testing::TestParamInfo<TerminalType>& type) {
      std::string name;
      for (char ch : type.param.term)
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

// The command line on a terminal (under wine, on its console, whose code
// page is 437 there): --list lines its columns up, as it does wherever
// standard output is a terminal (Windows' C library says so with 64, not
// 1), and text outside ASCII, a label's and a folder's name, shows as
// itself (as UTF-16 on the console: its UTF-8 bytes would show in code
// page 437's letters).
TEST(Terminal, TheCommandLineWritesAlignedReadableText) {
  GameFolder folder;
  folder.put("game.sv0", build::buildSave(twelveUnits("P\x81land")));
  Terminal::Options o = in(folder);
  o.arguments = {"--list", "."};
  Terminal t(o);
  EXPECT_EQ(t.waitExit(), 0) << t.screenText();
  const int header = t.findRow("slot  file");
  ASSERT_NE(header, 0) << t.screenText();
  EXPECT_EQ(t.rowText(header).rfind("slot  file      layout  label 1", 0), 0u)
      << t.screenText();
  EXPECT_EQ(
      t.rowText(header + 1).rfind("   1  game.sv0       1  P\xc3\xbcland", 0),
      0u)
      << t.screenText();

  // Far more than one buffer of text, the names' characters after their
  // first five of two bytes (code page 437's \x81: u with dots; as --show
  // lays them out today, two of its 4096-byte buffers end inside one):
  // none comes out cut in two (as U+FFFD).
  build::SaveSpec many = twelveUnits();
  many.units = build::sampleUnits(150, many.layout);
  for (build::UnitSpec& u : many.units)
    u.name = "Pz IV\x81\x81\x81\x81\x81\x81\x81";
  GameFolder big;
  big.put("game.sv0", build::buildSave(many));
  Terminal::Options shown = in(big);
  shown.arguments = {"--show", "1", "."};
  Terminal show(shown);
  EXPECT_EQ(show.waitExit(), 0) << show.screenText();
  EXPECT_NE(show.output().find("Pz IV\xc3\xbc\xc3\xbc"), std::string::npos);
  EXPECT_EQ(show.output().find("\xef\xbf\xbd"), std::string::npos);
  EXPECT_NE(show.screenText().find("150"), std::string::npos)
      << show.screenText();

  const std::string missing = folder.path + "/\xd0\x98\xd0\xb3\xd1\x80\xd1\x8b";
  o.arguments = {"--list", missing};
  Terminal refused(o);
  EXPECT_EQ(refused.waitExit(), 2) << refused.screenText();
  EXPECT_NE(refused.screenText().find("\xd0\x98\xd0\xb3\xd1\x80\xd1\x8b'"),
            std::string::npos)
      << refused.screenText();
}

TEST(Terminal, TheNoSavesMessageStaysOnTheScreenAfterExit) {
  struct Case {
    std::string term;
    Look message;  // yellow on black
  };
  const std::vector<Case> cases = {
      {"xterm-256color", {11, 0, false, false}},  // from the alternate screen
      {"linux", {3, 0, true, false}},             // a terminal without one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    // One console profile under wine, whatever TERM says.
    if (underWine() && c.term != defaultTerm()) continue;
    GameFolder folder;
    Terminal t(in(folder, c.term));
    EXPECT_EQ(t.waitExit(), 1);
    const std::string message =
        "No Panzer General saved game files were found!";
    const int row = t.findRow(message);
    ASSERT_NE(row, 0) << t.screenText();
    EXPECT_EQ(t.rowText(row), std::string(17, ' ') + message);
    EXPECT_EQ(t.rowText(row - 2), std::string(19, ' ') + "0  -empty-");
    expectLook(t.cell(18, row), c.message);
    EXPECT_GT(t.cursorRow(), row) << "the shell's prompt comes below";
    expectTerminalRestored(t);
  }
}

TEST(Terminal, TooSmallAWindowShowsTheSizesAndTheScreenComesBackWhole) {
  QM_SKIP_UNDER_WINE(kNoResize);
  GameFolder folder;
  folder.put("game.sv0", build::buildSave(twelveUnits()));
  Terminal t(in(folder));
  openRoster(t);
  if (HasFatalFailure()) return;
  const std::string before = t.screenText();

  // The message is word-wrapped to the width there is.
  auto shows = [&](const std::string& words) {
    return t.waitUntil([&] {
      std::string flat;
      for (int y = 1; y <= t.rows(); ++y) flat += t.rowText(y) + " ";
      return flat.find(words) != std::string::npos;
    });
  };
  const std::string message =
      "Quartermaster needs a terminal of at least 80 x 24 characters; this "
      "one is ";
  t.resize(60, 20);
  EXPECT_TRUE(shows(message + "60 x 20.")) << t.screenText();
  EXPECT_EQ(t.findRow("Unit   1"), 0);

  t.resize(70, 30);
  EXPECT_TRUE(shows(message + "70 x 30.")) << t.screenText();

  t.resize(80, 25);
  EXPECT_TRUE(t.waitUntil([&] { return t.screenText() == before; }))
      << t.screenText();
  t.send("\x1b[B");
  EXPECT_TRUE(t.waitForText("Unit   2 of  12", 17)) << t.screenText();
  t.send("Qy");
  EXPECT_EQ(t.waitExit(), 1);
}

TEST(Terminal, PlainAsciiStandInsOutsideUtf8) {
  QM_SKIP_UNDER_WINE(
      "the Windows build writes UTF-16 whatever LANG says; wine's console "
      "turns it into the terminal's character set itself");
  GameFolder folder;
  folder.put("game.sv0", build::buildSave(twelveUnits()));
  Terminal t(in(folder, defaultTerm(), "C"));
  openRoster(t, "|");
  if (HasFatalFailure()) return;
  EXPECT_EQ(t.rowText(6).substr(27, 2), "<<");
  EXPECT_EQ(t.rowText(20).substr(0, 40),
            " exp = experience  ent = entrenchment  |");
  const std::string screen = t.screenText();
  for (char ch : screen)
    ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << screen;
  t.send("Qy");
  EXPECT_EQ(t.waitExit(), 1);
}

TEST(Terminal, AltKeysAreIgnoredAndABurstIsKeptWhole) {
  GameFolder folder;
  folder.put("game.sv0", build::buildSave(twelveUnits("Poland")));
  folder.put("game.sv1", build::buildSave(twelveUnits("Norway")));
  Terminal t(in(folder));
  ASSERT_TRUE(t.waitForText("file number to edit")) << t.screenText();
  // Alt+1 must not open slot 1; the 2 after it opens slot 2.
  t.send(
      "\x1b"
      "12");
  ASSERT_TRUE(t.waitForText("Game   2: Norway", 18)) << t.screenText();

  // Alt+Q must not quit; eight cursor keys in one write, in mixed forms.
  t.send("\x1bq\x1b[B\x1bOB\x1b[B\x1b[B\x1bOB\x1b[B\x1b[B\x1b[A");
  EXPECT_TRUE(t.waitForText("Unit   7 of  12", 17)) << t.screenText();
  EXPECT_EQ(t.findRow("Quit?"), 0);
  t.send("Qy");
  EXPECT_EQ(t.waitExit(), 1);
}

// Two copies at once, each in a terminal of its own (under wine, in one
// wine prefix, through one wine server), keys typed into both as fast as
// the terminal takes them, one write each: every key arrives, in order, in
// each. The cursor keys move the roster's cursor one unit each, the quit
// question is answered n between them, and a value is typed digit by digit
// into the entry field and closed with Enter.
TEST(Terminal, KeysTypedIntoTwoCopiesAtOnceAllArrive) {
  constexpr int kDowns = 150;
  std::vector<std::unique_ptr<GameFolder>> folders;
  std::vector<std::unique_ptr<Terminal>> copies;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(399, recipe.layout);
  for (int i = 0; i < 2; ++i) {
    folders.push_back(std::make_unique<GameFolder>());
    folders.back()->put("game.sv0", build::buildSave(recipe));
    copies.push_back(std::make_unique<Terminal>(in(*folders.back())));
  }
  for (auto& t : copies) {
    ASSERT_TRUE(t->waitForText("file number to edit")) << t->screenText();
    t->send("1");
  }
  for (auto& t : copies)
    ASSERT_TRUE(t->waitForText("Unit   1 of 399", 17)) << t->screenText();
  std::vector<std::string> keys;
  for (int i = 0; i < kDowns; ++i) {
    keys.emplace_back("\x1b[B");
    if (i == kDowns / 2) keys.insert(keys.end(), {"Q", "n"});
  }
  // Strength (the second column) of the unit the cursor is on: 1, 2, 3.
  keys.insert(keys.end(), {"\x1b[C", "\r", "1", "2", "3", "\r"});
  for (const std::string& key : keys)
    for (auto& t : copies) t->send(key);
  for (auto& t : copies) {
    EXPECT_TRUE(t->waitForText("Unit 151 of 399", 17)) << t->screenText();
    EXPECT_EQ(t->findRow("Quit?"), 0) << t->screenText();
    // The strength column (columns 32 to 34) of one row holds it.
    EXPECT_TRUE(t->waitUntil([&] {
      for (int y = 1; y <= t->rows(); ++y)
        if (t->rowText(y).substr(0, 34).ends_with(" 123")) return true;
      return false;
    })) << t->screenText();
  }
  for (auto& t : copies) {
    t->send("Qyn");  // quit, without saving
    EXPECT_EQ(t->waitExit(), 1);
  }
}

TEST(Terminal, SignalsEndTheProgramLikeDecliningToSave) {
  QM_SKIP_UNDER_WINE(
      "POSIX signals, which end a Windows program under wine from "
      "outside it");
  struct Case {
    const char* what;
    int signal;         // sent with kill
    const char* typed;  // typed at the terminal first, or nullptr
  };
  const std::vector<Case> cases = {
      {"SIGTERM", SIGTERM, nullptr},
      {"SIGHUP", SIGHUP, nullptr},
      {"SIGINT", SIGINT, nullptr},
      {"SIGQUIT", SIGQUIT, nullptr},
      {"SIGINT after Ctrl-C was typed", SIGINT, "\x03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFolder folder;
    const auto save = build::buildSave(twelveUnits());
    folder.put("game.sv0", save);
    Terminal t(in(folder));
    openRoster(t);
    if (HasFatalFailure()) return;
    if (c.typed) {
      // A key that shows, typed after it: once it shows, the program has
      // read what was typed before it as keys. Until then the terminal
      // may still be handling the Ctrl-C, and would turn it into a signal
      // of its own if the program had already given the terminal back.
      t.send(std::string(c.typed) + "\x1b[B");
      ASSERT_TRUE(t.waitForText("Unit   2 of  12", 17)) << t.screenText();
    }
    t.kill(c.signal);
    EXPECT_EQ(t.waitExit(), 1);
    EXPECT_EQ(folder.get("game.sv0"), save);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"game.sv0"});
    EXPECT_TRUE(screenBlank(t)) << "nothing of the roster is left behind";
    expectTerminalRestored(t);
  }
}

}  // namespace
}  // namespace qm::e2e
