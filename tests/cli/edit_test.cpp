// --set and --apply: every value at and beyond its bounds, ranges and all,
// the order of edits, the refusals (each leaving the save as it was), the
// --dry-run that writes nothing, and the bytes the full-screen editor writes
// for the same edit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/document.h"
#include "locks.h"
#include "run.h"
#ifdef QM_HAVE_PTY
#include "../e2e/steps.h"
#include "pty.h"
#endif

namespace qm::test {
namespace {

using nlohmann::json;

// A unit value by its --show key, set on the builder's recipe.
struct Key {
  const char* name;
  std::function<void(build::UnitSpec&, int)> set;
  std::function<int(const build::UnitSpec&)> get;
};
const std::vector<Key>& keys() {
  static const std::vector<Key> k = {
      {"experience", [](build::UnitSpec& u, int v) { u.experience = v; },
       [](const build::UnitSpec& u) { return u.experience; }},
      {"strength",
       [](build::UnitSpec& u, int v) { u.strength = static_cast<uint8_t>(v); },
       [](const build::UnitSpec& u) { return int{u.strength}; }},
      {"fuel",
       [](build::UnitSpec& u, int v) { u.fuel = static_cast<uint8_t>(v); },
       [](const build::UnitSpec& u) { return int{u.fuel}; }},
      {"ammunition",
       [](build::UnitSpec& u, int v) { u.ammo = static_cast<uint8_t>(v); },
       [](const build::UnitSpec& u) { return int{u.ammo}; }},
      {"entrenchment",
       [](build::UnitSpec& u, int v) {
         u.entrenchment = static_cast<uint8_t>(v);
       },
       [](const build::UnitSpec& u) { return int{u.entrenchment}; }},
      {"moves",
       [](build::UnitSpec& u, int v) { u.moves = static_cast<uint8_t>(v); },
       [](const build::UnitSpec& u) { return int{u.moves}; }},
      {"x", [](build::UnitSpec& u, int v) { u.x = static_cast<uint8_t>(v); },
       [](const build::UnitSpec& u) { return int{u.x}; }},
      {"y", [](build::UnitSpec& u, int v) { u.y = static_cast<uint8_t>(v); },
       [](const build::UnitSpec& u) { return int{u.y}; }},
  };
  return k;
}
const Key& key(const std::string& name) {
  for (const Key& k : keys())
    if (name == k.name) return k;
  throw std::logic_error("no key " + name);
}

// Slot 1 (game.sv0) of a folder, built from a recipe.
struct Slot {
  GameFolder folder;
  build::SaveSpec recipe;
  std::vector<uint8_t> original;
  explicit Slot(int layout = 0, int units = 12) {
    recipe.layout = layout;
    recipe.units = build::sampleUnits(units, layout);
    original = build::buildSave(recipe);
    folder.put("game.sv0", original);
  }
  std::vector<uint8_t> save() const { return folder.get("game.sv0"); }
  // The save the recipe makes after `change`.
  std::vector<uint8_t> with(
      const std::function<void(build::SaveSpec&)>& change) const {
    build::SaveSpec r = recipe;
    change(r);
    return build::buildSave(r);
  }
  json shown() const {
    return json::parse(runCli({"--show", "1", "-f", "json", folder.path}).out);
  }
  // --apply of a document, through a file.
  Ran apply(const json& document, const std::vector<std::string>& more = {}) {
    const std::string path = folder.path + "-document.json";
    std::ofstream(path) << document.dump(2);
    std::vector<std::string> args = {"--apply", "1", path, folder.path};
    args.insert(args.end(), more.begin(), more.end());
    const Ran r = runCli(args);
    std::remove(path.c_str());
    return r;
  }
  // --apply of a document given as its text, byte for byte.
  Ran applyText(const std::string& text) {
    const std::string path = folder.path + "-document.json";
    std::ofstream(path, std::ios::binary) << text;
    const Ran r = runCli({"--apply", "1", path, folder.path});
    std::remove(path.c_str());
    return r;
  }
};

std::string unitLine(const Slot& s, int number, const std::string& field,
                     int from, int to) {
  return "unit " + std::to_string(number) + " " +
         s.recipe.units[static_cast<size_t>(number - 1)].name + ": " + field +
         " " + std::to_string(from) + " -> " + std::to_string(to);
}

// Each value at its bounds and one past them, through --set and through
// --apply; x and y in every layout, whose maps differ.
TEST(Edit, EveryValueAtAndBeyondItsBounds) {
  struct Case {
    int layout;
    std::string field;
    std::string value;  // as typed: a number, min or max
    int number;         // what it stands for
    bool fits;
  };
  std::vector<Case> cases;
  for (const char* field :
       {"strength", "fuel", "ammunition", "entrenchment", "moves"})
    cases.insert(cases.end(), {{0, field, "0", 0, true},
                               {0, field, "min", 0, true},
                               {0, field, "255", 255, true},
                               {0, field, "max", 255, true},
                               {0, field, "256", 256, false},
                               {0, field, "99999999999999999999", 0, false}});
  cases.insert(cases.end(), {{0, "experience", "0", 0, true},
                             {0, "experience", "456", 456, true},
                             {0, "experience", "999", 999, true},
                             {0, "experience", "max", 999, true},
                             {0, "experience", "1000", 1000, false}});
  for (int layout = 0; layout < 28; ++layout) {
    const KnownLayout& l = kKnownLayouts[layout];
    cases.insert(cases.end(),
                 {{layout, "x", "min", l.minHexX, true},
                  {layout, "x", std::to_string(l.maxHexX), l.maxHexX, true},
                  {layout, "x", "max", l.maxHexX, true},
                  {layout, "x", std::to_string(l.maxHexX + 1), 0, false},
                  {layout, "x", "0", 0, false},
                  {layout, "y", "0", 0, true},
                  {layout, "y", "max", l.maxHexY, true},
                  {layout, "y", std::to_string(l.maxHexY + 1), 0, false}});
  }
  for (const Case& c : cases) {
    for (const bool throughApply : {false, true}) {
      SCOPED_TRACE("layout row " + std::to_string(c.layout) + ", 2." + c.field +
                   "=" + c.value +
                   (throughApply ? " through --apply" : " through --set"));
      // --apply takes numbers only: min and max are --set's words.
      if (throughApply && !std::isdigit(c.value[0])) continue;
      Slot s(c.layout, 3);
      const Key& k = key(c.field);
      const int before = k.get(s.recipe.units[1]);
      Ran r;
      if (throughApply) {
        json document = s.shown();
        document["units"][1][c.field] = json::parse(c.value);
        r = s.apply(document);
      } else {
        r = runCli(
            {"--set", "1", s.folder.path, "2." + c.field + "=" + c.value});
      }
      if (!c.fits) {
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        const KnownLayout& l = kKnownLayouts[c.layout];
        const std::string bounds =
            c.field == "x"            ? "1 to " + std::to_string(l.maxHexX)
            : c.field == "y"          ? "0 to " + std::to_string(l.maxHexY)
            : c.field == "experience" ? "0 to 999"
                                      : "0 to 255";
        // As typed, or as JSON writes the number.
        const std::string value =
            throughApply ? json::parse(c.value).dump() : c.value;
        EXPECT_NE(r.err.find(c.field + " " + value + " is outside " + bounds),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("game.sv0 has not been changed"),
                  std::string::npos);
        EXPECT_TRUE(s.save() == s.original);
        EXPECT_EQ(s.folder.entries(), std::vector<std::string>{"game.sv0"});
        continue;
      }
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      const std::vector<uint8_t> expected =
          s.with([&](build::SaveSpec& x) { k.set(x.units[1], c.number); });
      EXPECT_TRUE(s.save() == expected);
      if (before == c.number) {
        EXPECT_EQ(r.out,
                  "nothing changes: game.sv0 already holds these values; it "
                  "has not been written\n");
        continue;
      }
      std::string line = unitLine(s, 2, c.field, before, c.number);
      if (c.field == "strength" && c.number == 0) line += " (inactive)";
      EXPECT_EQ(r.out, line +
                           "\nsaved game.sv0 (the bytes it held are in "
                           "game.sv0.qm-backup.1)\n");
    }
  }
}

TEST(Edit, PrestigeAtAndBeyondItsBounds) {
  struct Case {
    std::string edit;
    bool axis;
    int value;  // -1: refused
  };
  const std::vector<Case> cases = {
      {"axis=0", true, 0},         {"axis=300", true, 300},
      {"axis=65535", true, 65535}, {"axis=max", true, 65535},
      {"allied=min", false, 0},    {"allied=256", false, 256},
      {"allied=65536", false, -1}, {"axis=65536", true, -1},
  };
  for (const Case& c : cases) {
    for (const bool throughApply : {false, true}) {
      SCOPED_TRACE(c.edit + (throughApply ? " through --apply" : ""));
      const std::string value = c.edit.substr(c.edit.find('=') + 1);
      if (throughApply && !std::isdigit(value[0])) continue;
      Slot s;
      Ran r;
      if (throughApply) {
        json document = s.shown();
        document["prestige"][c.axis ? "axis" : "allied"] = std::stoi(value);
        r = s.apply(document);
      } else {
        r = runCli({"--set", "1", c.edit, s.folder.path});
      }
      if (c.value < 0) {
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(std::string(c.axis ? "axis" : "allied") +
                             " prestige " + value + " is outside 0 to 65535"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(s.save() == s.original);
        continue;
      }
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(s.save() == s.with([&](build::SaveSpec& x) {
        (c.axis ? x.axisPrestige : x.alliedPrestige) =
            static_cast<uint16_t>(c.value);
      }));
      const int before = c.axis ? 500 : 300;
      EXPECT_EQ(lines(r.out)[0], std::string(c.axis ? "axis" : "allied") +
                                     " prestige " + std::to_string(before) +
                                     " -> " + std::to_string(c.value));
    }
  }
}

// Ranges, all, and several edits in one command, a later one winning; one
// edit that does not fit leaves the save untouched whatever the others.
TEST(Edit, RangesAllAndOrder) {
  using Units = std::vector<build::UnitSpec>;
  struct Case {
    std::vector<std::string> edits;
    std::function<void(Units&)> expected;  // nullptr: refused
    std::string error;
  };
  auto each = [](int from, int to, const char* field, int v) {
    return [=](Units& u) {
      for (int n = from; n <= to; ++n)
        key(field).set(u[static_cast<size_t>(n - 1)], v);
    };
  };
  const std::vector<Case> cases = {
      {{"2-4.fuel=9"}, each(2, 4, "fuel", 9), ""},
      {{"1-1.moves=250"}, each(1, 1, "moves", 250), ""},
      {{"all.moves=max"}, each(1, 12, "moves", 255), ""},
      {{"12.experience=0"}, each(12, 12, "experience", 0), ""},
      {{"all.fuel=1", "3.fuel=200"},
       [&](Units& u) {
         each(1, 12, "fuel", 1)(u);
         u[2].fuel = 200;
       },
       ""},
      {{"3.fuel=200", "all.fuel=1"}, each(1, 12, "fuel", 1), ""},
      {{"5.x=3", "5.y=4", "5.x=max"},
       [](Units& u) {
         u[4].x = 16;
         u[4].y = 4;
       },
       ""},
      {{"0.fuel=1"},
       nullptr,
       "edit '0.fuel=1': no such unit; the save's units are 1 to 12"},
      {{"13.fuel=1"},
       nullptr,
       "edit '13.fuel=1': no such unit; the save's units are 1 to 12"},
      {{"10-13.fuel=1"},
       nullptr,
       "edit '10-13.fuel=1': no such unit; the save's units are 1 to 12"},
      {{"99999999999999999999.fuel=1"},
       nullptr,
       "no such unit; the save's units are 1 to 12"},
      {{"all.fuel=1", "2.ammunition=256"},
       nullptr,
       "edit '2.ammunition=256': ammunition 256 is outside 0 to 255"},
      {{"1.x=0", "all.fuel=1"},
       nullptr,
       "edit '1.x=0': x 0 is outside 1 to 16 (the map of layout 1)"},
  };
  for (const Case& c : cases) {
    std::string text;
    for (const std::string& e : c.edits) text += e + " ";
    SCOPED_TRACE(text);
    Slot s;
    std::vector<std::string> args = {"--set", "1", s.folder.path};
    args.insert(args.end(), c.edits.begin(), c.edits.end());
    const Ran r = runCli(args);
    if (!c.expected) {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
      EXPECT_TRUE(s.save() == s.original);
      EXPECT_EQ(s.folder.entries(), std::vector<std::string>{"game.sv0"});
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    build::SaveSpec after = s.recipe;
    c.expected(after.units);
    EXPECT_TRUE(s.save() == build::buildSave(after));
    // One line for each value that changed, unit by unit, in the roster's
    // order of values; then the file saved.
    std::vector<std::string> expected;
    for (size_t n = 0; n < after.units.size(); ++n)
      for (const Key& k : keys()) {
        const int from = k.get(s.recipe.units[n]);
        const int to = k.get(after.units[n]);
        if (from != to)
          expected.push_back(
              unitLine(s, static_cast<int>(n + 1), k.name, from, to));
      }
    expected.push_back(
        "saved game.sv0 (the bytes it held are in game.sv0.qm-backup.1)");
    EXPECT_EQ(lines(r.out), expected);
  }
}

// Strength 0 makes a unit inactive, as on the roster, and a strength above
// 0 makes it active again; --show and the document's flag follow.
TEST(Edit, StrengthZeroIsInactive) {
  Slot s;
  Ran r = runCli({"--set", "1", "4.strength=0", s.folder.path});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out)[0],
            unitLine(s, 4, "strength", s.recipe.units[3].strength, 0) +
                " (inactive)");
  EXPECT_EQ(s.shown()["units"][3]["inactive"], true);
  r = runCli({"--set", "1", "4.strength=5", s.folder.path});
  EXPECT_EQ(lines(r.out)[0], unitLine(s, 4, "strength", 0, 5) + " (active)");
  EXPECT_EQ(s.shown()["units"][3]["inactive"], false);
}

// Standard output that fails once the save is written (a full disk): status
// 3, and the save written all the same, its previous bytes kept as the
// backup; with --dry-run, status 3 and nothing written.
TEST(Edit, AWriteErrorOnStandardOutputAfterTheSave) {
  Slot s;
  How toFull;
  toFull.out = "/dev/full";
  Ran r = runBinary({"--set", "1", "4.strength=0", "--dry-run", s.folder.path},
                    toFull);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(s.save(), s.original);
  EXPECT_EQ(s.folder.entries(), std::vector<std::string>{"game.sv0"});
  r = runBinary({"--set", "1", "4.strength=0", s.folder.path}, toFull);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err,
            "quartermaster: cannot write to standard output: No space left "
            "on device\n");
  EXPECT_EQ(s.save(), s.with([](build::SaveSpec& recipe) {
    recipe.units[3].strength = 0;
  }));
  EXPECT_EQ(s.folder.get("game.sv0.qm-backup.1"), s.original);
}

// The same refusals as the full-screen editor, each leaving the folder as it
// was, byte for byte, with the reason on standard error and status 1.
TEST(Edit, RefusedSavesStayAsTheyWere) {
  GameFolder folder;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(5, 0);
  folder.put("game.sv0", build::buildSave(recipe));
  mkdir(folder.file("game.sv1").c_str(), 0755);
  folder.put("game.sv2", std::vector<uint8_t>(25353, 0));
  build::SaveSpec pbem = recipe;
  pbem.pbem = 1;
  folder.put("game.sv3", build::buildSave(pbem));
  build::SaveSpec none = recipe;
  none.flaws = {{0, build::Flaw::BadFirstByte}};
  folder.put("game.sv4", build::buildSave(none));
  // A document made from slot 1, for --apply.
  const std::string document = folder.path + "-document.json";
  std::ofstream(document)
      << runCli({"--show", "1", "-f", "json", folder.path}).out;

  struct Case {
    std::string slot, message;
  };
  const std::vector<Case> cases = {
      {"6", "slot 6 (game.sv5) is empty"},
      {"2", "slot 2 (game.sv1) is not available: a folder"},
      {"3",
       "slot 3 (game.sv2) has a layout the editor does not know "
       "(25353 bytes)"},
      {"4",
       "slot 4 (game.sv3) is a play-by-e-mail save, which the editor "
       "does not change"},
      {"5",
       "slot 5 (game.sv4) holds no unit the editor accepts, so it "
       "refuses the save (report code KV1-544-103)"},
  };
  const FolderState before = snapshot(folder.path);
  for (const Case& c : cases) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--set", c.slot, "1.fuel=1", folder.path},
          std::vector<std::string>{"--set", c.slot, "1.fuel=1", "--dry-run",
                                   folder.path},
          std::vector<std::string>{"--apply", c.slot, document, folder.path},
          std::vector<std::string>{"--restore", c.slot, folder.path}}) {
      SCOPED_TRACE(args[0] + " " + c.slot);
      const Ran r = runCli(args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "quartermaster: " + c.message + "\n");
      EXPECT_TRUE(snapshot(folder.path) == before);
    }
  }
  std::remove(document.c_str());
}

