// Every list of the command line's modes and options a user reads or
// completes (the bash and zsh completions, the man page, the guide, the
// README) names those of the option table (cli/options.h), which --help is
// made from: a mode added to the table and not to one of them, or one they
// still name that the table has not, fails here, naming the file.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "run.h"

namespace qm::test {
namespace {

using cli::Option;
using Names = std::set<std::string>;

// The options' names, short and long (`letters`) or long only, of the rows
// `which` takes.
template <typename Which>
Names namesOf(Which which, bool letters) {
  Names names;
  for (const Option& o : cli::options()) {
    if (!which(o)) continue;
    names.insert(o.longName());
    if (letters && o.letter != 0) names.insert(std::string("-") + o.letter);
  }
  return names;
}
const auto anyOption = [](const Option&) { return true; };
const auto modes = [](const Option& o) { return o.role == Option::Role::Mode; };
const auto slotTakers = [](const Option& o) {
  return o.argument == Option::Argument::Slot;
};

// The words of `text` between each `at`, as a reader sees them (a shell
// line's continuation is a blank).
Names words(const std::string& text, char at = ' ') {
  Names all;
  std::istringstream in(
      collapsed(std::regex_replace(text, std::regex(R"(\\\n)"), " ")));
  for (std::string w; std::getline(in, w, at);) {
    w.erase(0, w.find_first_not_of(' '));
    w.erase(w.find_last_not_of(' ') + 1);
    if (!w.empty()) all.insert(w);
  }
  return all;
}

// The text of `text` from the first `from` after `after` up to the next
// `to`; "" when there is none.
std::string between(const std::string& text, const std::string& after,
                    const std::string& from, const std::string& to) {
  const size_t start = text.find(from, text.find(after));
  if (text.find(after) == std::string::npos || start == std::string::npos)
    return "";
  const size_t end = text.find(to, start + from.size());
  return text.substr(start + from.size(), end - start - from.size());
}

// Every "--name" that follows "quartermaster " in a document, `dashes`
// being how it writes "--" (roff writes \-\-, each \- a "-").
Names invoked(const std::string& text, const std::string& dashes) {
  Names found;
  const std::string lead = "quartermaster " + dashes;
  for (size_t at = text.find(lead); at != std::string::npos;
       at = text.find(lead, at + 1)) {
    std::string name = "--";
    for (size_t i = at + lead.size(); i < text.size();) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (text.compare(i, 2, "\\-") == 0) {
        name += '-';
        i += 2;
      } else if (std::isalnum(c) || c == '-') {
        name += text[i++];
      } else {
        break;
      }
    }
    found.insert(name);
  }
  return found;
}

// Each option `file` runs is one the program has.
void runsOnlyOptions(const std::string& file, const std::string& text,
                     const std::string& dashes) {
  const Names all = namesOf(anyOption, false);
  for (const std::string& name : invoked(text, dashes))
    EXPECT_EQ(all.count(name), 1u) << file << " runs quartermaster " << name
                                   << ", an option the program has not";
}

// The usage lines --help prints, "quartermaster" first in each.
std::vector<std::string> usageLines() {
  const Ran help = runCli({"--help"});
  EXPECT_EQ(help.status, 0);
  std::vector<std::string> usage;
  for (const std::string& line : lines(help.out)) {
    if (line.empty()) break;
    usage.push_back(line.substr(line.find("quartermaster")));
  }
  return usage;
}

// The usage line of mode `o`.
std::string usageOf(const std::vector<std::string>& usage, const Option& o) {
  const std::string lead = "quartermaster " + o.longName() + " ";
  for (const std::string& line : usage)
    if (line.rfind(lead, 0) == 0) return line;
  ADD_FAILURE() << "--help has no usage line for " << o.longName();
  return "";
}

TEST(ModeLists, BashCompletion) {
  const std::string file = "completions/quartermaster.bash";
  const std::string bash = sourceFile(file);
  // The mode each word before the cursor sets: "-l | --list) mode=list ;;".
  const std::regex modeLine(
      R"(\s*(-(\w) \| )?--([a-z-]+)\) mode=([a-z-]+) ;;)");
  // The formats the mode named completes after --format.
  const std::regex formatsLine(R"re(\s*([a-z-]+)\) formats="([a-z ]*)" ;;)re");
  Names modeNames;
  std::map<std::string, std::string> formats;
  std::istringstream in(bash);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, formatsLine)) formats[m[1]] = m[2];
    if (!std::regex_match(line, m, modeLine)) continue;
    modeNames.insert("--" + m[3].str());
    EXPECT_EQ(m[3], m[4]) << file << ": " << line;
    for (const Option& o : cli::options())
      if (m[3] == o.name) {
        EXPECT_EQ(m[2], o.letter != 0 ? std::string(1, o.letter) : "")
            << file << ": " << line;
      }
  }
  EXPECT_EQ(modeNames, namesOf(modes, false)) << file << ": the modes";

  // After an option that takes N: the slot numbers.
  EXPECT_EQ(words(between(bash, "case $prev in", "\n", ")"), '|'),
            namesOf(slotTakers, true))
      << file << ": the options that take N";
  // After one that takes an argument, the next word is not an operand.
  EXPECT_EQ(
      words(between(bash, "", "-f | --format |", ")") + "|-f|--format", '|'),
      namesOf(
          [](const Option& o) { return o.argument != Option::Argument::None; },
          true))
      << file << ": the options that take an argument";
  // The words an option completes to.
  std::string all = between(bash, "if [[ $cur == -* ]]", "compgen -W \"", "\"");
  EXPECT_EQ(words(all), namesOf(anyOption, false)) << file << ": the options";

  // The formats after --format, for each mode that takes it.
  const std::string fallback = between(bash, "", "local formats=\"", "\"");
  for (const Option& o : cli::options()) {
    if (o.role != Option::Role::Mode) continue;
    const auto named = formats.find(o.name);
    if (!o.takesFormat()) {
      EXPECT_EQ(named, formats.end()) << file << ": formats for " << o.name;
      continue;
    }
    EXPECT_EQ(named != formats.end() ? named->second : fallback,
              cli::listed(cli::formatNames(o), " ", " "))
        << file << ": the formats of " << o.longName();
  }
}

