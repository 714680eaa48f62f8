// The command line in the GNU style (getopt_long), --help and --version,
// and the dispatch to the modes.
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "cli/cli.h"
#include "cli/edits.h"
#include "cli/modes.h"

namespace qm::cli {
namespace {

constexpr const char* kUsage = R"usage(Usage: quartermaster [DIR]
       quartermaster --list [DIR] [--format text|tsv|json]
       quartermaster --show N [DIR] [--format text|json|csv]
       quartermaster --set N [DIR] EDIT... [--dry-run]
       quartermaster --apply N FILE|- [DIR] [--dry-run]
       quartermaster --history N [DIR] [--format text|json]
       quartermaster --restore N [VERSION] [DIR]
       quartermaster --diff N [VERSION [VERSION]] [DIR] [--format text|json]
       quartermaster --help | --version

Without an option: the full-screen editor of the Panzer General saves
game.sv0 ... game.sv9 in DIR (the current folder when DIR is left out).

  -l, --list           one line per save slot: the slot as the menu shows it,
                       the file, then "empty", "not available (why)",
                       "unknown layout (LENGTH bytes)", or the layout, both
                       labels, the units, Axis and Allied prestige, "PBEM"
                       and the report code of a faulty record
  -s, --show N         the units of slot N (1 to 10; 0 is the tenth too, as
                       on the menu) as the roster shows them, then
                       prestige, layout, map bounds, PBEM flag and report
                       code
      --set N          change values of slot N's save and save it; each EDIT
                       is UNITS.FIELD=VALUE, axis=VALUE or allied=VALUE:
                       UNITS a unit number as --show numbers them, a range
                       such as 3-7, or all; FIELD experience, strength,
                       fuel, ammunition, entrenchment, moves, x or y; VALUE
                       a decimal number, min or max. An argument holding
                       "=" is an EDIT, the one without is DIR; a later EDIT
                       of a value wins
      --apply N FILE   give slot N's save the values of FILE, a document
                       that --show N --format json wrote (- for standard
                       input), changed by hand or by a script; a key
                       --show does not write is refused, and so is a
                       document of more than 1 MiB or 16 levels of nesting
      --dry-run        --set, --apply: say what would change, write nothing
      --history N      the versions of slot N's save, newest first: each
                       save-back keeps the bytes it replaces (the newest in
                       game.svN.qm-backup, older ones game.svN.qm-backup.K;
                       the last 10, or QM_KEEP_VERSIONS): its number, when
                       it was made, its length and what differs from the
                       next newer one (the newest: from the save)
      --restore N      put back the newest version of slot N's save, or
                       the VERSION named; the bytes it replaces become a
                       version too, and the one restored stays
      --diff N         what differs between slot N's save and its newest
                       version; with a VERSION, between it and the save;
                       with two, from the first to the second
  -f, --format FORMAT  --list: text (aligned columns; the default on a
                       terminal), tsv (tab-separated; the default
                       otherwise) or json; --show: text (the default), json
                       or csv; --diff, --history: text (the default) or json
  -h, --help           this help
  -V, --version        the program's name, version and licence

--list, --show, --history and --diff only read: they open the saves for
reading only, write nothing and need no terminal. --set, --apply and
--restore keep every limit of the full-screen editor and its refusals,
change nothing unless every edit fits, and print each value that changes,
then the file saved. A save of the same bytes writes nothing. VERSION is a
number --history gives; a folder named by a number is given as ./3.
Exit status: 0 done (also when nothing needed to change); 1 slot N holds no
save that can be shown or changed, has no such version, or could not be
saved; 2 a wrong command line, folder, edit or document;
3 standard output could not
be written. The editor ends with status 1, and with 2 when it cannot start
on the terminal.
)usage";

constexpr const char* kVersion =
    R"version(Copyright (C) 2026 The Quartermaster developers.
License: MIT (Expat) <https://spdx.org/licenses/MIT.html>.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
)version";

Command failed(std::string what) {
  Command c;
  c.mode = Mode::Error;
  c.error = std::move(what);
  return c;
}

bool formatNamed(const std::string& name, Format& format) {
  static const struct {
    const char* name;
    Format format;
  } kFormats[] = {{"text", Format::Text},
                  {"tsv", Format::Tsv},
                  {"json", Format::Json},
                  {"csv", Format::Csv}};
  for (const auto& f : kFormats)
    if (name == f.name) {
      format = f.format;
      return true;
    }
  return false;
}

// The slot N names: 1 to 10, and 0 for the tenth as the menu shows it
// (game.sv9); 0 for any other text.
int slotNumber(const std::string& text) {
  if (text == "10") return 10;
  if (text.size() != 1 || text[0] < '0' || text[0] > '9') return 0;
  return text[0] == '0' ? 10 : text[0] - '0';
}

}  // namespace