// A save its user may not write is refused before anything is written.
TEST(Edit, ASaveThatMayNotBeWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become an ordinary user";
  Slot s;
  chmod(s.folder.path.c_str(), 0777);
  chmod(s.folder.file("game.sv0").c_str(), 0644);
  const FolderState before = snapshot(s.folder.path);
  How nobody;
  nobody.asNobody = true;
  const Ran r = runBinary({"--set", "1", "1.fuel=1", s.folder.path}, nobody);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "quartermaster: slot 1 (game.sv0) cannot be opened for changing: "
            "Permission denied\n");
  EXPECT_TRUE(snapshot(s.folder.path) == before);
  // Only looking needs no more than reading.
  const Ran dry =
      runBinary({"--set", "1", "1.fuel=1", "--dry-run", s.folder.path}, nobody);
  EXPECT_EQ(dry.status, 0) << dry.err;
}

// Where the save-back cannot make its new file (a folder that lets none be
// made), nothing is written: the command line
// never writes a save in place. The message says what the save holds.
TEST(Edit, SaveBacksThatCannotBeDoneWriteNothing) {
  struct Case {
    const char* what;
    bool asNobody;
    std::function<void(Slot&)> setUp;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a folder that lets no new file be made", true,
       [](Slot& s) {
         chmod(s.folder.path.c_str(), 0755);
         chmod(s.folder.file("game.sv0").c_str(), 0666);
       },
       "nothing was saved: its folder does not let a new file be made "
       "(Permission denied), and the command line never writes a save in "
       "place."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.asNobody && geteuid() != 0) continue;  // needs root to be nobody
    Slot s;
    c.setUp(s);
    const FolderState before = snapshot(s.folder.path);
    How how;
    how.asNobody = c.asNobody;
    const Ran r = runBinary({"--set", "1", "1.fuel=1", s.folder.path}, how);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("quartermaster: slot 1 (game.sv0): " + c.message, 0),
              0u)
        << r.err;
    EXPECT_NE(r.err.find("game.sv0 is as it was, read back from the disk."),
              std::string::npos)
        << r.err;
    // Every file as it was, its bytes, mode and time of change, and no
    // other. (A backup tried as a link to the save and removed again
    // changes only the save's inode time and the folder's own times.)
    const FolderState after = snapshot(s.folder.path);
    ASSERT_EQ(after.entries.size(), before.entries.size());
    for (const auto& [name, entry] : before.entries) {
      SCOPED_TRACE(name);
      ASSERT_EQ(after.entries.count(name), 1u);
      const EntryState& now = after.entries.at(name);
      EXPECT_EQ(now.mode, entry.mode);
      EXPECT_EQ(now.mtime, entry.mtime);
      EXPECT_TRUE(now.bytes == entry.bytes);
    }
  }
}

