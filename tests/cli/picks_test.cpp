// The units an edit of --set and --show --units pick (numbers, ranges, all,
// active, inactive, names exact and with * and ?, names in code page 437
// matched from UTF-8), the values stepped by +N and -N (refused, not cut,
// past their bounds) and the roster's headings as names of the fields.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "run.h"
#include "save/fields.h"

namespace qm::test {
namespace {

// Twelve units of slot 1: 5 and 10 inactive, 3 named in code page 437
// ("Panzerjäger", ä 0x84), 11 "Tiger II" beside 4's "Tiger I", 12 "active".
struct Roster {
  GameFolder folder;
  build::SaveSpec recipe;
  std::vector<uint8_t> original;
  Roster() {
    recipe.units = build::sampleUnits(12, 0);
    recipe.units[4].strength = 0;
    recipe.units[9].strength = 0;
    recipe.units[2].name = "Panzerj\x84ger";
    recipe.units[10].name = "Tiger II";
    recipe.units[11].name = "active";
    original = build::buildSave(recipe);
    folder.put("game.sv0", original);
  }
  std::vector<uint8_t> save() const { return folder.get("game.sv0"); }
  Ran set(std::vector<std::string> edits) const {
    edits.insert(edits.begin(), {"--set", "1", folder.path});
    return runCli(edits);
  }
};

std::set<int> range(int first, int last) {
  std::set<int> all;
  for (int n = first; n <= last; ++n) all.insert(n);
  return all;
}

// Each selector changes the ammunition of exactly the units it picks, and
// --show --units shows exactly those.
TEST(Picks, EachSelectorPicksItsUnits) {
  const std::set<int> every = range(1, 12);
  std::set<int> active = every;
  active.erase(5);
  active.erase(10);
  const struct Case {
    std::string selector;
    std::set<int> units;
  } cases[] = {
      {"3", {3}},
      {"2-4", {2, 3, 4}},
      {"all", every},
      {"active", active},
      {"inactive", {5, 10}},
      {"Tiger I", {4}},  // exact: not Tiger II
      {"Tiger*", {4, 11}},
      {"Tiger I?", {11}},
      {"*I", {4, 11}},
      {"Panzerjäger", {3}},  // UTF-8 for the save's code page 437
      {"Panzerj?ger", {3}},  // ? is one glyph, two bytes in UTF-8
      {"*j\xC3\xA4*", {3}},
      {"name:active", {12}},
      {"*", every},  // every unit, the inactive ones too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    Roster r;
    const Ran ran = r.set({c.selector + ".ammunition=77"});
    ASSERT_EQ(ran.status, 0) << ran.err;
    build::SaveSpec expected = r.recipe;
    for (int n : c.units) expected.units[static_cast<size_t>(n - 1)].ammo = 77;
    EXPECT_TRUE(r.save() == build::buildSave(expected));

    const Ran shown = runCli({"--show", "1", "--units", c.selector, "--format",
                              "csv", r.folder.path});
    ASSERT_EQ(shown.status, 0) << shown.err;
    std::set<int> numbers;
    const std::vector<std::string> rows = lines(shown.out);
    for (size_t i = 1; i < rows.size(); ++i)
      if (!rows[i].empty()) numbers.insert(std::stoi(rows[i]));
    EXPECT_EQ(numbers, c.units);
  }
  // The name is shown as UTF-8 where it matched.
  Roster r;
  const Ran shown = runCli({"--show", "1", "-u", "Panzer*", r.folder.path});
  EXPECT_NE(shown.out.find("   3  Panzerjäger  "), std::string::npos)
      << shown.out;
  EXPECT_EQ(shown.out.find("Tiger"), std::string::npos) << shown.out;
}

// A selector that picks no unit is refused, naming it; nothing changes.
TEST(Picks, ASelectorThatPicksNoUnitIsRefused) {
  const struct Case {
    std::vector<std::string> edits;
    std::string error;
  } cases[] = {
      {{"tiger i.fuel=1"},
       "edit 'tiger i.fuel=1': no unit is named 'tiger i'; names match as the "
       "save holds them, upper and lower case apart"},
      {{"Tiger.fuel=1"}, "edit 'Tiger.fuel=1': no unit is named 'Tiger';"},
      {{"Panzerjager.fuel=1"}, "no unit is named 'Panzerjager'"},
      {{"Pz*X.fuel=1"}, "no unit is named 'Pz*X' (* and ? are wildcards)"},
      {{"13.fuel=1"},
       "edit '13.fuel=1': no such unit; the save's units are 1 to 12"},
      // One edit picking none stops the others too.
      {{"all.fuel=1", "Elefant.fuel=2"}, "no unit is named 'Elefant'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edits.back());
    Roster r;
    const Ran ran = r.set(c.edits);
    EXPECT_EQ(ran.status, 2);
    EXPECT_NE(ran.err.find(c.error), std::string::npos) << ran.err;
    EXPECT_TRUE(r.save() == r.original);
  }
  // active and inactive where no unit is one.
  GameFolder folder;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(3, 0);
  folder.put("game.sv0", build::buildSave(recipe));
  Ran ran = runCli({"--set", "1", folder.path, "inactive.strength=5"});
  EXPECT_EQ(ran.status, 2);
  EXPECT_NE(ran.err.find("no unit is inactive ('inactive' picks none)"),
            std::string::npos)
      << ran.err;
  // --show: refused the same way, and only with --show.
  ran = runCli({"--show", "1", "--units", "Hummel", folder.path});
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err.rfind("quartermaster: --units 'Hummel': no unit is named "
                          "'Hummel'",
                          0),
            0u)
      << ran.err;
  ran = runCli({"--list", "--units", "all", folder.path});
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.err,
            "quartermaster: --units goes with --show; see 'quartermaster "
            "--help'\n");
  ran = runCli({"--show", "1", "--units", "", folder.path});
  EXPECT_EQ(ran.status, 2);
  EXPECT_NE(ran.err.find("--units '': no units named"), std::string::npos)
      << ran.err;
}

// +N and -N step from the value held, or from what an earlier edit made
// it; past the bounds they are refused with the value it would have been.
TEST(Picks, StepsUpAndDown) {
  Roster r;
  const build::UnitSpec& u3 = r.recipe.units[2];
  const struct Case {
    std::vector<std::string> edits;
    std::function<void(build::SaveSpec&)> expected;  // nullptr: refused
    std::string error;
  } cases[] = {
      {{"3.fuel=+5"}, [&](build::SaveSpec& s) { s.units[2].fuel += 5; }, ""},
      {{"3.fuel=10", "3.fuel=+5", "3.fl=-2"},
       [](build::SaveSpec& s) { s.units[2].fuel = 13; },
       ""},
      {{"3.experience=999", "3.exp=-900"},
       [](build::SaveSpec& s) { s.units[2].experience = 99; },
       ""},
      {{"axis=+100", "allied=-300"},
       [](build::SaveSpec& s) {
         s.axisPrestige = 600;
         s.alliedPrestige = 0;
       },
       ""},
      {{"active.moves=+0"}, [](build::SaveSpec&) {}, ""},
      {{"3.fuel=255", "3.fuel=+1"},
       nullptr,
       "edit '3.fuel=+1': unit 3 " + glyphs(u3.name) +
           ": fuel 255 + 1 would be 256, outside 0 to 255"},
      {{"3.ent=0", "3.ent=-1"},
       nullptr,
       "edit '3.ent=-1': unit 3 " + glyphs(u3.name) +
           ": entrenchment 0 - 1 would be -1, outside 0 to 255"},
      {{"1.x=min", "1.x=-1"},
       nullptr,
       "edit '1.x=-1': unit 1 Pz IV Ausf F: x 1 - 1 would be 0, outside 1 to "
       "16"},
      {{"allied=+65236"},
       nullptr,
       "edit 'allied=+65236': allied prestige 300 + 65236 would be 65536, "
       "outside 0 to 65535"},
      {{"all.fuel=+99999999999999999999"},
       nullptr,
       "unit 1 Pz IV Ausf F: fuel " + std::to_string(r.recipe.units[0].fuel) +
           " + 1099511627776 would "
           "be "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edits.front());
    Roster fresh;
    const Ran ran = fresh.set(c.edits);
    if (!c.expected) {
      EXPECT_EQ(ran.status, 2);
      EXPECT_NE(ran.err.find(c.error), std::string::npos) << ran.err;
      EXPECT_TRUE(fresh.save() == fresh.original);
      continue;
    }
    EXPECT_EQ(ran.status, 0) << ran.err;
    build::SaveSpec expected = fresh.recipe;
    c.expected(expected);
    EXPECT_TRUE(fresh.save() == build::buildSave(expected));
  }
}

// Each field's heading on the roster names it in an edit, as its key does;
// the change list names it by its key.
TEST(Picks, TheRostersHeadingsNameTheFields) {
  for (const RecordField& f : kRecordFields) {
    SCOPED_TRACE(f.heading);
    Roster byKey, byHeading;
    const std::string value = "=min";
    const Ran a = byKey.set({"2." + std::string(f.key) + value});
    const Ran b = byHeading.set({"2." + std::string(f.heading) + value});
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(b.out, a.out);
    EXPECT_TRUE(byHeading.save() == byKey.save());
  }
  // The legend's words are not names of the fields.
  Roster r;
  const Ran ran = r.set({"2.ammo=1"});
  EXPECT_EQ(ran.status, 2);
  EXPECT_NE(ran.err.find("unknown field 'ammo'"), std::string::npos);
}

}  // namespace
}  // namespace qm::test
