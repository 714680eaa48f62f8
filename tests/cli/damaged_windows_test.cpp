// Damaged saves through the real quartermaster.exe, as the Linux command-line
// tests have them (cli/edit_test.cpp, cli/list_test.cpp): lengths no layout
// has, broken unit records, a play-by-e-mail save and a folder at a slot's
// name. Each is listed for what it is, and every mode that changes a save
// refuses it with the same words as on Linux, writing nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "run.h"
#include "savebuilder.h"
#include "text/utf16_windows.h"

namespace qm::test {
namespace {

TEST(DamagedOnWindows, EveryDamagedSaveIsListedAndRefusedUnwritten) {
  GameFolder folder;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(5, 0);
  const std::vector<uint8_t> good = build::buildSave(recipe);
  std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  build::SaveSpec pbem = recipe;
  pbem.pbem = 1;
  build::SaveSpec broken = recipe;
  broken.flaws = {{0, build::Flaw::BadFirstByte}};
  folder.put("game.sv0", good);
  folder.put("game.sv1", shorter);
  folder.put("game.sv2", longer);
  folder.put("game.sv3", build::buildSave(pbem));
  folder.put("game.sv4", build::buildSave(broken));
  ASSERT_TRUE(CreateDirectoryW(wide(folder.file("game.sv5")).c_str(), nullptr));
  folder.put("game.sv6", std::vector<uint8_t>(good.size(), 0));

  const std::string shortLength = std::to_string(shorter.size());
  const std::string longLength = std::to_string(longer.size());
  struct Case {
    std::string slot, listed, refusal;
  };
  const std::vector<Case> cases = {
      {"2", "unknown layout (" + shortLength + " bytes)",
       "slot 2 (game.sv1) has a layout the editor does not know (" +
           shortLength + " bytes)"},
      {"3", "unknown layout (" + longLength + " bytes)",
       "slot 3 (game.sv2) has a layout the editor does not know (" +
           longLength + " bytes)"},
      {"4", "",
       "slot 4 (game.sv3) is a play-by-e-mail save, which the "
       "editor does not change"},
      {"5", "",
       "slot 5 (game.sv4) holds no unit the editor accepts, so it "
       "refuses the save (report code KV1-544-103)"},
      {"6", "not available (a folder)",
       "slot 6 (game.sv5) is not available: a folder"},
  };
  const Ran list = runBinary({"--list", folder.path});
  EXPECT_EQ(list.status, 0) << list.err;
  const std::vector<std::string> rows = lines(list.out);
  ASSERT_EQ(rows.size(), 10u) << list.out;
  const FolderState before = snapshot(folder.path);
  for (const Case& c : cases) {
    SCOPED_TRACE("slot " + c.slot);
    const std::string& row = rows.at(std::stoul(c.slot) - 1);
    if (!c.listed.empty()) {
      EXPECT_EQ(split(row, '\t').at(2), c.listed) << row;
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--set", c.slot, "1.fuel=1", folder.path},
          std::vector<std::string>{"--restore", c.slot, folder.path}}) {
      SCOPED_TRACE(args[0]);
      const Ran r = runBinary(args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "quartermaster: " + c.refusal + "\n");
    }
  }
  EXPECT_TRUE(snapshot(folder.path) == before);
}

}  // namespace
}  // namespace qm::test