// A save an editor holds open (its lock) is refused, and left alone.
TEST(Edit, ASaveOpenInAnEditorIsRefused) {
  Slot s;
  Files files(s.folder.path);
  StreamPtr held = files.open("game.sv0", "r+b");
  ASSERT_TRUE(held->lock());
  const FolderState before = snapshot(s.folder.path);
  const json document = s.shown();
  const std::string refusal =
      "quartermaster: slot 1 (game.sv0) is open in an editor (another "
      "Quartermaster holds its lock); it has not been changed\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--set", "1", "1.fuel=1", s.folder.path},
        std::vector<std::string>{"--restore", "1", s.folder.path}}) {
    const Ran r = runCli(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, refusal);
    EXPECT_TRUE(snapshot(s.folder.path) == before);
  }
  json changed = document;
  changed["units"][0]["fuel"] = 1;
  const Ran r = s.apply(changed);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, refusal);
  EXPECT_TRUE(snapshot(s.folder.path) == before);
  // --dry-run writes nothing and takes no lock.
  EXPECT_EQ(
      runCli({"--set", "1", "1.fuel=1", "--dry-run", s.folder.path}).status, 0);
}

// Where the system has only the process's locks (classic fcntl, gone once
// any descriptor of the file in the process is closed), --set and
// --restore hold the save from their lock to the save-back: they read it
// once, through the descriptor they locked, and another process is kept
// out all along.
TEST(Edit, AProcessLockIsHeldUntilTheSaveBack) {
  ClassicLocks classic;
  for (const char* mode : {"--set", "--restore"}) {
    SCOPED_TRACE(mode);
    Slot s;
    if (std::string(mode) == "--restore") {
      // A backup to restore.
      ASSERT_EQ(runCli({"--set", "1", "1.fuel=1", s.folder.path}).status, 0);
    }
    int keptOut = -1;
    const FaultHook hook = [&](const Operation& o) {
      if (keptOut < 0 && o.phase == Phase::Check)
        keptOut = anotherProcessCanLock(s.folder.file("game.sv0")) ? 0 : 1;
      return Fault::None;
    };
    const std::vector<std::string> args =
        std::string(mode) == "--set"
            ? std::vector<std::string>{mode, "1", "1.fuel=2", s.folder.path}
            : std::vector<std::string>{mode, "1", s.folder.path};
    const Ran r = runCli(args, false, hook, &classic);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(keptOut, 1);
  }
}

