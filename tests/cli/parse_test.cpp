// The arguments as cli::parse reads them through the option table: long
// options by a unique beginning, letters together and with their argument,
// which option wins, a mode given twice, and the versions --restore and
// --diff take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli.h"
#include "harness.h"

namespace qm::test {
namespace {

using cli::Mode;

// A blank goes before each argument, the first too; the text only labels failures.
std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += " " + a;
  return text;
}

TEST(Parse, TheTableReadsEveryWayAnOptionIsWritten) {
  // The defaults are what a command holds when nothing sets the field, so a row stops at the last
  // field that differs. The members are filled by position, and a new one in the middle would
  // shift the rows.
  struct Case {
    std::vector<std::string> args;
    Mode mode;
    int slot = 0;
    cli::Format format = cli::Format::Default;
    std::vector<unsigned> versions = {};
    std::string document = "", folder = ".";
  };
  // Slot 0 is the tenth, so "--sho=0" expects 10. In "-s1" the number is attached to its letter;
  // in "-lf json" the l takes no argument, so f follows it and reads the next word. The numbers
  // after --diff's slot are not put in `versions`, which stays empty there, while --restore's 12
  // is. "./5" is the folder and not version 5, because it is not a plain number.
  const std::vector<Case> cases = {
      {{"--hi", "3"}, Mode::History, 3},
      {{"--sho=0"}, Mode::Show, 10},
      {{"-s1", "dir"}, Mode::Show, 1, cli::Format::Default, {}, "", "dir"},
      {{"-lf", "json"}, Mode::List, 0, cli::Format::Json},
      {{"--form=csv", "-s", "2"}, Mode::Show, 2, cli::Format::Csv},
      {{"--apply=4", "doc.json", "dir"},
       Mode::Apply,
       4,
       cli::Format::Default,
       {},
       "doc.json",
       "dir"},
      // The same mode again: its last N.
      {{"--show", "1", "-s", "2"}, Mode::Show, 2},
      {{"-l", "--list"}, Mode::List},
      {{"--diff", "2", "7", "3", "./5"},
       Mode::Diff,
       2,
       cli::Format::Default,
       {},
       "",
       "./5"},
      {{"--restore", "1", "12"}, Mode::Restore, 1, cli::Format::Default, {12}},
      // --help wins over --version, and both over any mode.
      {{"--version", "--help"}, Mode::Help},
      {{"-V", "--list", "--show", "1"}, Mode::Version},
      {{"--show", "1", "--vers"}, Mode::Version},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"quartermaster"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const cli::Command got = cli::parse(args);
    // The parser's own message is part of the trace, so a row refused by mistake shows why.
    SCOPED_TRACE(joined(c.args) + ": " + got.error);
    EXPECT_EQ(got.mode, c.mode);
    // Once help or the version is asked for, the other fields are left open: "-V --list --show 1"
    // may or may not keep slot 1.
    if (c.mode == Mode::Help || c.mode == Mode::Version) continue;
    EXPECT_EQ(got.slot, c.slot);
    EXPECT_EQ(got.format, c.format);
    EXPECT_EQ(got.versions, c.versions);
    EXPECT_EQ(got.document, c.document);
    EXPECT_EQ(got.folder, c.folder);
  }
}

// --diff's operands: numbers name slot N's versions, slot:M and
// slot:M:VERSION other slots, a file a save file, and the one left the
// folder; --hex takes decimal and 0x offsets.
TEST(Parse, TheSavesDiffCompares) {
  // The file operand is a real file on disk, of three bytes only, so it must be told from a folder
  // without holding a whole save.
  GameFolder folder;
  folder.put("old.sv0", {1, 2, 3});
  const std::string file = folder.file("old.sv0");
  // The 2 is --diff's own slot, and slot:0:4 is version 4 of the tenth slot. The range mixes
  // bases: 0x10-31 runs from byte 16 to byte 31, both given as written.
  cli::Command got = cli::parse(std::vector<std::string>{
      "quartermaster", "--diff", "2", "slot:0:4", file, "--hex", "0x10-31"});
  ASSERT_EQ(got.mode, Mode::Diff) << got.error;
  // ASSERT and not EXPECT, since the lines below index both elements and would read past the end
  // of a shorter vector.
  ASSERT_EQ(got.compared.size(), 2u);
  EXPECT_EQ(got.compared[0].kind, cli::Compared::Kind::Slot);
  EXPECT_EQ(got.compared[0].slot, 10);
  EXPECT_EQ(got.compared[0].version, 4u);
  EXPECT_EQ(got.compared[1].kind, cli::Compared::Kind::File);
  EXPECT_EQ(got.compared[1].path, file);
  // Both operands were taken as saves, so the folder keeps its default.
  EXPECT_EQ(got.folder, ".");
  EXPECT_TRUE(got.hexGiven);
  EXPECT_EQ(got.firstByte, 16u);
  EXPECT_EQ(got.lastByte, 31u);

  // The folder stands between the two operands here: it is picked out wherever it comes, and the
  // saves keep the order they were given in.
  got = cli::parse(std::vector<std::string>{"quartermaster", "--diff", "1",
                                            folder.path, "3", "slot:2"});
  ASSERT_EQ(got.mode, Mode::Diff) << got.error;
  ASSERT_EQ(got.compared.size(), 2u);
  EXPECT_EQ(got.compared[0].kind, cli::Compared::Kind::Version);
  EXPECT_EQ(got.compared[0].version, 3u);
  EXPECT_EQ(got.compared[1].kind, cli::Compared::Kind::Slot);
  // Versions count from 1, so 0 is free to say that slot:2 named none.
  EXPECT_EQ(got.compared[1].version, 0u);
  EXPECT_EQ(got.folder, folder.path);
}

TEST(Parse, RefusalsNameTheOptionAsGiven) {
  // Each message is compared whole, so a change of wording in the parser has to be made here as
  // well. "--h" fits --help, --history and --hex, and "--d" fits --diff and --dry-run; such a
  // beginning is reported as unknown. The row with "-z" shows that an error after --help still
  // wins over the help.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      // A beginning two options share.
      {{"--h"}, "unknown option '--h'"},
      {{"--d", "1"}, "unknown option '--d'"},
      // A missing N: an option with a letter by its name, one without
      // as it was written.
      {{"--sho"}, "option '--show' needs a slot number"},
      {{"-ls"}, "option '--show' needs a slot number"},
      {{"--hist"}, "option '--hist' needs a slot number"},
      {{"--list", "--form"}, "option '--format' needs a format"},
      {{"--list", "-f"}, "option '--format' needs a format"},
      {{"--dry=1"}, "option '--dry' takes no argument"},
      {{"--help", "-z"}, "unknown option '-z'"},
      {{"--restore", "1", "2", "3"},
       "--restore takes one VERSION ('3' is one more)"},
      {{"--diff", "1", "2", "3", "4"},
       "--diff compares two saves at most ('4' is one more)"},
      {{"--diff", "1", "slot:11"},
       "'slot:11' is not slot:M (M 1 to 10, 0 the tenth) or slot:M:VERSION"},
      {{"--diff", "1", "slot:2:x"},
       "'slot:2:x' is not slot:M (M 1 to 10, 0 the tenth) or slot:M:VERSION"},
      {{"--diff", "1", "slot:2:0"},
       "version 0 does not exist: they count from 1"},
      {{"--diff", "1", "--hex", "9-3"}, "--hex 9-3 runs backwards"},
      {{"--diff", "1", "--hex", "0x"},
       "--hex '0x' is not an offset or a range such as 32-63 or 0x20-0x3f"},
      {{"--diff", "1", "--hex"}, "option '--hex' needs RANGE"},
      {{"--show", "1", "--hex", "1"}, "--hex goes with --diff"},
      {{"--show", "1", "-u"}, "option '--units' needs UNITS"},
      {{"--set", "1", "1.fuel=1", "--units", "all"},
       "--units goes with --show"},
      {{"--diff", "1", "0"}, "version 0 does not exist: they count from 1"},
      {{"--history", "1", "2", "3"}, "more than one folder given ('2', '3')"},
      {{"--list", "--dry-run"}, "--dry-run goes with --set or --apply"},
      {{"--history", "1", "-f", "tsv"},
       "--history writes text or json, not 'tsv'"},
      {{"--apply", "1", "-", "--format", "json"},
       "--format goes with --list, --show, --diff or --history"},
  };
  // Both checks are EXPECT, so one run reports every row that fails, each with its arguments.
  for (const auto& [given, error] : cases) {
    std::vector<std::string> args = {"quartermaster"};
    args.insert(args.end(), given.begin(), given.end());
    const cli::Command got = cli::parse(args);
    EXPECT_EQ(got.mode, Mode::Error) << joined(given);
    EXPECT_EQ(got.error, error) << joined(given);
  }
}

}  // namespace
}  // namespace qm::test
