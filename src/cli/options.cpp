// The table of the command line's options (cli/options.h), the operands each
// mode takes, and --help and --version, whose text is made from the table.
#include "cli/options.h"

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/edits.h"
#include "cli/modes.h"
#include "save/stream.h"

namespace qm::cli {
namespace {

using Role = Option::Role;
using Argument = Option::Argument;

// Ties each name of a format to its value of Format. formatNamed searches it by name and
// formatNames by value, so one row serves both directions. Format::Default has no row: it cannot
// be asked for by name, and formatNames passes over it.
constexpr struct {
  const char* name;
  Format format;
} kFormats[] = {{"text", Format::Text},
                {"tsv", Format::Tsv},
                {"json", Format::Json},
                {"csv", Format::Csv}};

// --set: the operands holding "=" are its edits, and the one without is the
// folder, as make tells variables from targets.
Outcome<void> editsAndFolder(const Option& mode,
                             std::vector<std::string>& operands, Command& c) {
  // What holds no "=" is collected here in the order given, without a limit on how many, and
  // handed back through operands. A folder whose own path holds "=" is therefore read as an edit.
  std::vector<std::string> folders;
  for (const std::string& operand : operands) {
    if (operand.find('=') == std::string::npos) {
      folders.push_back(operand);
      continue;
    }
    // The first edit that does not parse ends the reading with its own error. Those that do are
    // appended in the order given, which has to stay so, because a later edit of the same value
    // wins.
    Outcome<Edit> edit = parseEdit(operand);
    if (!edit) return Outcome<void>::failure(edit.error);
    c.edits.push_back(std::move(edit.value));
  }
  operands = folders;
  if (c.edits.empty())
    return Outcome<void>::failure(
        mode.longName() +
        " needs at least one edit, such as 3.fuel=255 or axis=2000");
  return Outcome<void>::success();
}

// --apply: the document, then the folder.
Outcome<void> documentAndFolder(const Option& mode,
                                std::vector<std::string>& operands,
                                Command& c) {
  // Only the first operand is taken, so the order matters: with "changes.json saves" the document
  // is changes.json and "saves" stays in operands as the folder. "-" is stored like any other name
  // here.
  if (operands.empty())
    return Outcome<void>::failure(mode.longName() +
                                  " needs a document ('-' for standard input)");
  c.document = operands.front();
  operands.erase(operands.begin());
  return Outcome<void>::success();
}

// An operand that names a version: a number of at most nine digits.
bool versionNumber(const std::string& operand) {
  // The limit of nine digits keeps the largest number, 999999999, within a 32-bit unsigned, so
  // that versionOf can convert without overflow. Signs, blanks and the empty text are refused;
  // leading zeros pass.
  return !operand.empty() && operand.size() <= 9 &&
         operand.find_first_not_of("0123456789") == std::string::npos;
}

// A version's number, which counts from 1; the words for 0.
Outcome<unsigned> versionOf(const std::string& operand) {
  // std::stoul throws on text without digits and on a number too large, so callers must have put
  // the operand through versionNumber first, as versionAndFolder and comparedSave do.
  const auto version = static_cast<unsigned>(std::stoul(operand));
  if (version == 0)
    return Outcome<unsigned>::failure(
        "version 0 does not exist: they count from 1");
  return Outcome<unsigned>::success(version);
}

// --restore: the leading operand that is a number names a version, then
// the folder; a folder whose name is a number is given as ./3.
Outcome<void> versionAndFolder(const Option& mode,
                               std::vector<std::string>& operands, Command& c) {
  // Only leading numbers are looked at. With "2 saves" version 2 is taken and "saves" remains;
  // with "2 4" the second pass finds a version already held and refuses 4 instead of taking it for
  // a folder. The loop stops at the first operand that is not such a number, and whatever follows
  // it stays in operands.
  while (!operands.empty() && versionNumber(operands.front())) {
    if (!c.versions.empty())
      return Outcome<void>::failure(mode.longName() + " takes one VERSION ('" +
                                    operands.front() + "' is one more)");
    const Outcome<unsigned> n = versionOf(operands.front());
    if (!n) return Outcome<void>::failure(n.error);
    c.versions.push_back(n.value);
    operands.erase(operands.begin());
  }
  return Outcome<void>::success();
}

// One save --diff compares, or what is wrong: VERSION, slot:M,
// slot:M:VERSION, or the path of a save file.
Outcome<Compared> comparedSave(const std::string& operand) {
  using Read = Outcome<Compared>;
  Compared one;
  one.text = operand;
  // Captures `one` by reference, so the value it returns carries whatever was set before the call.
  // For slot:M:VERSION the kind and the slot must be filled in first.
  auto withVersion = [&](const std::string& number) {
    const Outcome<unsigned> v = versionOf(number);
    if (!v) return Read::failure(v.error);
    one.version = v.value;
    return Read::success(one);
  };
  if (versionNumber(operand)) return withVersion(operand);
  // rfind with position 0 can match only at the start, which makes it a test for the prefix.
  // Whatever lacks the prefix, and is no number, is taken as a path without looking whether the
  // file exists.
  if (operand.rfind("slot:", 0) != 0) {
    one.kind = Compared::Kind::File;
    one.path = operand;
    return Read::success(one);
  }
  one.kind = Compared::Kind::Slot;
  // 5 is the length of "slot:". For "slot:3:2" the rest is "3:2", the colon is at 1, the slot is 3
  // and the version "2". For "slot:3" no colon is found, and substr up to npos takes the whole
  // rest as the slot.
  const std::string rest = operand.substr(5);
  const size_t colon = rest.find(':');
  one.slot = slotNumber(rest.substr(0, colon));
  const std::string version =
      colon == std::string::npos ? "" : rest.substr(colon + 1);
  // slotNumber gives 0 for text that names no slot. A colon must be followed by a number, so
  // "slot:3:" is refused and not read as slot 3 without a version; an empty version further down
  // therefore means that there was no second colon.
  if (one.slot == 0 || (colon != std::string::npos && !versionNumber(version)))
    return Read::failure(
        "'" + operand +
        "' is not slot:M (M 1 to 10, 0 the tenth) or slot:M:VERSION");
  return version.empty() ? Read::success(one) : withVersion(version);
}

// --diff: the saves compared (at most two), and the folder: of the operands
// that are not a number nor slot:..., those that are files (links
// followed) name save files, and the other is the folder (a folder whose
// name is a number is given as ./3).
Outcome<void> comparedAndFolder(const Option& mode,
                                std::vector<std::string>& operands,
                                Command& c) {
  std::vector<std::string> folders;
  for (const std::string& operand : operands) {
    // Numbers and slot:... are ruled out before the file system is asked, so a folder named 3 is
    // never noticed here. A path that cannot be looked at counts as the folder, and st is read
    // only after lookAt has returned 0. What exists and is not a folder goes on to comparedSave as
    // a save file.
    FileSystem::Status st;
    if (!versionNumber(operand) && operand.rfind("slot:", 0) != 0 &&
        (systemFiles().lookAt(operand, true, st) != 0 ||
         st.type == FileSystem::Type::Folder)) {
      folders.push_back(operand);
      continue;
    }
    const Outcome<Compared> one = comparedSave(operand);
    if (!one) return Outcome<void>::failure(one.error);
    // Checked after the operand has been read, so a malformed third save gets its own error and a
    // well-formed one is refused as one too many. The saves keep their order, which decides from
    // which to which the difference is told.
    if (c.compared.size() == 2)
      return Outcome<void>::failure(mode.longName() +
                                    " compares two saves at most ('" + operand +
                                    "' is one more)");
    c.compared.push_back(one.value);
  }
  operands = folders;
  return Outcome<void>::success();
}

// A mode on the saves of the command's folder: the folder checked, then
// its saves read through the file system `output` names.
template <int (*mode)(const Command&, Output&, Files&)>
int onTheSaves(const Command& command, Output& output) {
  // The mode is a template argument, so that each instance has the two-parameter signature of
  // Runner and can stand in kTable. The folder is checked before Files is made: an unusable one is
  // reported on output.err and the mode does not run.
  if (const Outcome<void> usable = usableFolder(command.folder); !usable) {
    output.err << "quartermaster: folder '" << command.folder
               << "': " << usable.error << "\n";
    return kWrongCommand;
  }
  // A file system set in `output` takes the place of the system's, and the fault is handed on
  // before the mode starts, so both hold for everything the mode does through `files`.
  Files files(command.folder, output.fileSystem != nullptr ? *output.fileSystem
                                                           : systemFiles());
  files.fault = output.fault;
  return mode(command, output, files);
}

// Declared ahead because kTable needs the addresses of both, while the text showHelp prints is
// made from kTable.
int showHelp(const Command& command, Output& output);
int showVersion(const Command& command, Output& output);

// constexpr lets the static_asserts below check the rows while compiling. The designators must
// keep the order in which Option declares its members, and a member left out takes its default
// there: no letter, no --format, only the folder as operand. The order of the rows shows in the
// usage lines, the option lines and the lists of modes alike.
constexpr Option kTable[] = {
    {.name = "more-keys",
     .role = Role::Editor,
     .help = "the full-screen editor with more keys (as with\n"
             "QM_MORE_KEYS=1): / finds a unit, n and N find again,\n"
             "g goes to a unit by its number, u takes an edit back\n"
             "and Ctrl-R makes it again, Escape leaves a value as it\n"
             "was, c lists the values changed, ? shows every key"},
    {.name = "list",
     .letter = 'l',
     .mode = Mode::List,
     .help = "one line per save slot: the slot as the menu shows it,\n"
             "the file, then \"empty\", \"not available (why)\",\n"
             "\"unknown layout (LENGTH bytes)\", or the layout, both\n"
             "labels, the units, Axis and Allied prestige, \"PBEM\"\n"
             "and the report code of a faulty record",
     .operands = "[DIR]",
     .formats = {Format::Text, Format::Tsv, Format::Json},
     .run = onTheSaves<listSlots>},
    {.name = "show",
     .letter = 's',
     .mode = Mode::Show,
     .argument = Argument::Slot,
     .argumentWords = "N",
     .help = "the units of slot N (1 to 10; 0 is the tenth too, as\n"
             "on the menu) as the roster shows them, then\n"
             "prestige, layout, map bounds, PBEM flag and report\n"
             "code",
     .operands = "[DIR]",
     .formats = {Format::Text, Format::Json, Format::Csv},
     .units = true,
     .run = onTheSaves<showSlot>},
    {.name = "set",
     .mode = Mode::Set,
     .argument = Argument::Slot,
     .argumentWords = "N",
     .help = "change values of slot N's save and save it; each EDIT\n"
             "is UNITS.FIELD=VALUE, axis=VALUE or allied=VALUE:\n"
             "UNITS a unit number as --show numbers them, a range\n"
             "such as 3-7, all, active, inactive, or a name as the\n"
             "save holds it (* any characters, ? one); FIELD\n"
             "experience, strength, fuel, ammunition, entrenchment,\n"
             "moves, x or y, or its heading on the roster (exp,\n"
             "str, fl, am, ent, mv); VALUE a decimal number, min,\n"
             "max, or +N or -N from the value held (refused past\n"
             "the bounds). An argument holding \"=\" is an EDIT,\n"
             "the one without is DIR; a later EDIT of a value wins",
     .operands = "[DIR] EDIT...",
     .readOperands = editsAndFolder,
     .dryRun = true,
     .changes = true,
     .run = onTheSaves<setSlot>},
    {.name = "apply",
     .mode = Mode::Apply,
     .argument = Argument::Slot,
     .argumentWords = "N FILE",
     .help = "give slot N's save the values of FILE, a document\n"
             "that --show N --format json or csv wrote (- for\n"
             "standard input), changed by hand, by a script or in a\n"
             "spreadsheet; a key or column --show does not write is\n"
             "refused, and so is a document of more than 1 MiB or\n"
             "16 levels of nesting; a CSV's column or unit left out\n"
             "stays as it is",
     .operands = "FILE|- [DIR]",
     .readOperands = documentAndFolder,
     .dryRun = true,
     .changes = true,
     .run = onTheSaves<applySlot>},
    {.name = "dry-run",
     .role = Role::DryRun,
     .help = "--set, --apply: say what would change, write nothing"},
    {.name = "history",
     .mode = Mode::History,
     .argument = Argument::Slot,
     .argumentWords = "N",
     .help = "the versions of slot N's save, newest first: each\n"
             "save-back keeps the bytes it replaces as a copy,\n"
             "game.svN.qm-backup.K (the first, and the last 10\n"
             "or QM_KEEP_VERSIONS): its number, when it was kept,\n"
             "its length and what differs from the next newer\n"
             "one (the newest: from the save)",
     .operands = "[DIR]",
     .formats = {Format::Text, Format::Json},
     .run = onTheSaves<historySlot>},
    {.name = "restore",
     .mode = Mode::Restore,
     .argument = Argument::Slot,
     .argumentWords = "N",
     .help = "put back the newest version of slot N's save, or\n"
             "the VERSION named; the bytes it replaces become a\n"
             "version too, and the one restored stays",
     .operands = "[VERSION] [DIR]",
     .readOperands = versionAndFolder,
     .changes = true,
     .run = onTheSaves<restoreSlot>},
    {.name = "diff",
     .mode = Mode::Diff,
     .argument = Argument::Slot,
     .argumentWords = "N",
     .help = "what differs between slot N's save and its newest\n"
             "version; with A, from A to slot N's save; with A and\n"
             "B, from A to B. Each is a VERSION of slot N, slot:M\n"
             "(slot M's save), slot:M:VERSION (one of its versions)\n"
             "or the path of a save file; the other bytes that\n"
             "differ are listed by their offsets",
     .operands = "[A [B]] [DIR]",
     .readOperands = comparedAndFolder,
     .formats = {Format::Text, Format::Json},
     .hex = true,
     .run = onTheSaves<diffSlot>},
    {.name = "format",
     .letter = 'f',
     .role = Role::Format,
     .argument = Argument::Format,
     .argumentWords = "FORMAT",
     .help = "--list: text (aligned columns; the default on a\n"
             "terminal), tsv (tab-separated; the default\n"
             "otherwise) or json; --show: text (the default), json\n"
             "or csv; --diff, --history: text (the default) or json"},
    {.name = "units",
     .letter = 'u',
     .role = Role::Units,
     .argument = Argument::Words,
     .argumentWords = "UNITS",
     .help = "--show: only the units UNITS picks, as an EDIT's\n"
             "UNITS does (3, 3-7, all, active, inactive, a name,\n"
             "Tiger*); one that picks none is refused"},
    {.name = "hex",
     .role = Role::Hex,
     .argument = Argument::Words,
     .argumentWords = "RANGE",
     .help = "--diff: the bytes FIRST-LAST (or the one byte) of\n"
             "both saves in hex, 8 a line, each line that differs\n"
             "marked; offsets decimal or 0x hexadecimal"},
    {.name = "help",
     .letter = 'h',
     .role = Role::Alone,
     .mode = Mode::Help,
     .help = "this help",
     .run = showHelp},
    {.name = "version",
     .letter = 'V',
     .role = Role::Alone,
     .mode = Mode::Version,
     .help = "the program's name, version and licence",
     .run = showVersion},
};

// Every mode but the editor and a wrong command line has one row.
constexpr bool everyModeHasItsRow() {
  // Both ends are left out, so this relies on Mode::Editor coming before and Mode::Error after
  // every other mode, with no gaps in the numbers between. A mode added without a row counts 0
  // rows and one entered twice counts 2; either stops the build. optionOf can therefore return the
  // first match.
  for (int m = static_cast<int>(Mode::Editor) + 1;
       m < static_cast<int>(Mode::Error); ++m) {
    int rows = 0;
    for (const Option& o : kTable)
      if (o.asksForMode() && static_cast<int>(o.mode) == m) ++rows;
    if (rows != 1) return false;
  }
  return true;
}
static_assert(everyModeHasItsRow(), "each Mode has one row in kTable, no more");

// `words` names the option `name` ("--name", then a comma, a blank or the
// end).
constexpr bool namesOption(std::string_view words, std::string_view name) {
  // The search goes on after a match that is only part of a longer word. In "--list, --show" the
  // name "list" is found at 2, has "--" before it and a comma at 6, so it counts; in "--listing"
  // it would not. Testing `at >= 2` first keeps `at - 2` from wrapping round, and `end` is
  // compared with the size before it is used as an index.
  for (size_t at = words.find(name); at != std::string_view::npos;
       at = words.find(name, at + 1)) {
    const size_t end = at + name.size();
    if (at >= 2 && words.substr(at - 2, 2) == "--" &&
        (end == words.size() || words[end] == ',' || words[end] == ' '))
      return true;
  }
  return false;
}
// Compares in both directions: a mode that takes --format but is missing from kFormatModes fails,
// and so does one named there that takes none. The order of the names is not checked.
constexpr bool formatModesNamed() {
  for (const Option& o : kTable)
    if (o.role == Role::Mode &&
        namesOption(kFormatModes, o.name) != o.takesFormat())
      return false;
  return true;
}
static_assert(formatModesNamed(),
              "kFormatModes does not name the modes that take --format");

// Where --help's option lines start their words.
constexpr size_t kHelpColumn = 23;
// The width --help's paragraphs are wrapped to.
constexpr size_t kHelpWidth = 76;

// The text ends with a line break of its own, so the one usage() adds after it makes the blank
// line before the options.
constexpr const char* kEditor =
    R"(Without an option, or with --more-keys only: the full-screen editor of
the Panzer General saves game.sv0 ... game.sv9 in DIR (the current folder
when DIR is left out).
)";

constexpr const char* kExitStatus =
    R"(Exit status: 0 done (also when nothing needed to change); 1 slot N holds no
save that can be shown or changed, has no such version, or could not be
saved; 2 a wrong command line, folder, edit or document;
3 standard output could not
be written. The editor ends with status 1, and with 2 when it cannot start
on the terminal.
)";

