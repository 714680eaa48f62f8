// --apply of the CSV --show writes: as it is, as a spreadsheet saves it (a
// byte-order mark, CR LF, every field quoted, TRUE and FALSE, columns in
// another order or left out, units left out), with the refusals of a CSV
// made from another save or not CSV at all, each leaving the save as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "run.h"

namespace qm::test {
namespace {

// Slot 1 of a folder: eight units, 5 inactive, 2 with a name holding a
// comma and a double quote, 6 with one in code page 437 (ä, 0x84).
struct Sheet {
  GameFolder folder;
  build::SaveSpec recipe;
  std::vector<uint8_t> original;
  Sheet() {
    recipe.units = build::sampleUnits(8, 0);
    recipe.units[4].strength = 0;
    recipe.units[1].name = "Kampf \"Nord\", 2";
    recipe.units[5].name = "Panzerj\x84ger";
    original = build::buildSave(recipe);
    folder.put("game.sv0", original);
  }
  std::vector<uint8_t> save() const { return folder.get("game.sv0"); }
  std::string csv() const {
    return runCli({"--show", "1", "--format", "csv", folder.path}).out;
  }
  Ran apply(const std::string& text, bool dryRun = false) const {
    const std::string path = folder.path + "-sheet.csv";
    std::ofstream(path, std::ios::binary) << text;
    std::vector<std::string> args = {"--apply", "1", path, folder.path};
    if (dryRun) args.emplace_back("--dry-run");
    const Ran r = runCli(args);
    std::remove(path.c_str());
    return r;
  }
};

// A CSV read back into rows of fields (RFC 4180, as --show writes it).
using Rows = std::vector<std::vector<std::string>>;
Rows parsed(const std::string& text) {
  Rows rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
      rows.back().back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == ',') {
      rows.back().emplace_back();
    } else if (!quoted && c == '\r') {
    } else if (!quoted && c == '\n') {
      rows.emplace_back(1);
    } else {
      rows.back().back() += c;
    }
  }
  if (rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
  return rows;
}

// The rows as a spreadsheet saves them: a byte-order mark, every field
// quoted, CR LF, the columns `order` names in that order (the others left
// out), true and false in capitals.
std::string asSpreadsheet(const Rows& rows,
                          const std::vector<std::string>& order) {
  std::string text = "\xEF\xBB\xBF";
  for (const std::vector<std::string>& row : rows) {
    for (size_t i = 0; i < order.size(); ++i) {
      const size_t at = static_cast<size_t>(
          std::find(rows[0].begin(), rows[0].end(), order[i]) -
          rows[0].begin());
      std::string field = row[at];
      if (field == "true") field = "TRUE";
      if (field == "false") field = "FALSE";
      std::string quoted;
      for (char c : field)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
      text += (i > 0 ? ",\"" : "\"") + quoted + "\"";
    }
    text += "\r\n";
  }
  return text;
}

size_t column(const Rows& rows, const std::string& name) {
  return static_cast<size_t>(std::find(rows[0].begin(), rows[0].end(), name) -
                             rows[0].begin());
}

// --show's CSV, unchanged, changes nothing; with cells edited and saved by
// a spreadsheet (columns reordered and some left out, one by its heading),
// exactly those cells change, and --show's CSV then differs from before in
// exactly those cells.
TEST(Csv, ASpreadsheetsSaveChangesExactlyTheCellsEdited) {
  Sheet s;
  const std::string before = s.csv();
  Ran r = s.apply(before);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "nothing changes: game.sv0 already holds these values; it has not "
            "been written\n");

