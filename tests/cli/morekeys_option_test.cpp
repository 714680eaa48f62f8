// --more-keys and QM_MORE_KEYS: the editor with the added keys, and only the
// editor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli.h"
#include "run.h"

namespace qm::test {
namespace {

using cli::Mode;

// Puts the program's name first, where cli::parse expects it, so each test lists only what a user
// would type and parsed({}) stands for the bare command.
cli::Command parsed(std::vector<std::string> args) {
  args.insert(args.begin(), "quartermaster");
  return cli::parse(args);
}

TEST(MoreKeysOption, AsksForTheEditorWithTheAddedKeys) {
  const cli::Command plain = parsed({});
  EXPECT_EQ(plain.mode, Mode::Editor);
  EXPECT_FALSE(plain.moreKeys);
  // The name in full, a unique beginning of it, and the option after the folder must all give the
  // same command.
  for (const auto& args : {std::vector<std::string>{"--more-keys"},
                           std::vector<std::string>{"--more"},
                           std::vector<std::string>{"dir", "--more-keys"}}) {
    const cli::Command c = parsed(args);
    EXPECT_EQ(c.mode, Mode::Editor) << args[0];
    EXPECT_TRUE(c.moreKeys) << args[0];
  }
  // The option takes no operand, so the word beside it stays the folder.
  EXPECT_EQ(parsed({"dir", "--more-keys"}).folder, "dir");
  // A mode does not take it; --help and --version win over it.
  const cli::Command list = parsed({"--more-keys", "--list"});
  EXPECT_EQ(list.mode, Mode::Error);
  EXPECT_EQ(list.error,
            "--more-keys goes with the full-screen editor, not --list");
  // Refused with the mode written first too: the order of the two does not matter.
  EXPECT_EQ(parsed({"--show", "2", "--more-keys"}).mode, Mode::Error);
  EXPECT_EQ(parsed({"--more-keys", "--help"}).mode, Mode::Help);
  EXPECT_EQ(parsed({"--more-keys=1"}).mode, Mode::Error);
}

TEST(MoreKeysOption, TheEnvironmentAsksForThemToo) {
  const cli::Command plain = parsed({});
  // Unset, empty and exactly "0" mean no. The value is compared as text, not as a number, so "00"
  // asks for the keys just as "yes" does.
  struct Case {
    const char* value;
    bool wanted;
  } const cases[] = {{nullptr, false}, {"", false},   {"0", false},
                     {"1", true},      {"yes", true}, {"00", true}};
  for (const Case& c : cases)
    EXPECT_EQ(cli::moreKeysWanted(plain, c.value), c.wanted)
        << (c.value != nullptr ? c.value : "unset");
  // The option given on the command line wins over a "0" in the environment.
  EXPECT_TRUE(cli::moreKeysWanted(parsed({"--more-keys"}), "0"));
}

TEST(MoreKeysOption, HelpShowsItsUsageAndWhatItAdds) {
  const Ran help = runCli({"--help"});
  EXPECT_EQ(help.status, 0);
  // One search over both lines, so the second usage must follow the first directly.
  EXPECT_NE(help.out.find("Usage: quartermaster [DIR]\n"
                          "       quartermaster --more-keys [DIR]\n"),
            std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("      --more-keys      the full-screen editor with "
                          "more keys"),
            std::string::npos);
  EXPECT_NE(help.out.find("QM_MORE_KEYS=1"), std::string::npos);
}

}  // namespace
}  // namespace qm::test