#ifdef QM_HAVE_PTY
// The real full-screen editor with the save open: --set is refused.
TEST(Edit, ASaveOpenInTheFullScreenEditorIsRefused) {
  if (!e2e::haveTerminfo("xterm-256color")) GTEST_SKIP() << "no terminfo";
  Slot s;
  e2e::Terminal::Options options;
  options.program = binaryPath();
  options.folder = s.folder.path;
  e2e::Terminal t(options);
  ASSERT_TRUE(e2e::openSlotOne(t, 12));
  const Ran r = runBinary({"--set", "1", "1.fuel=1", s.folder.path});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is open in an editor"), std::string::npos) << r.err;
  EXPECT_TRUE(s.save() == s.original);
  t.send("qy");
  t.waitExit();
}
#endif

// A save that changes on disk while the command runs (the game saving it)
// is not overwritten: the command ends with status 1 and the game's bytes
// stay. The command reads the save once, under its lock, and changes the
// bytes it read: a save written over before that read is edited as the
// game left it.
TEST(Edit, ASaveChangedWhileTheCommandRunsIsNotOverwritten) {
  struct Case {
    const char* what;
    bool beforeRead;  // just before the command's read, else before the
                      // save-back writes
    bool replaced;    // another file renamed over it, else written in place
    bool saved;       // the command's edit is saved onto the game's bytes
  };
  const std::vector<Case> cases = {
      {"written just before it is read", true, false, true},
      {"replaced just before it is read", true, true, false},
      {"written before the save-back", false, false, false},
      {"replaced before the save-back", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Slot s;
    const std::vector<uint8_t> game =
        s.with([](build::SaveSpec& r) { r.axisPrestige = 4242; });
    bool done = false;
    int reads = 0;
    const FaultHook hook = [&](const Operation& o) {
      const bool read = o.op == FileOp::Read && o.file == "game.sv0";
      if (read) ++reads;
      // The command's one read of the save, its bytes from the first to
      // the last; or the save-back's check.
      const bool now = c.beforeRead ? read && o.offset == 0 &&
                                          o.length == long(s.original.size())
                                    : o.phase == Phase::Check;
      if (now && !done) {
        done = true;
        // The command reads the save once; nothing reads it again before
        // the save-back's check.
        EXPECT_EQ(reads, 1);
        if (c.replaced) {
          s.folder.put("game.new", game);
          std::rename(s.folder.file("game.new").c_str(),
                      s.folder.file("game.sv0").c_str());
        } else {
          s.folder.put("game.sv0", game);
        }
      }
      return Fault::None;
    };
    const Ran r =
        runCli({"--set", "1", "1.fuel=1", s.folder.path}, false, hook);
    EXPECT_TRUE(done);
    if (c.saved) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(s.save() == s.with([](build::SaveSpec& edited) {
        edited.axisPrestige = 4242;
        edited.units[0].fuel = 1;
      }));
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Found by the save-back's check.
    EXPECT_EQ(r.err,
              "quartermaster: slot 1 (game.sv0): nothing was saved: "
              "game.sv0 has been changed by another program while the "
              "command ran (is the game running?); it has not been "
              "overwritten\n");
    EXPECT_TRUE(s.save() == game);
    EXPECT_EQ(s.folder.entries(), std::vector<std::string>{"game.sv0"});
  }
}

// --dry-run prints the change list and writes nothing: the bytes, the
// times and the folder's entries stay.
TEST(Edit, DryRunWritesNothing) {
  Slot s;
  const FolderState before = snapshot(s.folder.path);
  const Ran dry = runCli(
      {"--set", "1", "--dry-run", "all.fuel=max", "axis=9", s.folder.path});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_TRUE(snapshot(s.folder.path) == before);
  json document = s.shown();
  for (json& u : document["units"]) u["fuel"] = 255;
  document["prestige"]["axis"] = 9;
  const Ran dryApply = s.apply(document, {"--dry-run"});
  EXPECT_EQ(dryApply.status, 0) << dryApply.err;
  EXPECT_TRUE(snapshot(s.folder.path) == before);
  EXPECT_EQ(dryApply.out, dry.out);

  const Ran real =
      runCli({"--set", "1", "all.fuel=max", "axis=9", s.folder.path});
  std::vector<std::string> said = lines(real.out), would = lines(dry.out);
  ASSERT_EQ(said.size(), 14u);
  EXPECT_EQ(would.back(),
            "nothing written (--dry-run): game.sv0 has not been changed");
  said.pop_back();
  would.pop_back();
  EXPECT_EQ(would, said);
}

// The change list is what the save holds now, whatever the edits: an edit
// to the value a field already has writes nothing.
TEST(Edit, NothingChangesWritesNothing) {
  Slot s;
  const FolderState before = snapshot(s.folder.path);
  const build::UnitSpec& u = s.recipe.units[2];
  const Ran r =
      runCli({"--set", "1", "3.fuel=" + std::to_string(u.fuel), "3.moves=200",
              "3.moves=" + std::to_string(u.moves), "axis=500", s.folder.path});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "nothing changes: game.sv0 already holds these values; it has not "
            "been written\n");
  EXPECT_TRUE(snapshot(s.folder.path) == before);
  const Ran same = s.apply(s.shown());
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, r.out);
  EXPECT_TRUE(snapshot(s.folder.path) == before);
}

