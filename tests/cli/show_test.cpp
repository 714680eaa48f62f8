// --show: every accepted unit, prestige, layout, map bounds, play-by-e-mail
// flag and report code, as text, JSON and CSV; the same values as the
// roster shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "run.h"

namespace qm::test {
namespace {

// RFC 4180, strictly: every record ends with CR LF (the last one too); a
// field is either plain (no quote, comma, CR or LF) or quoted, with its
// quotes doubled; every record has as many fields as the header. Anything
// else throws.
std::vector<std::vector<std::string>> readCsv(const std::string& text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  size_t i = 0;
  // Reads i when called, so the message gives the byte where reading stopped. It always throws,
  // and the code after each call relies on that.
  auto fail = [&](const char* what) {
    throw std::runtime_error(std::string(what) + " at byte " +
                             std::to_string(i));
  };
  while (i < text.size()) {
    // Each pass of the outer loop reads one field and the separator after it. A quote opens a
    // quoted field only as the field's first byte.
    if (text[i] == '"') {
      ++i;
      while (true) {
        if (i >= text.size()) fail("unterminated quoted field");
        // Two quotes in a row stand for one and the field goes on; a single one closes it. So
        // "a""b" is read as a"b.
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += text[i++];
      }
    } else {
      // A plain field ends at a comma or a CR. An empty one passes straight through and is stored
      // as an empty string.
      while (i < text.size() && text[i] != ',' && text[i] != '\r') {
        if (text[i] == '"' || text[i] == '\n') fail("quote or LF in a field");
        field += text[i++];
      }
    }
    record.push_back(field);
    field.clear();
    if (i >= text.size()) fail("record without CR LF");
    if (text[i] == ',') {
      ++i;
      continue;
    }
    // This also catches text after a closing quote, as in "a"b, and a CR without its LF: near the
    // end compare() takes the bytes that are left, which then differ.
    if (text.compare(i, 2, "\r\n") != 0) fail("no CR LF after a field");
    i += 2;
    // The first record has nothing to be measured against; it sets the number of fields for the
    // rest.
    if (!records.empty() && record.size() != records[0].size())
      fail("record with another number of fields");
    records.push_back(record);
    record.clear();
  }
  if (records.empty()) fail("no header");
  return records;
}

// No byte of the output is a control character, but the line ends.
::testing::AssertionResult noControls(const std::string& out, bool crlf) {
  for (size_t i = 0; i < out.size(); ++i) {
    // Unsigned, because a plain char may be signed, and then the bytes of UTF-8 text above 127
    // would be negative and count as below 0x20.
    const auto c = static_cast<unsigned char>(out[i]);
    const bool lineEnd =
        c == '\n' ||
        (crlf && c == '\r' && i + 1 < out.size() && out[i + 1] == '\n');
    // U+0080 to U+009F are control characters too, written in UTF-8 as C2 80 to C2 9F. C2 A0, the
    // no-break space that byte 0xFF of a name becomes, is let through.
    const bool c1 = c == 0xC2 && i + 1 < out.size() &&
                    static_cast<unsigned char>(out[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(out[i + 1]) <= 0x9F;
    if ((c < 0x20 && !lineEnd) || c == 0x7F || c1)
      return ::testing::AssertionFailure()
             << "control byte " << int{c} << " at " << i;
  }
  return ::testing::AssertionSuccess();
}

// A save with units spread over the unit region: inactive units, names with
// bytes above 127, control bytes, a comma and quotes, a zero byte inside,
// exactly 20 characters; values at their limits, positions of 255.
struct Case {
  int slot;  // 1 to 10
  build::SaveSpec recipe;
  int faultyRecord = -1;  // the scan stops here
  // The report code expected in the output; empty when none is expected.
  std::string report;

  // What the scan accepts, in roster order.
  std::vector<build::UnitSpec> accepted() const {
    std::vector<build::UnitSpec> units;
    // With faultyRecord 360 the units in records 370, 397 and 398 are dropped and 11 of the 14
    // remain. A negative value keeps them all.
    for (const build::UnitSpec& u : recipe.units)
      if (faultyRecord < 0 || u.record < faultyRecord) units.push_back(u);
    // The recipe lists its units out of record order, while the roster follows the records.
    std::sort(units.begin(), units.end(),
              [](const auto& a, const auto& b) { return a.record < b.record; });
    return units;
  }
};

Case makeCase(int slot, int layout, uint32_t seed) {
  Case c;
  c.slot = slot;
  c.recipe.layout = layout;
  c.recipe.seed = seed;
  c.recipe.label1 = "Scenario " + std::to_string(layout);
  c.recipe.label2 = "Label \x82\x01";
  const KnownLayout& l = kKnownLayouts[layout];
  // One record for each of the 14 units. The first unit sits in 398, behind the others, so recipe
  // order and roster order differ and a mix-up of the two shows.
  const int records[] = {398, 0,   1,   30,  57,  100, 150,
                         199, 200, 250, 300, 333, 370, 397};
  c.recipe.units = build::sampleUnits(14, layout, seed);
  for (size_t i = 0; i < c.recipe.units.size(); ++i)
    c.recipe.units[i].record = records[i];
  auto& u = c.recipe.units;
  // Tab, LF, CR and escape are among these bytes: passed on raw, they would break a line of text
  // or a CSV record. The length, 15, is five letters and ten other bytes.
  u[1].name = std::string("Panze\x01\x82\x9A\x1B\x7F\xFF\x09\x0A\x0D\x1F", 15);
  // Fills the 20 columns of the name, so rosterRow() adds no padding.
  u[2].name = "ABCDEFGHIJKLMNOPQRSz";
  u[3].name = "Pz, \"IV\" \xE1 s";
  u[4].strength = 0;
  u[4].x = 255;
  u[4].y = 255;
  // The far corner of the layout's own map, against the 255 of the unit before, which is the most
  // a byte holds.
  u[5].x = static_cast<uint8_t>(l.maxHexX);
  u[5].y = static_cast<uint8_t>(l.maxHexY);
  u[5].experience = 999;
  u[5].fuel = u[5].ammo = u[5].entrenchment = u[5].moves = 255;
  u[6].strength = 0;
  u[6].x = 1;
  u[6].y = 0;
  u[6].experience = 0;
  // The blanks on both sides belong to the name, and each format has to keep them.
  u[6].name = "  Inf  ";
  u[7].experience = 100;
  // The length is given so that the constructor does not stop at the zero byte. nameOf() cuts the
  // name there, and "Tiger" is what should be shown.
  u[8].name = std::string("Tiger\0II", 8);
  u[0].strength = 0;
  return c;
}

std::vector<Case> cases() {
  std::vector<Case> all;
  all.push_back(makeCase(1, 0, 11));  // scenario 1, the smallest map
  // Slot 10 is the one whose number and digit differ: it is typed as 0 and its file is game.sv9.
  Case pbem = makeCase(10, build::layoutOfScenario(20), 12);
  pbem.recipe.pbem = 1;
  // The two ends of an unsigned 16-bit range.
  pbem.recipe.axisPrestige = 65535;
  pbem.recipe.alliedPrestige = 0;
  all.push_back(pbem);
  Case faulty = makeCase(4, 27, 13);  // scenario 36
  faulty.faultyRecord = 360;
  faulty.recipe.flaws = {{360, build::Flaw::DirtyEmptyRecord}};
  // 256 has a low byte of zero, so a reader that took only that byte would show 0.
  faulty.recipe.axisPrestige = 256;
  faulty.recipe.alliedPrestige = 12345;
  char code[32];
  // The number in the code is the offset, in hexadecimal, of the byte just before record 360. It
  // is worked out from recordOffset() so that it follows the layout.
  std::snprintf(code, sizeof code, "KV24-%X-103",
                static_cast<unsigned>(build::recordOffset(27, 360) - 1));
  faulty.report = code;
  all.push_back(faulty);
  return all;
}

std::string nameOf(const build::UnitSpec& u) {
  // The order matters: the bytes are cut to 20 and then at the first zero, and only then turned
  // into UTF-8, where one byte of the name can become several.
  std::string bytes = u.name.substr(0, 20);
  return glyphs(bytes.substr(0, bytes.find('\0')));
}

// The roster's row for a unit, columns 1 to 76, as UTF-8.
std::string rosterRow(const build::UnitSpec& u) {
  std::string name = nameOf(u);
  size_t width = 0;
  // Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are skipped.
  // The name "Panze" with its ten special bytes has width 15 and gets five blanks, though its
  // UTF-8 form is longer.
  for (unsigned char ch : name) width += (ch & 0xC0) != 0x80;
  std::string row = name + std::string(20 - width, ' ');
  char values[64];
  // Eight values of seven columns each after the 20 of the name make the 76 columns that roster()
  // reads from the screen.
  std::snprintf(values, sizeof values, "%7u%7u%7u%7u%7u%7u%7u%7u",
                unsigned(u.experience), unsigned{u.strength}, unsigned{u.fuel},
                unsigned{u.ammo}, unsigned{u.entrenchment}, unsigned{u.moves},
                unsigned{u.x}, unsigned{u.y});
  return row + values;
}

// The rows the roster shows for every unit of slot `slot`, paging through
// it in a scripted run; the colour of each row's name and values.
struct RosterRow {
  std::string text;
  int nameColour, valueColour;
};
std::map<int, RosterRow> roster(const Case& c) {
  Session s;
  build::SaveSpec recipe = c.recipe;
  recipe.pbem = 0;  // the editor shows no play-by-e-mail save
  s.putSlot(c.slot, recipe);
  std::map<int, RosterRow> rows;
  s.backend.keys({key::Digit[c.slot % 10]});
  const int units = static_cast<int>(c.accepted().size());
  // One key for each further page of ten: 11 or 14 units need one PageDown, 21 would need two.
  for (int page = 10; page < units; page += 10) s.backend.keys({key::PageDown});
  // Runs whenever the editor waits for a key, which is when a page can be read from the screen.
  // The rows of the pages gather in one map under their unit numbers, so a row seen twice is
  // simply stored again.
  s.backend.onWait = [&](const Console&) {
    if (s.backend.waits < 2) return;  // the slot menu
    for (int i = 0; i < 10; ++i) {
      const int n = s.editor.listposition + i;
      if (n > s.editor.NumberOfUnits) break;
      std::string text = s.row(6 + i, 1, 76);
      if (6 + i == s.editor.CursorY) {
        // The marker stands over two blank cells of the values, just right
        // of the value it selects.
        const size_t x = static_cast<size_t>(s.editor.CursorX - 1);
        EXPECT_EQ(text.substr(x, 2), "\x11\x11");
        // The marker is blanked so that the row under the cursor compares equal to rosterRow()
        // like the others.
        text.replace(x, 2, "  ");
      }
      // Column 1 is the first of the name and column 21 the first of the values; one cell stands
      // for the colour of each part.
      rows[n] = {glyphs(text), s.at(1, 6 + i).fg, s.at(21, 6 + i).fg};
    }
  };
  s.run();
  return rows;
}

TEST(Show, EveryFormatHoldsWhatTheSaveHolds) {
  for (const Case& c : cases()) {
    SCOPED_TRACE("slot " + std::to_string(c.slot));
    GameFolder folder;
    // File numbers run one behind the slots: slot 1 is game.sv0, slot 4 is game.sv3, slot 10 is
    // game.sv9.
    folder.put("game.sv" + std::to_string((c.slot - 1) % 10),
               build::buildSave(c.recipe));
    const std::string n = std::to_string(c.slot % 10);
    const KnownLayout& l = kKnownLayouts[c.recipe.layout];
    const std::vector<build::UnitSpec> units = c.accepted();
    ASSERT_GT(units.size(), 10u);  // more than a page
    // What the editor itself shows, from a separate scripted run on the same recipe. It is
    // compared with the JSON values and serves as the expected text further down.
    const std::map<int, RosterRow> shown = roster(c);
    // Stops the test here if a row is lacking; shown.at() below would throw.
    ASSERT_EQ(shown.size(), units.size());

    // JSON.
    const Ran j = runCli({"--show", n, folder.path, "--format", "json"});
    ASSERT_EQ(j.status, 0) << j.err;
    EXPECT_EQ(j.err, "");
    EXPECT_TRUE(noControls(j.out, false));
    const nlohmann::json doc = nlohmann::json::parse(j.out);
    // The number of keys is checked as well, so that a key added to the output without a test here
    // fails.
    EXPECT_EQ(doc.size(), 10u);
    EXPECT_EQ(doc["slot"], c.slot % 10);
    EXPECT_EQ(doc["file"], "game.sv" + std::to_string((c.slot - 1) % 10));
    EXPECT_EQ(doc["label1"], c.recipe.label1);
    // The label's last two bytes, 0x82 and 0x01, come out as these two characters.
    EXPECT_EQ(doc["label2"], "Label é☺");
    EXPECT_EQ(doc["prestige"],
              (nlohmann::json{{"axis", c.recipe.axisPrestige},
                              {"allied", c.recipe.alliedPrestige}}));
    EXPECT_EQ(doc["layout"], l.scenario);
    EXPECT_EQ(doc["map"],
              (nlohmann::json{{"x", {{"min", 1}, {"max", l.maxHexX}}},
                              {"y", {{"min", 0}, {"max", l.maxHexY}}}}));
    EXPECT_EQ(doc["pbem"], c.recipe.pbem == 1);
    // JSON says null where there is no report code; the CSV leaves the field empty and the text
    // has no line for it.
    if (c.report.empty()) {
      EXPECT_TRUE(doc["report"].is_null());
    } else {
      EXPECT_EQ(doc["report"], c.report);
    }
    ASSERT_EQ(doc["units"].size(), units.size());
    for (size_t i = 0; i < units.size(); ++i) {
      const build::UnitSpec& u = units[i];
      const nlohmann::json& got = doc["units"][i];
      SCOPED_TRACE("unit " + std::to_string(i + 1));
      EXPECT_EQ(got.size(), 11u);
      EXPECT_EQ(got["number"], i + 1);
      EXPECT_EQ(got["name"], nameOf(u));
      EXPECT_EQ(got["experience"], u.experience);
      EXPECT_EQ(got["strength"], u.strength);
      EXPECT_EQ(got["fuel"], u.fuel);
      EXPECT_EQ(got["ammunition"], u.ammo);
      EXPECT_EQ(got["entrenchment"], u.entrenchment);
      EXPECT_EQ(got["moves"], u.moves);
      EXPECT_EQ(got["x"], u.x);
      EXPECT_EQ(got["y"], u.y);
      EXPECT_EQ(got["inactive"], u.strength == 0);
      // The roster shows the same row, red for an inactive unit.
      const RosterRow& row = shown.at(static_cast<int>(i + 1));
      EXPECT_EQ(row.text, rosterRow(u));
      // The variable may bear the namespace's name: before :: the compiler looks only for
      // namespaces and types.
      const int colour = u.strength == 0 ? colour::LightRed : colour::LightCyan;
      EXPECT_EQ(row.nameColour, colour);
      EXPECT_EQ(row.valueColour, colour);
    }

    // CSV.
    const Ran v = runCli({"-s", n, "-f", "csv", folder.path});
    ASSERT_EQ(v.status, 0) << v.err;
    EXPECT_TRUE(noControls(v.out, true));
    std::vector<std::vector<std::string>> csv;
    ASSERT_NO_THROW(csv = readCsv(v.out)) << v.out;
    const std::vector<std::string> header = {
        "number",     "name",          "experience",      "strength", "fuel",
        "ammunition", "entrenchment",  "moves",           "x",        "y",
        "inactive",   "axis_prestige", "allied_prestige", "layout",   "min_x",
        "max_x",      "min_y",         "max_y",           "pbem",     "report"};
    // There is a first record to look at: readCsv() throws on text without one, and the assertion
    // above would have ended the test.
    EXPECT_EQ(csv[0], header);
    ASSERT_EQ(csv.size(), units.size() + 1);
    for (size_t i = 0; i < units.size(); ++i) {
      const build::UnitSpec& u = units[i];
      // Prestige, layout, map, flag and report belong to the save, not the unit, and are repeated
      // in each record.
      const std::vector<std::string> expected = {
          std::to_string(i + 1),
          nameOf(u),
          std::to_string(u.experience),
          std::to_string(u.strength),
          std::to_string(u.fuel),
          std::to_string(u.ammo),
          std::to_string(u.entrenchment),
          std::to_string(u.moves),
          std::to_string(u.x),
          std::to_string(u.y),
          u.strength == 0 ? "true" : "false",
          std::to_string(c.recipe.axisPrestige),
          std::to_string(c.recipe.alliedPrestige),
          std::to_string(l.scenario),
          "1",
          std::to_string(l.maxHexX),
          "0",
          std::to_string(l.maxHexY),
          c.recipe.pbem == 1 ? "true" : "false",
          c.report};
      EXPECT_EQ(csv[i + 1], expected) << "unit " << i + 1;
    }
    // The name with a comma and quotes is quoted, its quotes doubled.
    EXPECT_NE(v.out.find(",\"Pz, \"\"IV\"\" " + glyphs("\xE1") + " s\","),
              std::string::npos);

    // Text: the roster's rows, numbered, then the save's values.
    for (const auto& args :
         {std::vector<std::string>{"--show", n, folder.path},
          std::vector<std::string>{"--show=" + n, "--format=text",
                                   folder.path}}) {
      const Ran t = runCli(args, true);
      ASSERT_EQ(t.status, 0) << t.err;
      EXPECT_TRUE(noControls(t.out, false));
      const std::vector<std::string> got = lines(t.out);
      // Three lines of heading, the units, seven closing lines, and one more for a report code,
      // the bool counting as 0 or 1. The faulty save gives 3 + 11 + 7 + 1 = 22 lines, the others
      // 24.
      ASSERT_EQ(got.size(), 3 + units.size() + 7 + !c.report.empty());
      EXPECT_EQ(got[0], "Slot " + n + ", game.sv" +
                            std::to_string((c.slot - 1) % 10) + ": " +
                            c.recipe.label1 + " / Label é☺");
      EXPECT_EQ(got[1], "");
      EXPECT_EQ(got[2],
                "  no  name                    exp    str     fl     am    ent"
                "     mv      x      y");
      for (size_t i = 0; i < units.size(); ++i) {
        char number[32];
        // Four columns and two blanks, the width of "  no  " in the heading.
        std::snprintf(number, sizeof number, "%4zu  ", i + 1);
        EXPECT_EQ(got[3 + i], number + shown.at(static_cast<int>(i + 1)).text +
                                  (units[i].strength == 0 ? "  inactive" : ""));
      }
      // The index of the blank line after the last unit: 17 when there are 14 units.
      const size_t at = 3 + units.size();
      const std::vector<std::string> tail = {
          "",
          "Units:            " + std::to_string(units.size()),
          "Allied prestige:  " + std::to_string(c.recipe.alliedPrestige),
          "Axis prestige:    " + std::to_string(c.recipe.axisPrestige),
          "Layout:           " + std::to_string(l.scenario),
          "Map:              x 1 to " + std::to_string(l.maxHexX) +
              ", y 0 to " + std::to_string(l.maxHexY),
          std::string("PBEM:             ") +
              (c.recipe.pbem == 1 ? "yes" : "no")};
      for (size_t i = 0; i < tail.size(); ++i) EXPECT_EQ(got[at + i], tail[i]);
      if (!c.report.empty()) {
        EXPECT_EQ(got[at + tail.size()], "Report code:      " + c.report);
      }
    }
  }
}

// The screen's table, byte for byte, for the bytes the saves above use.
TEST(Show, NamesGoThroughTheScreensTable) {
  // No length is needed here, unlike for a name with a zero byte inside.
  EXPECT_EQ(
      glyphs(std::string("Panze\x01\x82\x9A\x1B\x7F\xFF\x09\x0A\x0D\x1F")),
      "Panze☺éÜ←⌂\u00A0○◙♪▼");
  EXPECT_EQ(glyphs("\xE1"), "ß");
}

// A save the editor refuses for want of units is not shown.
TEST(Show, ASaveWithoutUnits) {
  GameFolder folder;
  // A recipe left as it is has no units, so the save has none to accept. Slot 3 reads it from
  // game.sv2.
  build::SaveSpec recipe;
  folder.put("game.sv2", build::buildSave(recipe));
  // The same save with a flaw in its first record: the refusal stays, and the message gains a
  // report code.
  recipe.flaws = {{0, build::Flaw::BadFirstByte}};
  folder.put("game.sv3", build::buildSave(recipe));
  Ran r = runCli({"--show", "3", folder.path});
  EXPECT_EQ(r.status, 1);
  // The refusal goes to standard error alone, so a program reading the output gets nothing.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "quartermaster: slot 3 (game.sv2) holds no unit the editor "
            "accepts, so it refuses the save\n");
  r = runCli({"--show", "4", folder.path});
  EXPECT_EQ(r.status, 1);
  char code[32];
  // As in cases(), the offset is that of the byte before the faulty record, here record 0 of
  // layout 0.
  std::snprintf(code, sizeof code, "KV1-%X-103",
                static_cast<unsigned>(build::recordOffset(0, 0) - 1));
  EXPECT_EQ(r.err,
            "quartermaster: slot 4 (game.sv3) holds no unit the editor "
            "accepts, so it refuses the save (report code " +
                std::string(code) + ")\n");
}

}  // namespace
}  // namespace qm::test