Command parse(const std::vector<std::string>& args) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  argv.reserve(copy.size() + 1);
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  return parse(static_cast<int>(copy.size()), argv.data());
}

Command parse(int argc, char** argv) {
  enum : int { kSet = 256, kApply, kRestore, kDiff, kHistory, kDryRun };
  static const option kOptions[] = {
      {"list", no_argument, nullptr, 'l'},
      {"show", required_argument, nullptr, 's'},
      {"set", required_argument, nullptr, kSet},
      {"apply", required_argument, nullptr, kApply},
      {"restore", required_argument, nullptr, kRestore},
      {"diff", required_argument, nullptr, kDiff},
      {"history", required_argument, nullptr, kHistory},
      {"dry-run", no_argument, nullptr, kDryRun},
      {"format", required_argument, nullptr, 'f'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0}};
  // getopt_long reorders the arguments; it works on a copy.
  std::vector<char*> args(argv, argv + argc);
  args.push_back(nullptr);
  bool help = false, version = false, dryRun = false;
  // The modes asked for, each with its option's name, in the order given.
  std::vector<std::pair<Mode, std::string>> modes;
  std::string slotText, formatText;
  bool formatGiven = false;
  opterr = 0;  // every message is our own
  optind = 0;  // from the start, also when called again
  int option;
  while ((option = getopt_long(argc, args.data(), ":ls:f:hV", kOptions,
                               nullptr)) != -1) {
    switch (option) {
      case 'l':
        modes.emplace_back(Mode::List, "--list");
        break;
      case 's':
        modes.emplace_back(Mode::Show, "--show");
        slotText = optarg;
        break;
      case kSet:
        modes.emplace_back(Mode::Set, "--set");
        slotText = optarg;
        break;
      case kApply:
        modes.emplace_back(Mode::Apply, "--apply");
        slotText = optarg;
        break;
      case kRestore:
        modes.emplace_back(Mode::Restore, "--restore");
        slotText = optarg;
        break;
      case kDiff:
        modes.emplace_back(Mode::Diff, "--diff");
        slotText = optarg;
        break;
      case kHistory:
        modes.emplace_back(Mode::History, "--history");
        slotText = optarg;
        break;
      case kDryRun:
        dryRun = true;
        break;
      case 'f':
        formatGiven = true;
        formatText = optarg;
        break;
      case 'h':
        help = true;
        break;
      case 'V':
        version = true;
        break;
      case ':': {
        if (optopt == 'f') return failed("option '--format' needs a format");
        const std::string given = args[optind - 1];
        const std::string name =
            optopt == 's' ? "--show" : given.substr(0, given.find('='));
        return failed("option '" + name + "' needs a slot number");
      }
      default: {
        const std::string given = args[optind - 1];
        if (given.rfind("--", 0) != 0)
          return failed(std::string("unknown option '-") +
                        static_cast<char>(optopt) + "'");
        // A known long option with an argument it does not take.
        if (optopt != 0)
          return failed("option '" + given.substr(0, given.find('=')) +
                        "' takes no argument");
        return failed("unknown option '" + given + "'");
      }
    }
  }
  if (help) {
    Command c;
    c.mode = Mode::Help;
    if (argc > 0 && argv[0] != nullptr) c.program = argv[0];
    return c;
  }
  if (version) {
    Command c;
    c.mode = Mode::Version;
    return c;
  }

  Command c;
  for (const auto& m : modes)
    if (m.first != modes.front().first)
      return failed(modes.front().second + " and " + m.second +
                    " cannot be used together");
  if (!modes.empty()) c.mode = modes.front().first;
  const std::string mode = modes.empty() ? "" : modes.front().second;

  // The operands: for --set, those holding "=" are edits, and the one
  // without is the folder (as make tells variables from targets); for
  // --apply, the document, then the folder; otherwise the folder.
  std::vector<std::string> operands(args.begin() + optind, args.begin() + argc);
  if (c.mode == Mode::Set) {
    std::vector<std::string> folders;
    for (const std::string& operand : operands) {
      if (operand.find('=') == std::string::npos) {
        folders.push_back(operand);
        continue;
      }
      Edit edit;
      std::string error;
      if (!parseEdit(operand, edit, error)) return failed(error);
      c.edits.push_back(edit);
    }
    operands = folders;
    if (c.edits.empty())
      return failed(
          "--set needs at least one edit, such as 3.fuel=255 or axis=2000");
  }
  if (c.mode == Mode::Apply) {
    if (operands.empty())
      return failed("--apply needs a document ('-' for standard input)");
    c.document = operands.front();
    operands.erase(operands.begin());
  }
  if (c.mode == Mode::Restore || c.mode == Mode::Diff) {
    // The leading operands that are numbers name versions; a folder whose
    // name is a number is given as ./3.
    const size_t most = c.mode == Mode::Restore ? 1 : 2;
    while (!operands.empty() && !operands.front().empty() &&
           operands.front().size() <= 9 &&
           operands.front().find_first_not_of("0123456789") ==
               std::string::npos) {
      if (c.versions.size() == most)
        return failed(mode + " takes " +
                      (most == 1 ? "one VERSION" : "at most two VERSIONs") +
                      " ('" + operands.front() + "' is one more)");
      const unsigned long n = std::stoul(operands.front());
      if (n == 0) return failed("version 0 does not exist: they count from 1");
      c.versions.push_back(static_cast<unsigned>(n));
      operands.erase(operands.begin());
    }
  }
  if (operands.size() > 1)
    return failed("more than one folder given ('" + operands[0] + "', '" +
                  operands[1] + "')");
  if (operands.size() == 1) {
    c.folder = operands[0];
    c.folderGiven = true;
  }
  if (!mode.empty() && c.mode != Mode::List) {
    c.slot = slotNumber(slotText);
    if (c.slot == 0)
      return failed("slot number '" + slotText +
                    "' is not one of 1 to 10, or 0 for the tenth");
  }
  if (dryRun) {
    if (c.mode != Mode::Set && c.mode != Mode::Apply)
      return failed("--dry-run goes with --set or --apply");
    c.dryRun = true;
  }
  if (formatGiven) {
    if (!formatNamed(formatText, c.format))
      return failed("unknown format '" + formatText + "'");
    static const struct {
      const char* name;
      const char* formats;
      Mode mode;
      Format allowed[3];
    } kAllowed[] = {
        {"--list",
         "text, tsv or json",
         Mode::List,
         {Format::Text, Format::Tsv, Format::Json}},
        {"--show",
         "text, json or csv",
         Mode::Show,
         {Format::Text, Format::Json, Format::Csv}},
        {"--diff",
         "text or json",
         Mode::Diff,
         {Format::Text, Format::Json, Format::Json}},
        {"--history",
         "text or json",
         Mode::History,
         {Format::Text, Format::Json, Format::Json}},
    };
    const auto* rule =
        std::find_if(std::begin(kAllowed), std::end(kAllowed),
                     [&](const auto& r) { return r.mode == c.mode; });
    if (rule == std::end(kAllowed))
      return failed("--format goes with --list, --show, --diff or --history");
    if (std::find(std::begin(rule->allowed), std::end(rule->allowed),
                  c.format) == std::end(rule->allowed))
      return failed(std::string(rule->name) + " writes " + rule->formats +
                    ", not '" + formatText + "'");
  }
  return c;
}