// --apply refuses a document made from another save, naming the first
// thing that does not match; a key --show does not write, named, wherever
// it is (a misspelt value, as jq '.units[].fule = 255', would otherwise
// change nothing, unsaid); and a value that is no whole number.
TEST(Edit, ApplyRefusesADocumentThatDoesNotFitTheSave) {
  Slot s;
  const json document = s.shown();
  const std::string unitKeys =
      "a unit's keys are number, name, experience, strength, fuel, "
      "ammunition, entrenchment, moves, x, y, inactive";
  const std::string unchanged = "; game.sv0 has not been changed\n";
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"slot", [](json& d) { d["slot"] = 2; },
       "the document was made from another save: its slot is 2, the save's 1"},
      {"file", [](json& d) { d["file"] = "GAME.SV0"; },
       "its file is \"GAME.SV0\", the save's \"game.sv0\""},
      {"layout", [](json& d) { d["layout"] = 2; },
       "its layout is 2, the save's 1"},
      {"no layout", [](json& d) { d.erase("layout"); }, "it has no \"layout\""},
      {"a unit less", [](json& d) { d["units"].erase(11); },
       "it has 11 units, the save 12"},
      {"a name", [](json& d) { d["units"][4]["name"] = "Tiger II"; },
       "unit 5 is named \"Tiger II\", in the save \"Panther D\""},
      {"a flag",
       [](json& d) {
         d["units"][6]["inactive"] = true;
         d["units"][6]["strength"] = 0;
       },
       "unit 7 FlaK 36 88mm is active in the save, not in the document"},
      {"a number twice", [](json& d) { d["units"][1]["number"] = 1; },
       "unit 1 is in it twice"},
      {"a number beyond", [](json& d) { d["units"][1]["number"] = 13; },
       "a unit's number 13 is not one of 1 to 12"},
      {"not whole", [](json& d) { d["units"][2]["fuel"] = 2.5; },
       "is not a --show document: the number 2.5 in units[2].fuel is not a "
       "whole number (every number --show writes is)\n"},
      {"negative", [](json& d) { d["units"][2]["x"] = -1; },
       "unit 3 StuG IIIG in the document: x -1 is not a whole number (x: " +
           std::to_string(kKnownLayouts[0].minHexX) + " to " +
           std::to_string(kKnownLayouts[0].maxHexX) +
           "); game.sv0 has not been changed"},
      {"a string", [](json& d) { d["prestige"]["axis"] = "500"; },
       "the document's axis prestige: axis prestige \"500\" is not a whole "
       "number (axis prestige: 0 to 65535); game.sv0 has not been changed"},
      {"not an object", [](json& d) { d = json::array(); },
       "it is not a JSON object as --show writes"},
      // Keys --show does not write.
      {"in every unit",
       [](json& d) {
         for (json& u : d["units"]) u["fule"] = 255;
       },
       "unit 1 Pz IV Ausf F in the document: unknown key \"fule\"; " +
           unitKeys + unchanged},
      {"in one unit, beside a change",
       [](json& d) {
         d["units"][3]["fuel"] = 9;
         d["units"][3]["Fuel"] = 9;
       },
       "unit 4 Tiger I in the document: unknown key \"Fuel\"; " + unitKeys +
           unchanged},
      {"at the top", [](json& d) { d["axis"] = 2000; },
       "quartermaster: the document: unknown key \"axis\"; its keys are "
       "slot, file, label1, label2, units, prestige, layout, map, pbem, "
       "report; game.sv0 has not been changed\n"},
      {"in the prestige", [](json& d) { d["prestige"]["axsi"] = 2000; },
       "quartermaster: the document's prestige: unknown key \"axsi\"; its "
       "keys are axis, allied; game.sv0 has not been changed\n"},
      {"a long key, quoted cut short",
       [](json& d) { d["units"][0][std::string(5000, 'k')] = 1; },
       "unit 1 Pz IV Ausf F in the document: unknown key \"" +
           std::string(36, 'k') + "...; " + unitKeys + unchanged},
  };
  const FolderState before = snapshot(s.folder.path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json changed = document;
    changed["units"][0]["fuel"] = 1;  // a change that would be made
    c.change(changed);
    const Ran r = s.apply(changed);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_TRUE(snapshot(s.folder.path) == before);
  }
  // Not JSON at all, and no such file.
  const std::string path = s.folder.path + "-bad.json";
  std::ofstream(path) << "{\"slot\": 1,";
  Ran r = runCli({"--apply", "1", path, s.folder.path});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(
      r.err.rfind("quartermaster: '" + path + "' is not a JSON document", 0),
      0u)
      << r.err;
  std::remove(path.c_str());
  r = runCli({"--apply", "1", path, s.folder.path});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "quartermaster: '" + path +
                       "' cannot be read: No such file or directory\n");
  EXPECT_TRUE(snapshot(s.folder.path) == before);
  // A name that opens but cannot be read (a folder): said, not a crash.
  r = runCli({"--apply", "1", s.folder.path, s.folder.path});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "quartermaster: '" + s.folder.path +
                       "' cannot be read: Is a directory\n");
  EXPECT_TRUE(snapshot(s.folder.path) == before);
}

