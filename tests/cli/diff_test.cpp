// --diff between any two saves: slot N's, another slot's, a version of
// either, a save file named by its path; the other bytes that differ listed
// by offset (text and JSON), a range of bytes in hex (--hex), and the
// refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "run.h"
#include "save/fields.h"

namespace qm::test {
namespace {

using nlohmann::json;

// Slots 1 and 2 of one layout, the same units but for slot 2's unit 3
// fuel and a byte of unit 1's name; slot 3 of another layout; slot 4
// empty.
struct Saves {
  GameFolder folder;
  build::SaveSpec recipe;
  std::vector<uint8_t> one, two;
  size_t nameByte = 0;
  Saves() {
    recipe.units = build::sampleUnits(6, 0);
    one = build::buildSave(recipe);
    build::SaveSpec other = recipe;
    other.units[2].fuel = 201;
    two = build::buildSave(other);
    nameByte = static_cast<size_t>(build::recordOffset(0, 0) + 3);
    two[nameByte] = 'X';
    folder.put("game.sv0", one);
    folder.put("game.sv1", two);
    build::SaveSpec big;
    big.layout = 1;
    big.units = build::sampleUnits(3, 1);
    folder.put("game.sv2", build::buildSave(big));
  }
  Ran diff(std::vector<std::string> args) const {
    args.insert(args.begin(), "--diff");
    args.push_back(folder.path);
    return runCli(args);
  }
};

std::string hex2(unsigned b) {
  char text[4];
  std::snprintf(text, sizeof text, "%02x", b);
  return text;
}

TEST(Diff, TwoSlotsASlotAndAFileTwoFiles) {
  Saves s;
  const std::string fuel = "unit 3 StuG IIIG: fuel " +
                           std::to_string(s.recipe.units[2].fuel) + " -> 201";
  char where[48];
  std::snprintf(where, sizeof where, "  byte %zu (0x%zx): ", s.nameByte,
                s.nameByte);
  const std::string name = std::string(where) + hex2(s.one[s.nameByte]) +
                           " -> " + hex2(s.two[s.nameByte]);
  // From slot 1's save to slot 2's.
  Ran r = s.diff({"1", "slot:1", "slot:2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out), (std::vector<std::string>{
                              "from game.sv0 to slot 2 (game.sv1):", fuel,
                              "1 other byte differs:", name}));
  // A save file against slot 2's save (its own units), and two files.
  const std::string copy = s.folder.path + "-copy.sv0";
  build::writeFile(copy, s.one);
  r = s.diff({"2", copy});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out),
            (std::vector<std::string>{"from '" + copy + "' to game.sv1:", fuel,
                                      "1 other byte differs:", name}));
  r = s.diff({"1", copy, s.folder.file("game.sv1")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out)[1], fuel);
  // The same bytes.
  r = s.diff({"1", copy});
  EXPECT_EQ(lines(r.out).back(),
            "game.sv0 holds the same bytes as '" + copy + "'");
  // Of another layout: the lengths are said.
  r = s.diff({"1", "slot:3"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out)[1], "slot 3 (game.sv2) is a save of " +
                                 std::to_string(kKnownLayouts[1].fileLength) +
                                 " bytes, where game.sv0 holds " +
                                 std::to_string(kKnownLayouts[0].fileLength));
  std::remove(copy.c_str());
}

// A version of another slot, and of slot N against another slot.
TEST(Diff, VersionsOfEitherSlot) {
  Saves s;
  ASSERT_EQ(runCli({"--set", "2", s.folder.path, "1.moves=9"}).status, 0);
  Ran r = s.diff({"1", "slot:2:1", "slot:2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out),
            (std::vector<std::string>{
                "from version 1 (game.sv1.qm-backup.1) to slot 2 (game.sv1):",
                "unit 1 Pz XV Ausf F: moves " +
                    std::to_string(s.recipe.units[0].moves) + " -> 9"}));
  // Slot 1 has no version: said, as --diff 1 says it.
  r = s.diff({"1", "1", "slot:2"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("slot 1 (game.sv0) has no version kept"),
            std::string::npos)
      << r.err;
  r = s.diff({"1", "slot:2:7"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("has no version 7"), std::string::npos) << r.err;
}

TEST(Diff, OtherBytesAndARangeInJsonAndHex) {
  Saves s;
  std::vector<uint8_t> changed = s.one;
  changed[1] ^= 0x20;  // the first label: "pOland"
  changed[2] ^= 0x20;
  s.folder.put("game.sv5", changed);
  Ran r = s.diff({"1", "slot:6", "--format", "json", "--hex", "0-9"});
  ASSERT_EQ(r.status, 0) << r.err;
  const json d = json::parse(r.out);
  EXPECT_EQ(d["other_bytes"], 2);
  EXPECT_EQ(d["other"],
            json::parse(R"([{"offset": 1, "length": 2,
      "from": ")" + hex2(changed[1]) +
                        hex2(changed[2]) + R"(", "to": ")" + hex2(s.one[1]) +
                        hex2(s.one[2]) + R"("}])"));
  EXPECT_EQ(d["bytes"]["offset"], 0);
  EXPECT_EQ(d["bytes"]["length"], 10);
  std::string from, to;
  for (size_t i = 0; i < 10; ++i) {
    from += hex2(changed[i]);
    to += hex2(s.one[i]);
  }
  EXPECT_EQ(d["bytes"]["from"], from);
  EXPECT_EQ(d["bytes"]["to"], to);

  // In text: 8 a line, the line that differs marked.
  r = s.diff({"1", "slot:6", "--hex", "0x0-0xb"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> got = lines(r.out);
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[got.size() - 3],
            "bytes 0 (0x0) to 11 (0xb), slot 6 (game.sv5) | game.sv0:");
  EXPECT_EQ(got[got.size() - 2].substr(0, 10), "  000000  ");
  EXPECT_EQ(got[got.size() - 2].back(), '*');
  EXPECT_EQ(got.back().substr(0, 10), "  000008  ");
  EXPECT_NE(got.back().back(), '*');
  EXPECT_NE(r.out.find("bytes 1 (0x1) to 2 (0x2): "), std::string::npos)
      << r.out;

  // Past the end of either save.
  const size_t length = s.one.size();
  r = s.diff({"1", "slot:2", "--hex",
              std::to_string(length - 2) + "-" + std::to_string(length)});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.find("quartermaster: --hex "), 0u) << r.err;
  EXPECT_NE(r.err.find("runs past the end of"), std::string::npos) << r.err;
}

TEST(Diff, SavesThatCannotBeCompared) {
  Saves s;
  Ran r = s.diff({"1", "slot:4"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "quartermaster: slot 4 (game.sv3) is empty\n");
  // A file longer than any save is not read.
  const std::string big = s.folder.path + "-big";
  build::writeFile(big, std::vector<uint8_t>(200000, 1));
  r = s.diff({"1", big});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "quartermaster: '" + big +
                       "' is no save: its 200000 bytes are more than any save "
                       "holds\n");
  std::remove(big.c_str());
  // A name that is neither a file nor a folder is taken for the folder.
  r = s.diff({"1", s.folder.path + "-missing"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("more than one folder given"), std::string::npos);
}

}  // namespace
}  // namespace qm::test