TEST(ModeLists, ZshCompletion) {
  const std::string file = "completions/_quartermaster";
  const std::string zsh = sourceFile(file);
  // Each option where a branch offers it: '--set[...]:slot:(...)' or
  // '(-l --list)'{-l,--list}'[...]'.
  const std::regex entry(R"((\{-(\w),)?--([a-z-]+)(\}')?\[[^\]]*\](:slot:)?)");
  auto offered = [&](const std::string& text, Names& options, Names& slots) {
    for (std::sregex_iterator m(text.begin(), text.end(), entry), end; m != end;
         ++m) {
      const std::string name = "--" + (*m)[3].str();
      options.insert(name);
      if ((*m)[5].matched) slots.insert(name);
      for (const Option& o : cli::options())
        if (name == o.longName() && (*m)[2].matched) {
          EXPECT_EQ((*m)[2], std::string(1, o.letter))
              << file << ": " << m->str();
        }
    }
  };
  Names options, slots;
  offered(zsh, options, slots);
  EXPECT_EQ(options, namesOf(anyOption, false)) << file << ": the options";
  EXPECT_EQ(slots, namesOf(slotTakers, false))
      << file << ": the options that take N";

  // The branch for a command line that names no mode yet offers every
  // mode, each with its letter, and every format.
  const size_t start = zsh.rfind("\n  else\n");
  ASSERT_NE(start, std::string::npos) << file;
  const std::string none = zsh.substr(start, zsh.find("\n  fi", start) - start);
  Names first, firstSlots;
  offered(none, first, firstSlots);
  for (const Option& o : cli::options()) {
    if (!o.asksForMode()) continue;
    EXPECT_EQ(first.count(o.longName()), 1u) << file << ": " << o.longName();
    if (o.letter != 0) {
      EXPECT_NE(
          none.find(std::string("{-") + o.letter + "," + o.longName() + "}"),
          std::string::npos)
          << file << ": -" << o.letter;
    }
  }
  Names formats;
  for (const Option& o : cli::options())
    for (const std::string& f : cli::formatNames(o)) formats.insert(f);
  EXPECT_EQ(words(between(none, "", ":format:(", ")")), formats)
      << file << ": the formats";
}