// --apply refuses what the JSON reader would let through: a read-only part
// changed (the labels, the map, the flag, the report code: dropped, they
// would change nothing, unsaid), a prestige that is no object, a key
// unknown at any level, a key given twice (the reader kept the last), a
// number that is not exactly whole (1e-400 was read as 0), anything but
// white space after the document (the reader stops at a NUL byte). Each in
// the program's words, quoting no byte of the document raw.
TEST(Edit, ApplyRefusesChangedReadOnlyPartsAndLaxJson) {
  Slot s;
  const json document = s.shown();
  json edited = document;
  edited["units"][0]["fuel"] = 1;  // a change that would be made
  const std::string text = edited.dump(1);
  // The document's text with `from` (the first of it) replaced by `to`.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    const size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? t : t.replace(at, from.size(), to);
  };
  auto with = [&](const std::function<void(json&)>& change) {
    json d = edited;
    change(d);
    return d.dump(1);
  };
  const std::string label1 = document["label1"].get<std::string>();
  const std::string ro = "the document changes its ";
  const std::string notShow = "' is not a --show document: ";
  struct Case {
    const char* what;
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"label1", with([](json& d) { d["label1"] = "Renamed"; }),
       ro +
           "label1, which --apply cannot change: it is \"Renamed\", the "
           "save's \"" +
           label1 + "\""},
      {"label2", with([](json& d) { d["label2"] = ""; }), ro + "label2"},
      {"map", with([](json& d) { d["map"]["x"]["max"] = 200; }),
       ro + "map, which --apply cannot change"},
      {"pbem", with([](json& d) { d["pbem"] = true; }),
       ro + "pbem, which --apply cannot change: it is true, the save's false"},
      {"report", with([](json& d) { d["report"] = "E7"; }),
       ro + "report, which --apply cannot change: it is \"E7\", the save's "
            "null"},
      {"prestige a number", with([](json& d) { d["prestige"] = 5; }),
       "the document's prestige is 5, not an object of axis and allied"},
      {"prestige null", with([](json& d) { d["prestige"] = nullptr; }),
       "the document's prestige is null, not an object of axis and allied"},
      {"a key inside the map", with([](json& d) { d["map"]["z"] = 1; }),
       "the document's map: unknown key \"z\"; its keys are x, y"},
      {"a key inside the map's x",
       with([](json& d) { d["map"]["x"]["mid"] = 1; }),
       "the document's map x: unknown key \"mid\"; its keys are min, max"},
      {"a key twice in a unit",
       replaced("\"experience\":", "\"experience\": 420, \"experience\":"),
       notShow + "the key \"experience\" is in units[0] twice"},
      {"a key twice at the top",
       replaced("\"slot\":", "\"slot\": 1, \"slot\":"),
       notShow + "the key \"slot\" is in the document twice"},
      {"1e-400", replaced("\"fuel\": 1", "\"fuel\": 1e-400"),
       notShow + "the number 1e-400 in units[0].fuel is not a whole number"},
      {"1.5", replaced("\"slot\": 1", "\"slot\": 1.5"),
       notShow + "the number 1.5 in slot is not a whole number"},
      {"a NUL byte after", text + std::string("\0", 1),
       notShow + "it holds a NUL byte (byte " + std::to_string(text.size()) +
           ")"},
      {"a NUL byte and more", text + std::string("\0{}", 3), "a NUL byte"},
      {"a second document", text + " {}",
       "' is not a JSON document: it does not parse at byte "},
      {"raw bytes", "{\"slot\": \x7f\xe9\x01}",
       "' is not a JSON document: it does not parse at byte 10 (the JSON "
       "reader: parse error at line 1, column 10: syntax error while parsing "
       "value - invalid literal; last read: '\"slot\": \\x7f')"},
      {"raw bytes in a name",
       with([](json& d) { d["units"][0]["name"] = "Pz\xc3\xa9\x7f"; }),
       "unit 1 is named \"Pz\\u00e9\\u007f\", in the save"},
  };
  const FolderState before = snapshot(s.folder.path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ran r = s.applyText(c.text);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("json.exception"), std::string::npos) << r.err;
    for (const char ch : r.err.substr(0, r.err.size() - 1))
      EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << r.err;
    EXPECT_TRUE(snapshot(s.folder.path) == before);
  }
  // What --show writes is taken as it is, and a whole number in any
  // spelling: 40, 4e1, 40.0, 400e-1.
  for (const char* fuel : {"40", "4e1", "40.0", "400e-1"}) {
    SCOPED_TRACE(fuel);
    const Ran r =
        s.applyText(replaced("\"fuel\": 1", std::string("\"fuel\": ") + fuel));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(s.save() ==
                s.with([](build::SaveSpec& x) { x.units[0].fuel = 40; }));
    s.folder.put("game.sv0", s.original);
  }
}

