// The arguments as cli::parse reads them through the option table: long
// options by a unique beginning, letters together and with their argument,
// which option wins, a mode given twice, and the versions --restore and
// --diff take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli.h"

namespace qm::test {
namespace {

using cli::Mode;

std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += " " + a;
  return text;
}

TEST(Parse, TheTableReadsEveryWayAnOptionIsWritten) {
  struct Case {
    std::vector<std::string> args;
    Mode mode;
    int slot = 0;
    cli::Format format = cli::Format::Default;
    std::vector<unsigned> versions = {};
    std::string document = "", folder = ".";
  };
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
       {7, 3},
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
    SCOPED_TRACE(joined(c.args) + ": " + got.error);
    EXPECT_EQ(got.mode, c.mode);
    if (c.mode == Mode::Help || c.mode == Mode::Version) continue;
    EXPECT_EQ(got.slot, c.slot);
    EXPECT_EQ(got.format, c.format);
    EXPECT_EQ(got.versions, c.versions);
    EXPECT_EQ(got.document, c.document);
    EXPECT_EQ(got.folder, c.folder);
  }
}

TEST(Parse, RefusalsNameTheOptionAsGiven) {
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
       "--diff takes at most two VERSIONs ('4' is one more)"},
      {{"--diff", "1", "0"}, "version 0 does not exist: they count from 1"},
      {{"--history", "1", "2", "3"}, "more than one folder given ('2', '3')"},
      {{"--list", "--dry-run"}, "--dry-run goes with --set or --apply"},
      {{"--history", "1", "-f", "tsv"},
       "--history writes text or json, not 'tsv'"},
      {{"--apply", "1", "-", "--format", "json"},
       "--format goes with --list, --show, --diff or --history"},
  };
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
