// The README's examples of changing saves, run one after another as a
// reader runs them, in the folder of the saves make demo makes: each must
// work as written (end with status 0, change what it says it changes, and
// never find that nothing changes because an earlier one already did it),
// and the output the README shows for the first is what it prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demofolder.h"
#include "run.h"

namespace qm::test {
namespace {

// The lines of the first block of example commands after `heading`: lines
// indented by four blanks, up to the first that is not.
std::vector<std::string> examples(const std::string& text,
                                  const std::string& heading) {
  std::vector<std::string> found;
  const size_t at = text.find(heading);
  if (at == std::string::npos) return found;
  bool inBlock = false;
  for (const std::string& line : lines(text.substr(at))) {
    const bool command = line.rfind("    ", 0) == 0;
    if (inBlock && !command) break;
    if (!command) continue;
    inBlock = true;
    // A comment after the command is the README's, not the shell's.
    found.push_back(line.substr(4, line.find("  # ") - 4));
  }
  return found;
}

TEST(Examples, TheReadmesRunOneAfterAnother) {
  for (const char* tool : {"jq", "python3"})
    if (std::system(
            ("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) !=
        0) {
      if (std::getenv("CI") != nullptr) FAIL() << tool << " is missing";
      GTEST_SKIP() << tool << " is not installed (tools/install-deps.sh)";
    }
  const std::string readme = sourceFile("README.md");
  const std::vector<std::string> commands =
      examples(readme, "## Changing saves from the command line");
  ASSERT_GE(commands.size(), 8u);
  GameFolder folder;
  build::writeDemoFolder(folder.path);
  std::vector<std::string> outputs;
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const Ran r = shell(folder.path, command);
    outputs.push_back(r.out);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("quartermaster: "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("nothing changes"), std::string::npos) << r.out;
    const bool writes = (command.find("--set") != std::string::npos ||
                         command.find("--apply") != std::string::npos) &&
                        command.find("--dry-run") == std::string::npos;
    if (writes) {
      EXPECT_NE(r.out.find("\nsaved game.sv0 "), std::string::npos) << r.out;
    }
    if (command.find("--restore") != std::string::npos) {
      EXPECT_NE(r.out.find("restored game.sv0 from "), std::string::npos)
          << r.out;
    }
  }
  // The last puts back the demo's own save.
  std::vector<uint8_t> own;
  {
    GameFolder fresh;
    build::writeDemoFolder(fresh.path);
    own = fresh.get("game.sv0");
  }
  EXPECT_TRUE(folder.get("game.sv0") == own);

  // The lines the README shows for the first command are among its output.
  const std::vector<std::string> shown =
      examples(readme, "then the saved file (the first command above):");
  ASSERT_FALSE(shown.empty());
  for (const std::string& line : shown)
    if (line != "...") {
      EXPECT_NE(outputs.front().find(line + "\n"), std::string::npos)
          << "README.md shows\n  " << line << "\nwhere it prints\n"
          << outputs.front();
    }
}

}  // namespace
}  // namespace qm::test