// What --apply reads is bounded: no more than kLongestDocument bytes (so
// endless input ends at once) and no nesting deeper than kDeepestDocument
// (a deep array crashed the program); a refusal quotes little of what it
// read. The document of the largest save, indented wider than any tool
// writes it, is still far below the bound.
TEST(Edit, ApplyReadsABoundedDocument) {
  Slot s;
  const FolderState before = snapshot(s.folder.path);
  const std::string tooLong =
      "is not a --show document: it is longer than 1 MiB (1048576 bytes), far "
      "longer than the document of any save; it was not read to its end\n";
  const std::string tooDeep =
      "is not a --show document: it nests deeper than 16 levels (a --show "
      "document has three)\n";

  // Endless input, as a file and on standard input.
  Ran r = runCli({"--apply", "1", "/dev/zero", s.folder.path});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "quartermaster: '/dev/zero' " + tooLong);
  const std::string q = "'" + binaryPath() + "'";
  FILE* pipe = popen(("cat /dev/zero | " + q + " --apply 1 - '" +
                      s.folder.path + "' 2>&1; echo \"status $?\"")
                         .c_str(),
                     "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  EXPECT_EQ(out, "quartermaster: standard input " + tooLong + "status 2\n");

  const std::string path = s.folder.path + "-document.json";
  auto applyText = [&](const std::string& text, const Slot& to) {
    std::ofstream(path, std::ios::binary) << text;
    const Ran ran = runCli({"--apply", "1", path, to.folder.path});
    std::remove(path.c_str());
    return ran;
  };
  // One byte past the bound, in a document that would be valid otherwise.
  json document = s.shown();
  document["units"][0]["fuel"] = 1;
  std::string text = document.dump();
  text.insert(1, std::string(cli::kLongestDocument + 1 - text.size(), ' '));
  r = applyText(text, s);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "quartermaster: '" + path + "' " + tooLong);

  // Deep nesting: 50,000 levels as the whole document, and as a value.
  const std::string deep = std::string(50000, '[') + std::string(50000, ']');
  std::string inFuel = document.dump();
  inFuel.replace(inFuel.find("\"fuel\":1,") + 7, 1, deep);
  for (const std::string& nested : {deep, "{\"slot\": " + deep + "}", inFuel}) {
    r = applyText(nested, s);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "quartermaster: '" + path + "' " + tooDeep);
  }
  // Sixteen levels are read (and refused for what they hold), seventeen not.
  r = applyText(
      "{\"slot\": " + std::string(15, '[') + std::string(15, ']') + "}", s);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("its slot is [[[[["), std::string::npos) << r.err;
  r = applyText(
      "{\"slot\": " + std::string(16, '[') + std::string(16, ']') + "}", s);
  EXPECT_EQ(r.err, "quartermaster: '" + path + "' " + tooDeep);

  // Not JSON, the parser's message quoting a string 100,000 bytes long:
  // one short line.
  r = applyText("{\"slot\": \"" + std::string(100000, 'a') + "\n", s);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(
      r.err.rfind("quartermaster: '" + path + "' is not a JSON document", 0),
      0u)
      << r.err;
  EXPECT_LT(r.err.size(), 400u);
  EXPECT_EQ(r.err.find("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"),
            std::string::npos);
  // A huge value where a name belongs, quoted cut short.
  json named = document;
  named["units"][1]["name"] = std::string(100000, 'n');
  r = applyText(named.dump(), s);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("unit 2 is named \"" + std::string(36, 'n') + "..., "),
            std::string::npos)
      << r.err.substr(0, 200);
  EXPECT_LT(r.err.size(), 400u);
  EXPECT_TRUE(snapshot(s.folder.path) == before);

  // The largest save there is, every value changed, indented by 8.
  Slot largest(0, 399);
  json all = largest.shown();
  for (json& u : all["units"]) u["fuel"] = 255;
  const std::string wide = all.dump(8);
  EXPECT_LT(wide.size(), cli::kLongestDocument / 4);
  r = applyText(wide, largest);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(largest.save() == largest.with([](build::SaveSpec& x) {
    for (build::UnitSpec& u : x.units) u.fuel = 255;
  }));
}

