// Every list of the value fields a user reads or completes (--help, the
// bash and zsh completions, the man page, the guide, the README) names the
// fields of kRecordFields, in the table's order: a field added to the table
// and not to one of them fails here, naming the file.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "run.h"
#include "save/fields.h"

namespace qm::test {
namespace {

std::vector<std::string> keys() {
  std::vector<std::string> all;
  for (const RecordField& f : kRecordFields) all.emplace_back(f.key);
  return all;
}

// The keys, each as `item` makes it, between them `between`, and before
// the last `beforeLast`.
template <typename Item>
std::string joined(Item item, const std::string& between,
                   const std::string& beforeLast) {
  const std::vector<std::string> all = keys();
  std::string text;
  for (size_t i = 0; i < all.size(); ++i) {
    if (i > 0) text += i + 1 == all.size() ? beforeLast : between;
    text += item(all[i]);
  }
  return text;
}
const auto plain = [](const std::string& k) { return k; };

// The headings on the roster that are other names of their fields (those
// that are not the key itself), in the table's order, `between` each two.
std::string otherNames(const std::string& between) {
  std::string text;
  for (const RecordField& f : kRecordFields)
    if (std::string(f.heading) != f.key)
      text += (text.empty() ? "" : between) + std::string(f.heading);
  return text;
}

// Each field's two names, key then heading, `between` each two.
std::string bothNames(const std::string& between) {
  std::string text;
  for (const RecordField& f : kRecordFields)
    text += (text.empty() ? "" : between) + std::string(f.key) + between +
            f.heading;
  return text;
}

void contains(const std::string& file, const std::string& text,
              const std::string& list) {
  EXPECT_NE(collapsed(text).find(collapsed(list)), std::string::npos)
      << file << " does not list the fields as\n  " << list;
}

TEST(FieldLists, HelpAndCompletions) {
  const Ran help = runCli({"--help"});
  ASSERT_EQ(help.status, 0);
  contains("--help", help.out,
           "FIELD " + joined(plain, ", ", " or ") +
               ", or its heading on the roster (" + otherNames(", ") +
               "); VALUE");
  // The completions offer both names of each field.
  contains("completions/quartermaster.bash",
           sourceFile("completions/quartermaster.bash"),
           "local fields=\"" + joined(plain, " ", " ") + " " + otherNames(" ") +
               "\"");
  contains(
      "completions/_quartermaster", sourceFile("completions/_quartermaster"),
      "local fields=(" + joined(plain, " ", " ") + " " + otherNames(" ") + ")");
}

TEST(FieldLists, ManPageGuideAndReadme) {
  const std::string man = sourceFile("docs/quartermaster.1");
  const auto br = [](const std::string& k) { return ".BR " + k + " ,"; };
  const std::vector<std::string> all = keys();
  // The keys but the last `spare` as ".BR key ," each.
  auto brFirst = [&](size_t spare) {
    std::string list;
    for (size_t i = 0; i + spare < all.size(); ++i) list += " " + br(all[i]);
    return list;
  };
  // FIELD of an EDIT: ".BR experience , ... .B x or .BR y ;"
  contains("docs/quartermaster.1 (FIELD)", man,
           ".I FIELD is" + brFirst(2) + " .B " + all[all.size() - 2] +
               " or .BR " + all.back() + " ;");
  // The JSON document's units and the CSV fields.
  contains("docs/quartermaster.1 (JSON)", man,
           ".BR number , .BR name ," + brFirst(1) + " .B " + all.back() +
               " (numbers) and .B inactive");
  contains("docs/quartermaster.1 (CSV)", man,
           "The fields are .BR number , .BR name , " + joined(br, " ", " ") +
               " .B inactive");
  contains("docs/quartermaster.1 (--show)", man,
           "it: number, name, " + joined(plain, ", ", ", ") +
               ", and whether it is inactive");

  // The table of the fields' two names.
  contains("docs/quartermaster.1 (both names)", man,
           "its heading on the roster: .RS .nf " + bothNames(" ") + " .fi .RE");

  const std::string guide = sourceFile("docs/korvane.txt");
  contains("docs/korvane.txt (FIELD)", guide,
           "FIELD: " + joined(plain, ", ", " or "));
  contains("docs/korvane.txt (both names)", guide,
           "on the roster: " + bothNames(" "));
  // The table of what the roster shows: each field's heading, in order.
  {
    const size_t at = guide.find("it shows, and lets you change:");
    ASSERT_NE(at, std::string::npos);
    std::istringstream rows(guide.substr(at));
    std::string line;
    std::getline(rows, line);
    std::getline(rows, line);  // the blank line before the table
    for (const RecordField& f : kRecordFields) {
      std::getline(rows, line);
      std::istringstream words(line);
      std::string heading;
      words >> heading;
      EXPECT_EQ(heading, f.heading) << "docs/korvane.txt's table: " << line;
    }
    std::getline(rows, line);
    EXPECT_EQ(collapsed(line), "") << "docs/korvane.txt's table goes on";
  }

  const std::string readme = sourceFile("README.md");
  std::string rows;
  for (const RecordField& f : kRecordFields)
    rows += "| `" + std::string(f.key) + "` | `" + f.heading + "` |";
  contains("README.md (FIELD)", readme,
           "FIELD is a JSON key of `--show` or the column's heading on the "
           "roster: | FIELD | or | limits | |---|---|---|");
  {
    // The table's rows, each the key and the heading, in the table's order.
    std::string table;
    std::istringstream in(readme.substr(readme.find("| FIELD | or |")));
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    while (std::getline(in, line) && line.rfind("| `", 0) == 0)
      table += line.substr(0, line.find("` |", line.find("` |") + 3) + 3);
    EXPECT_EQ(table, rows) << "README.md's table of the fields";
  }

  // The CSV header, wherever a document shows it, is the one --show prints.
  GameFolder folder;
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(1, 0);
  folder.put("game.sv0", build::buildSave(recipe));
  const Ran csv = runCli({"--show", "1", "--format=csv", folder.path});
  ASSERT_EQ(csv.status, 0);
  const std::string header = csv.out.substr(0, csv.out.find("\r\n"));
  for (const auto& [name, text] :
       {std::pair<std::string, std::string>{"docs/quartermaster.1", man},
        {"docs/korvane.txt", guide},
        {"README.md", readme}}) {
    std::istringstream lines(text);
    int found = 0;
    for (std::string line; std::getline(lines, line);) {
      const std::string trimmed = collapsed(line);
      const size_t start = trimmed.find_first_not_of(' ');
      if (start == std::string::npos ||
          trimmed.compare(start, 12, "number,name,") != 0)
        continue;
      ++found;
      EXPECT_EQ(trimmed.substr(start), header) << name;
    }
    EXPECT_EQ(found, 1) << name << " shows the CSV header once";
  }
}

}  // namespace
}  // namespace qm::test