constexpr const char* kVersion =
    R"version(Copyright (C) 2026 The Quartermaster developers.
License: MIT (Expat) <https://spdx.org/licenses/MIT.html>.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
)version";

// The words of `text` in lines of at most `width` characters.
std::string wrapped(const std::string& text, size_t width) {
  // Reading with >> splits at any white space, so line breaks and repeated blanks in `text` do not
  // survive.
  std::istringstream words(text);
  std::string out, line;
  for (std::string word; words >> word;) {
    // The 1 is the blank before the word. At a width of 76, a line of 70 still takes a word of 5
    // (70 + 1 + 5 = 76), while one of 6 starts the next line. A word longer than the width gets a
    // line to itself, uncut, and the test for an empty line keeps a blank line from being written
    // before it.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return out + line + "\n";
}

// A mode's usage: "--show N [DIR] [--format text|json|csv]".
std::string synopsis(const Option& o) {
  // The slot is written as plain N and not from argumentWords, since --apply has "N FILE" there
  // and its operands name FILE again. The row of --diff gives "--diff N [A [B]] [DIR] [--format
  // text|json] [--hex RANGE]".
  std::string line = o.longName();
  if (o.argument == Argument::Slot) line += " N";
  if (*o.operands != '\0') line += " " + std::string(o.operands);
  if (o.takesFormat())
    line += " [--format " + listed(formatNames(o), "|", "|") + "]";
  if (o.dryRun) line += " [--dry-run]";
  if (o.units) line += " [--units UNITS]";
  if (o.hex) line += " [--hex RANGE]";
  return line;
}

std::string usageLines() {
  // The options that stand alone are gathered while the modes are written, and joined on one last
  // line: "quartermaster --help | --version". DryRun, Format, Units and Hex get no line of their
  // own, as synopsis shows them with the modes that take them.
  std::string text = "Usage: quartermaster [DIR]\n";
  for (const Option& o : kTable)
    if (o.role == Role::Editor)
      text += "       quartermaster " + o.longName() + " [DIR]\n";
  std::vector<std::string> alone;
  for (const Option& o : kTable) {
    if (o.role == Role::Mode)
      text += "       quartermaster " + synopsis(o) + "\n";
    if (o.role == Role::Alone) alone.push_back(o.longName());
  }
  return text + "       quartermaster " + listed(alone, " | ", " | ") + "\n";
}

// An option's lines: its names and argument, then its help from
// kHelpColumn on.
std::string optionLines(const Option& o) {
  // "  -l, " is six characters wide, and an option without a letter gets six blanks, so the long
  // names line up.
  std::string text =
      o.letter != 0 ? std::string("  -") + o.letter + ", " : "      ";
  text += o.longName();
  if (*o.argumentWords != '\0') text += " " + std::string(o.argumentWords);
  // Pads to column 23 when at least two blanks fit: "  -l, --list" is 12 long and gets 11. "  -f,
  // --format FORMAT" is 21 long and gets exactly two. Anything longer would also get two, and its
  // first line of help would start further right than the rest.
  text.append(text.size() + 2 <= kHelpColumn ? kHelpColumn - text.size() : 2,
              ' ');
  // Each line break inside the help is followed by the indent of the next line. A help text must
  // not end with a line break, or a line of blanks would follow it.
  for (const char c : std::string_view(o.help)) {
    text += c;
    if (c == '\n') text.append(kHelpColumn, ' ');
  }
  return text + "\n";
}

// The long names of the modes that only read (`changing` false) or may
// write a save.
std::vector<std::string> modesThat(bool changing) {
  // Role::Mode leaves out --help and --version, whose rows have `changes` false as well. The names
  // come in table order, so a mode's `changes` flag alone decides which of the two sentences in
  // usage() speaks of it.
  std::vector<std::string> names;
  for (const Option& o : kTable)
    if (o.role == Role::Mode && o.changes == changing)
      names.push_back(o.longName());
  return names;
}

// Puts the sections together in the order they are read. Each section ends its own last line, so
// every single "\n" between them makes a blank line; none stands before kExitStatus, which follows
// the wrapped paragraph directly.
std::string usage() {
  std::string text = usageLines() + "\n" + kEditor + "\n";
  for (const Option& o : kTable) text += optionLines(o);
  return text + "\n" +
         wrapped(listed(modesThat(false), ", ", " and ") +
                     " only read: they open the saves for reading only, "
                     "write nothing and need no terminal. " +
                     listed(modesThat(true), ", ", " and ") +
                     " keep every limit of the full-screen editor and its "
                     "refusals, change nothing unless every edit fits, and "
                     "print each value that changes, then the file saved. A "
                     "save of the same bytes writes nothing. VERSION is a "
                     "number --history gives; a folder named by a number is "
                     "given as ./3.",
                 kHelpWidth) +
         kExitStatus;
}

// command.program goes to furtherHelp, which works out from it where the user guide is, so this
// part of the help depends on how the program was started and cannot be fixed text.
int showHelp(const Command& command, Output& output) {
  output.out << usage() << "\n" << furtherHelp(command.program);
  return kDone;
}

// Has an unused parameter only to fit Runner. kVersion ends with its own line break, so none is
// added.
int showVersion(const Command&, Output& output) {
  output.out << "quartermaster " << QM_VERSION << "\n" << kVersion;
  return kDone;
}

}  // namespace