// What --set writes is byte for byte what the full-screen editor writes for
// the same edits, typed on the roster and the prestige panel.
TEST(Edit, WritesWhatTheFullScreenEditorWrites) {
  struct Step {
    int unit;    // 0: prestige
    int column;  // unit: 0 experience ... 7 y; prestige: 0 Allied, 1 Axis
    std::string value;
  };
  struct Case {
    std::vector<std::string> edits;
    std::vector<Step> typed;
  };
  const std::vector<Case> cases = {
      {{"1.fuel=255"}, {{1, 2, "255"}}},
      {{"3.experience=456"}, {{3, 0, "456"}}},
      {{"2.experience=7"}, {{2, 0, "7"}}},
      {{"12.x=16"}, {{12, 6, "16"}}},
      {{"4.strength=0"}, {{4, 1, "0"}}},
      {{"5.y=0", "5.moves=99", "7.entrenchment=3", "8.ammunition=200"},
       {{5, 7, "0"}, {5, 5, "99"}, {7, 4, "3"}, {8, 3, "200"}}},
      {{"axis=300"}, {{0, 1, "300"}}},
      {{"allied=65535", "axis=0"}, {{0, 0, "65535"}, {0, 1, "0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edits.front());
    Slot cli;
    std::vector<std::string> args = {"--set", "1", cli.folder.path};
    args.insert(args.end(), c.edits.begin(), c.edits.end());
    ASSERT_EQ(runCli(args).status, 0);

    Session screen;
    screen.putSlot(1, cli.recipe);
    screen.backend.type("1");
    for (const Step& step : c.typed) {
      if (step.unit == 0) {
        screen.backend.type("p");
        if (step.column == 1) screen.backend.keys({key::Down});
        screen.backend.keys({key::Enter});
        screen.backend.type(step.value);
        screen.backend.keys({key::Enter});
        if (step.column == 1) screen.backend.keys({key::Up});
        screen.backend.type("p");
        continue;
      }
      // From the first unit and column, to the step's, and back.
      for (int i = 1; i < step.unit; ++i) screen.backend.keys({key::Down});
      for (int i = 0; i < step.column; ++i) screen.backend.keys({key::Right});
      screen.backend.keys({key::Enter});
      screen.backend.type(step.value);
      screen.backend.keys({key::Enter, key::Home});
      for (int i = 0; i < step.column; ++i) screen.backend.keys({key::Left});
    }
    screen.backend.keys({key::Q, key::y, key::y});
    screen.run();
    ASSERT_EQ(screen.status, 1);
    ASSERT_TRUE(screen.backend.queue.empty());
    EXPECT_FALSE(screen.folder.get("game.sv0") == cli.original);
    EXPECT_TRUE(screen.folder.get("game.sv0") == cli.save());
  }
}

// --show's JSON through jq into --apply, as the README shows it.
TEST(Edit, TheJqRoundTrip) {
  if (std::system("command -v jq >/dev/null 2>&1") != 0) {
    if (std::getenv("CI") != nullptr) FAIL() << "jq is missing under CI";
    GTEST_SKIP() << "jq is not installed (tools/install-deps.sh installs it)";
  }
  Slot s;
  const Ran r = shell(s.folder.path,
                      "quartermaster --show 1 --format json | jq "
                      "'.units[].fuel = 255' | quartermaster --apply 1 -");
  const std::string& out = r.out;
  EXPECT_EQ(r.status, 0) << out;
  EXPECT_TRUE(s.save() == s.with([](build::SaveSpec& x) {
    for (build::UnitSpec& u : x.units) u.fuel = 255;
  }));
  EXPECT_EQ(lines(out).size(), 13u) << out;
  EXPECT_EQ(lines(out).back(),
            "saved game.sv0 (the bytes it held are in game.sv0.qm-backup.1)");
}

// The spreadsheet round trip: --show's CSV through Python's csv module,
// which writes it back as a spreadsheet does (a byte-order mark, CR LF, the
// quotes it needs), into --apply: exactly the cells edited change.
TEST(Edit, TheCsvRoundTrip) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) {
    if (std::getenv("CI") != nullptr) FAIL() << "python3 is missing under CI";
    GTEST_SKIP() << "python3 is not installed (tools/install-deps.sh "
                    "installs it)";
  }
  Slot s;
  const std::string edit =
      "import csv, sys\n"
      "rows = list(csv.reader(sys.stdin))\n"
      "head = rows[0]\n"
      "rows[3][head.index('fuel')] = '200'\n"
      "rows[7][head.index('experience')] = '5'\n"
      "sys.stdout.reconfigure(encoding='utf-8-sig', newline='')\n"
      "csv.writer(sys.stdout, quoting=csv.QUOTE_NONNUMERIC)"
      ".writerows(rows)\n";
  const Ran r = shell(s.folder.path,
                      "quartermaster --show 1 --format csv | python3 -c \"" +
                          edit + "\" | quartermaster --apply 1 -");
  const std::string& out = r.out;
  EXPECT_EQ(r.status, 0) << out;
  EXPECT_TRUE(s.save() == s.with([](build::SaveSpec& x) {
    x.units[2].fuel = 200;
    x.units[6].experience = 5;
  }));
  EXPECT_EQ(lines(out),
            (std::vector<std::string>{
                unitLine(s, 3, "fuel", s.recipe.units[2].fuel, 200),
                unitLine(s, 7, "experience", s.recipe.units[6].experience, 5),
                "saved game.sv0 (the bytes it held are in "
                "game.sv0.qm-backup.1)"}))
      << out;
}

}  // namespace
}  // namespace qm::test