bool usableFolder(const std::string& folder, std::string& reason) {
  // The saves are looked up by reading the folder's entries.
  const int error = Files(folder).unusable();
  if (error != 0) reason = std::strerror(error);
  return error == 0;
}

int run(const Command& command, Output& output) {
  int status = kDone;
  switch (command.mode) {
    case Mode::Error:
      output.err << "quartermaster: " << command.error
                 << "; see 'quartermaster --help'\n";
      return kWrongCommand;
    case Mode::Editor:
      output.err << "quartermaster: the editor needs a terminal\n";
      return kWrongCommand;
    case Mode::Help:
      output.out << kUsage << "\n" << furtherHelp(command.program);
      break;
    case Mode::Version:
      output.out << "quartermaster " << QM_VERSION << "\n" << kVersion;
      break;
    case Mode::List:
    case Mode::Show:
    case Mode::Set:
    case Mode::Apply:
    case Mode::Restore:
    case Mode::Diff:
    case Mode::History: {
      std::string reason;
      if (!usableFolder(command.folder, reason)) {
        output.err << "quartermaster: folder '" << command.folder
                   << "': " << reason << "\n";
        return kWrongCommand;
      }
      Files files(command.folder, output.fileSystem != nullptr
                                      ? *output.fileSystem
                                      : systemFiles());
      files.fault = output.fault;
      switch (command.mode) {
        case Mode::List:
          status = listSlots(command, output, files);
          break;
        case Mode::Show:
          status = showSlot(command, output, files);
          break;
        case Mode::Set:
          status = setSlot(command, output, files);
          break;
        case Mode::Apply:
          status = applySlot(command, output, files);
          break;
        case Mode::Restore:
          status = restoreSlot(command, output, files);
          break;
        case Mode::History:
          status = historySlot(command, output, files);
          break;
        default:
          status = diffSlot(command, output, files);
          break;
      }
      break;
    }
  }
  output.out.flush();
  if (!output.out) {
    const auto* buffer = dynamic_cast<DescriptorBuffer*>(output.out.rdbuf());
    const int error = buffer != nullptr ? buffer->error() : 0;
    output.err << "quartermaster: cannot write to standard output"
               << (error != 0 ? std::string(": ") + std::strerror(error) : "")
               << "\n";
    return kWriteFailed;
  }
  return status;
}

}  // namespace qm::cli