// The span refers to the table itself, which lasts as long as the program, so callers may keep it
// and pointers to its rows.
std::span<const Option> options() { return kTable; }

// asksForMode has to be tested too: rows such as --more-keys and --format leave `mode` at its
// default, Mode::Editor, and would otherwise be found for the editor.
const Option* optionOf(Mode mode) {
  for (const Option& o : kTable)
    if (o.asksForMode() && o.mode == mode) return &o;
  return nullptr;
}

// The name must match exactly, capitals included. `format` is written only on a match, so a
// caller's value survives a name that is not found.
bool formatNamed(const std::string& name, Format& format) {
  for (const auto& f : kFormats)
    if (name == f.name) {
      format = f.format;
      return true;
    }
  return false;
}

// The outer loop runs over the mode's formats, which gives the names the row's order and not that
// of kFormats. Places the row leaves unfilled hold Format::Default and add nothing: --history,
// with two formats, gives "text" and "json".
std::vector<std::string> formatNames(const Option& mode) {
  std::vector<std::string> names;
  for (const Format format : mode.formats)
    for (const auto& f : kFormats)
      if (format == f.format) names.emplace_back(f.name);
  return names;
}

std::string listed(const std::vector<std::string>& items, const char* between,
                   const char* last) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    // `last` stands before the final item, also when there are just two: "a or b". A single item
    // gets no separator, and an empty list gives an empty text.
    if (i > 0) text += i + 1 == items.size() ? last : between;
    text += items[i];
  }
  return text;
}

}  // namespace qm::cli