  Rows rows = parsed(before);
  ASSERT_EQ(rows.size(), 9u);
  rows[2][column(rows, "fuel")] = "99";         // unit 2, the quoted name
  rows[6][column(rows, "experience")] = "777";  // unit 6, code page 437
  rows[5][column(rows, "strength")] = "4";      // unit 5 brought back
  for (size_t i = 1; i < rows.size(); ++i)
    rows[i][column(rows, "axis_prestige")] = "1234";
  rows.erase(rows.begin() + 8);  // unit 8 left out: unchanged
  Rows renamed = rows;
  renamed[0][column(rows, "strength")] = "str";
  const std::vector<std::string> order = {
      "name",     "str",    "axis_prestige", "experience", "number", "fuel",
      "inactive", "layout", "min_x",         "max_y",      "pbem",   "report"};
  r = s.apply(asSpreadsheet(renamed, order));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(
      lines(r.out),
      (std::vector<std::string>{
          "unit 2 Kampf \"Nord\", 2: fuel " +
              std::to_string(s.recipe.units[1].fuel) + " -> 99",
          "unit 5 Panther D: strength 0 -> 4 (active)",
          "unit 6 Panzerjäger: experience " +
              std::to_string(s.recipe.units[5].experience) + " -> 777",
          "axis prestige 500 -> 1234",
          "saved game.sv0 (the bytes it held are in game.sv0.qm-backup.1)"}));
  build::SaveSpec expected = s.recipe;
  expected.units[1].fuel = 99;
  expected.units[4].strength = 4;
  expected.units[5].experience = 777;
  expected.axisPrestige = 1234;
  EXPECT_TRUE(s.save() == build::buildSave(expected));

  // Cell by cell, --show's CSV now differs in those cells (and unit 5's
  // inactive flag, which follows its strength) alone.
  const Rows was = parsed(before), now = parsed(s.csv());
  ASSERT_EQ(now.size(), was.size());
  std::vector<std::string> differ;
  for (size_t i = 0; i < was.size(); ++i)
    for (size_t j = 0; j < was[i].size(); ++j)
      if (was[i][j] != now[i][j])
        differ.push_back(now[i][0] + "." + now[0][j] + "=" + now[i][j]);
  EXPECT_EQ(differ,
            (std::vector<std::string>{
                "1.axis_prestige=1234", "2.fuel=99", "2.axis_prestige=1234",
                "3.axis_prestige=1234", "4.axis_prestige=1234", "5.strength=4",
                "5.inactive=false", "5.axis_prestige=1234", "6.experience=777",
                "6.axis_prestige=1234", "7.axis_prestige=1234",
                "8.axis_prestige=1234"}));
}

// LF and lone CR line ends, a header alone, blank records and a record
// whose empty last fields were left out are CSV too.
TEST(Csv, LineEndsBlankRecordsAndShortRecords) {
  Sheet s;
  const std::string wanted = "unit 3 StuG IIIG: moves " +
                             std::to_string(s.recipe.units[2].moves) + " -> 9";
  for (const std::string& text : {
           std::string("number,moves\n3,9\n"),
           std::string("number,moves\r3,9\r"),
           std::string("number,moves\r\n\r\n3,9\r\n,\r\n"),
           std::string("number,name,moves,report\r\n3,StuG IIIG,9"),
           // Digits are a number however many there are.
           std::string("number,moves\r\n0000000000003,0000000000009\r\n"),
       }) {
    SCOPED_TRACE(text);
    const Ran r = s.apply(text, true);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out).front(), wanted);
  }
  const Ran r = s.apply("number,name,fuel\r\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("nothing changes", 0), 0u);
}