// A line of roff as it prints: \- as -, a font macro's words (.B, .I)
// with blanks between them, an alternating one's (.BR, .RI, ...) without.
std::string printed(const std::string& line) {
  std::string macro = line.substr(0, line.find(' '));
  std::vector<std::string> args;
  std::string arg;
  bool quoted = false, any = false;
  for (size_t i = macro.size(); i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) args.push_back(arg);
      arg.clear();
      any = false;
    } else {
      arg += c;
      any = true;
    }
  }
  if (any) args.push_back(arg);
  std::string text;
  for (const std::string& a : args)
    text += (macro.size() == 2 && !text.empty() ? " " : "") + a;
  return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

TEST(ModeLists, ManPage) {
  const std::string file = "docs/quartermaster.1";
  const std::string man = sourceFile(file);
  // The synopsis, entry by entry, is --help's usage.
  std::vector<std::string> synopsis(1);
  std::istringstream in(between(man, "", ".SH SYNOPSIS\n", ".SH "));
  for (std::string line; std::getline(in, line);) {
    if (line == ".br") {
      synopsis.emplace_back();
      continue;
    }
    synopsis.back() += (synopsis.back().empty() ? "" : " ") + printed(line);
  }
  EXPECT_EQ(synopsis, usageLines()) << file << ": the synopsis";

  // The options, each the first name of a tagged paragraph, in the
  // table's order.
  std::vector<std::string> tagged, table;
  std::istringstream options(between(man, "", ".SH OPTIONS\n", ".SH "));
  const std::regex name(R"(\\-\\-((\w|\\-)+))");
  for (std::string line; std::getline(options, line);) {
    if (line != ".TP" || !std::getline(options, line)) continue;
    std::smatch m;
    if (std::regex_search(line, m, name))
      tagged.push_back(std::regex_replace(m.str(), std::regex(R"(\\-)"), "-"));
  }
  for (const Option& o : cli::options()) table.push_back(o.longName());
  EXPECT_EQ(tagged, table) << file << ": the options";

  // The modes that only read, and those that may write a save.
  auto named = [&](const std::string& from, const std::string& to) {
    Names found;
    const std::string text = between(man, ".SH OPTIONS", from, to);
    for (std::sregex_iterator m(text.begin(), text.end(), name), end; m != end;
         ++m)
      found.insert(std::regex_replace(m->str(), std::regex(R"(\\-)"), "-"));
    return found;
  };
  auto modesThat = [](bool changing) {
    return namesOf(
        [&](const Option& o) {
          return o.role == Option::Role::Mode && o.changes == changing;
        },
        false);
  };
  EXPECT_EQ(named("ends the options.\n", "only read:"), modesThat(false))
      << file << ": the modes that only read";
  EXPECT_EQ(named("in pipes and scripts.\n", "keep the editor's"),
            modesThat(true))
      << file << ": the modes that change a save";
  runsOnlyOptions(file, man, "\\-\\-");
}

TEST(ModeLists, GuideAndReadme) {
  const std::vector<std::string> usage = usageLines();
  const std::string guide = sourceFile("docs/korvane.txt");
  const std::string readme = sourceFile("README.md");
  for (const Option& o : cli::options()) {
    if (o.role != Option::Role::Mode) continue;
    // The guide shows each mode's usage as --help has it; the README runs
    // each one in an example.
    const std::string line = usageOf(usage, o);
    EXPECT_NE(guide.find("\n    " + line + "\n"), std::string::npos)
        << "docs/korvane.txt has not the usage\n    " << line;
    EXPECT_NE(readme.find("quartermaster " + o.longName() + " "),
              std::string::npos)
        << "README.md runs no quartermaster " << o.longName();
  }
  runsOnlyOptions("docs/korvane.txt", guide, "--");
  runsOnlyOptions("README.md", readme, "--");
}

// The zip's README names every mode that works on the saves.
TEST(ModeLists, WindowsReadme) {
  const std::string file = "docs/windows/README-windows.txt";
  Names listed = words(
      between(sourceFile(file), "--help lists the command line", "(", ")"),
      ',');
  Names expected = namesOf(modes, false);
  expected.erase("--help");
  expected.erase("--version");
  EXPECT_EQ(listed, expected) << file;
}

}  // namespace
}  // namespace qm::test