// A CSV made from another save, or that is not CSV as --show writes it,
// changes nothing, and says what is wrong in one line.
TEST(Csv, RefusedAndTheSaveLeftAsItWas) {
  Sheet s;
  const Rows rows = parsed(s.csv());
  const std::string x = std::to_string(s.recipe.units[0].x);
  // --show's CSV with one cell replaced (row, column, text), or a text.
  auto with = [&](size_t row, const std::string& name,
                  const std::string& cell) {
    Rows changed = rows;
    changed[row][column(rows, name)] = cell;
    return asSpreadsheet(changed, rows[0]);
  };
  const std::string made = "the CSV was made from another save: ";
  const struct Case {
    std::string what, text, error;
  } cases[] = {
      {"an unknown column", "number,fule\r\n1,2\r\n",
       "the CSV's header: unknown column 'fule'; its columns are number, "
       "name, experience (or exp), strength (or str), fuel (or fl), "
       "ammunition (or am), entrenchment (or ent), moves (or mv), x, y, "
       "inactive, axis_prestige, allied_prestige, layout, min_x, max_x, "
       "min_y, max_y, pbem, report"},
      {"a column twice", "number,fuel,fl\r\n1,2,3\r\n",
       "the CSV's header names a column twice: 'fuel' and 'fl'"},
      {"no number", "name,fuel\r\nPz IV Ausf F,2\r\n",
       "the CSV's header has no number column"},
      {"a number beyond", "number,fuel\r\n9,2\r\n",
       made + "line 2: unit number '9' is not one of 1 to 8"},
      {"a number that is none", "number,fuel\r\n1st,2\r\n",
       made + "line 2: unit number '1st' is not one of 1 to 8"},
      {"a unit twice", "number,fuel\r\n1,2\r\n1,3\r\n",
       made + "unit 1 is in it twice (line 3)"},
      {"a name", with(3, "name", "Tiger II"),
       made + "unit 3 is named 'Tiger II', in the save 'StuG IIIG'"},
      {"a name's case", with(3, "name", "STUG IIIG"),
       made + "unit 3 is named 'STUG IIIG'"},
      {"a flag", with(5, "inactive", "false"),
       made + "unit 5 Panther D is inactive in the save, its inactive "
              "'FALSE'"},
      {"a layout", with(1, "layout", "2"),
       made + "its layout is '2', the save's '1'"},
      {"a map bound", with(4, "max_x", "99"),
       made + "its max_x is '99', the save's '16'"},
      {"the pbem flag", with(1, "pbem", "yes"),
       made + "its pbem is 'yes', the save's 'false'"},
      {"a report code", with(1, "report", "KV1-0-103"),
       made + "its report is 'KV1-0-103', the save's ''"},
      {"not whole", with(1, "x", x + ".5"),
       "unit 1 Pz IV Ausf F in the CSV (line 2): x '" + x +
           ".5' is not a whole number (x: 1 to 16)"},
      {"empty", with(1, "fuel", ""),
       "unit 1 Pz IV Ausf F in the CSV (line 2): fuel '' is not a whole "
       "number (fuel: 0 to 255)"},
      {"out of bounds", with(2, "ammunition", "256"),
       "unit 2 Kampf \"Nord\", 2 in the CSV (line 3): ammunition 256 is "
       "outside 0 to 255"},
      {"prestige out of bounds", "number,allied_prestige\r\n1,65536\r\n",
       "the CSV's allied prestige (line 2): allied prestige 65536 is outside "
       "0 to 65535"},
      {"prestige that differs", with(4, "axis_prestige", "900"),
       "the CSV's axis_prestige is '500' on line 2 and '900' on line 5; the "
       "save has one, the same on every line"},
      {"semicolons", "number;fuel\r\n1;2\r\n",
       "is not CSV as --show writes it: its fields are apart by ';', not by "
       "commas (save it as CSV with commas)"},
      {"tabs", "number\tfuel\r\n1\t2\r\n",
       "its fields are apart by 'tab', not by commas"},
      {"a quote inside", "number,fuel\r\n1,2\"\r\n",
       "is not CSV as --show writes it: line 2: a double quote inside a field "
       "that does not start with one"},
      {"text after a quote", "number,fuel\r\n\"1\"x,2\r\n",
       "line 2: text after the double quote that ends a field"},
      {"a quote that never ends", "number,fuel\r\n1,\"2\r\n3,4\r\n",
       "the field quoted on line 2 has no double quote to end it"},
      {"a record too long", "number,fuel\r\n1,2,3\r\n",
       "line 2 has 3 fields, the header 2"},
      // What the document holds is never written to the terminal raw.
      {"a cell not ASCII",
       "number,f\xC3\xBC"
       "el\x7F\r\n\x01,2\r\n",
       "unknown column 'f\\xc3\\xbcel\\x7f'"},
      {"a number not ASCII", "number,fuel\r\n\x1B[2J,2\r\n",
       "unit number '\\x1b[2J' is not one of 1 to 8"},
      {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBFnumber,fuel\r\n1,2\r\n",
       "cannot be read: it opens with two byte-order marks"},
  };
  const FolderState before = snapshot(s.folder.path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Beside a change that would be made.
    const Ran r = s.apply(c.text);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
    EXPECT_TRUE(snapshot(s.folder.path) == before);
  }
}

}  // namespace
}  // namespace qm::test
